// Internal: where loading, saving and markup happen. The document and node
// operations that read or write XML hand over to these functions, each
// defined in the file of the part of the library that owns it:
//   document_load.cpp    text XML in (and OpenXmlDocumentFile),
//   document_binary.cpp  the binary form in and out,
//   markup_writer.cpp    text XML out, as a string or to a stream.
#pragma once

#include "runtime/stream.h"
#include "xml/internal/node.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ruz {

// ---- document_load.cpp --------------------------------------------------------
void LoadDocumentFromString(TXmlDocument& document, std::string_view text);
void LoadDocumentFromStream(TXmlDocument& document, rt::TStream& stream);
void LoadDocumentFromFile(TXmlDocument& document, const std::string& path);
void LoadDocumentFromResource(TXmlDocument& document, std::string_view type, std::string_view name);

// ---- document_binary.cpp --------------------------------------------------------
void LoadBinaryFromString(TXmlDocument& document, std::string_view data);
/// The binary form from the stream, which stands just after the signature.
void LoadBinaryFromStream(TXmlDocument& document, rt::TStream& stream);
std::string BinaryImageOf(TXmlDocument& document);
void WriteBinaryToStream(TXmlDocument& document, rt::TStream& stream, std::int32_t options);
void WriteBinaryToFile(TXmlDocument& document, const std::string& path, std::int32_t options);

// ---- markup_writer.cpp ----------------------------------------------------------
/// The node as text XML (every class).
std::string MarkupTextOf(TXmlNode& node);
/// The items' markup, one after the other.
std::string MarkupTextOf(TXmlNodeList& list);
void WriteDocumentToStream(TXmlDocument& document, rt::TStream& stream);
void WriteDocumentToFile(TXmlDocument& document, const std::string& path);

} // namespace ruz
