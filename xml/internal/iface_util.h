// Internal: helpers of the interface layer, which hands each client call to
// the object behind the interface.
#pragma once

#include "xml/internal/node.h"

namespace ruz {

inline TXmlNode& Self(IXmlNode* node) noexcept {
    return static_cast<TXmlNode&>(*node->BaseObject());
}

inline TXmlDocument& Self(IXmlDocument* document) noexcept {
    return static_cast<TXmlDocument&>(*document->BaseObject());
}

/// Whether `text` is a simple name: '_' or a letter, then letters, digits,
/// '-', '.', ':' or '_' (letters and digits of the process code page).
bool IsSimpleName(std::string_view text) noexcept;

/// The node at the path below `node` (first child element per step), or null.
/// Raises "This feature is not supported by VidozaDUR" at a step that is
/// not a simple name.
TXmlNode* FindNodeByPath(TXmlNode& node, std::string_view path);

} // namespace ruz
