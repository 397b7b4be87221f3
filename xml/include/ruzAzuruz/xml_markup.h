// Text XML out: the escaping that every written text and attribute value
// goes through. Saving documents and the markup of nodes are operations of
// the interfaces (IXmlDocument::WriteToStream, IXmlNode::MarkupText).
#pragma once

#include "ruzAzuruz/export.h"

#include <string>

namespace ruz {

/// The text with '"', '&', '<' and '>' written as "&quot;", "&amp;", "&lt;"
/// and "&gt;"; every other character, apostrophe and control characters
/// included, stays as it is. Text without any of the four comes back as it
/// was handed in (moved, not copied, when the caller passes a temporary).
RUZ_API std::string EscapeMarkup(std::string text);

} // namespace ruz
