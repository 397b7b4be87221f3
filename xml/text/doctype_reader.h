// Internal: a document type declaration read whole by a strict load. The
// lenient reader skips a DOCTYPE up to its first ">"; a strict load follows
// its grammar, so that a ">" inside a literal, a comment or the internal
// subset does not end it. Nothing of it is kept.
#pragma once

#include "xml/text/source.h"
#include "xml/text/strict_reader.h"

namespace ruz {

/// With Cur right after "<!DOCTYPE": the name, an optional external ID
/// (SYSTEM "literal" or PUBLIC "public ID" "literal") and an optional
/// internal subset: markup declarations by their productions (without a
/// parameter-entity reference inside one), comments, instructions and
/// references to parameter entities between them. Cur ends after the closing
/// ">".
void ReadDoctype(TXmlSource& source, TXmlStrictReader& strict);

} // namespace ruz
