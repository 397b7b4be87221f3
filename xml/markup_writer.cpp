// Text XML out. Placeholder until the text writer arrives: every operation
// reports that it cannot be done yet.
#include "runtime/exception.h"
#include "xml/internal/document_io.h"

namespace ruz {
namespace {

[[noreturn]] void NotYet() {
    throw rt::Exception("Writing text XML is not available yet");
}

} // namespace

std::string MarkupTextOf(TXmlNode&) {
    NotYet();
}

std::string MarkupTextOf(TXmlNodeList&) {
    NotYet();
}

void WriteDocumentToStream(TXmlDocument&, rt::TStream&) {
    NotYet();
}

void WriteDocumentToFile(TXmlDocument&, const std::string&) {
    NotYet();
}

} // namespace ruz
