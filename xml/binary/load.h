// Internal: the binary form's loads, for the one load entry that recognises
// the form of its input (xml/load.cpp).
#pragma once

#include "ruzAzuruz/stream.h"
#include "xml/internal/node.h"

#include <string_view>

namespace ruz {

// Both read into a document the caller has emptied.

/// The binary form in `data`, which starts with the signature.
void LoadBinaryFromString(IXmlDocument& document, std::string_view data);
/// The binary form from the stream, which stands just after the signature.
void LoadBinaryFromStream(IXmlDocument& document, rt::TStream& stream);

} // namespace ruz
