// Internal: text XML content into a node's children.
#pragma once

#include "xml/internal/node.h"
#include "xml/text/source.h"

namespace ruz {

/// Reads content from `source` into `owner`'s child list until the input
/// ends, or until an end tag at `owner`'s own level has begun (its "</"
/// read, the rest left unread). Names are interned in `names`. Unless
/// `keepWhitespace` is set, text runs are trimmed and blank ones dropped.
/// `opened` is called once an element is appended and its attributes are
/// read, `closed` after its end tag; each gets the list that received the
/// element and the element.
///
/// Open elements are kept on a stack of our own, so any depth of nesting
/// costs heap, not the call stack.
void ParseContent(TXmlSource& source, IXmlNode& owner, TXmlNameTable& names, bool keepWhitespace,
                  TXmlElementEvent opened, TXmlElementEvent closed);

} // namespace ruz
