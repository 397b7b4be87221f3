// Internal: text XML content into a node's children.
#pragma once

#include "xml/internal/node.h"
#include "xml/text/source.h"

namespace ruz {

/// How a text load reads.
struct TXmlParseOptions {
    /// Text runs are kept as read, blank ones included, rather than trimmed.
    bool keepWhitespace = false;
    /// Whatever XML 1.0 does not call well-formed fails, beyond the lenient
    /// rules' faults; what loads, loads into the same nodes.
    bool strict = false;
    /// The input began with a UTF-8 byte-order mark (skipped already): a
    /// strict load holds it against a declaration of another encoding.
    bool byteOrderMark = false;
};

/// Reads content from `source` into `owner`'s child list until the input
/// ends, or until an end tag at `owner`'s own level has begun (its "</"
/// read, the rest left unread). Names are interned in `names`. `opened` is
/// called once an element is appended and its attributes are read, `closed`
/// after its end tag; each gets the list that received the element and the
/// element. A strict load reads a whole document into `owner`.
///
/// Open elements are kept on a stack of our own, so any depth of nesting
/// costs heap, not the call stack.
void ParseContent(TXmlSource& source, IXmlNode& owner, TXmlNameTable& names,
                  const TXmlParseOptions& options, TXmlElementEvent opened,
                  TXmlElementEvent closed);

} // namespace ruz
