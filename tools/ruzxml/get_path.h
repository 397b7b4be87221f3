// The paths of the get command: the library's path syntax ("a\b\c": child
// elements by name, first match per step, from the document down, so the
// first step names the document element), with a last step "@name" for an
// attribute of the node the steps before it reach (of the document itself
// when there are none).
#pragma once

#include "ruzAzuruz/ruzAzuruz.h"

#include <optional>
#include <string>
#include <string_view>

namespace ruzxml {

/// Why `path` is not a path the library can follow: the library's own
/// message; nothing when it is one. Only the element steps are the library's
/// to judge; an attribute step names any attribute.
std::optional<std::string> PathError(std::string_view path);

/// The text at `path`: an element's as ReadText gives it, an attribute's
/// value as ReadStringAttr gives it; nothing when the path matches nothing.
/// Raises what the library raises for a path PathError rejects.
std::optional<std::string> ValueAt(const ruz::IXmlDocument& document, std::string_view path);

} // namespace ruzxml
