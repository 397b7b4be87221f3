// The binary form of documents. Placeholder until the binary reader and
// writer arrive: every operation reports that it cannot be done yet.
#include "runtime/exception.h"
#include "xml/internal/document_io.h"

namespace ruz {
namespace {

[[noreturn]] void NotYet() {
    throw rt::Exception("Binary XML is not available yet");
}

} // namespace

void LoadBinaryFromString(TXmlDocument&, std::string_view) {
    NotYet();
}

std::string BinaryImageOf(TXmlDocument&) {
    NotYet();
}

void WriteBinaryToStream(TXmlDocument&, rt::TStream&, std::int32_t) {
    NotYet();
}

void WriteBinaryToFile(TXmlDocument&, const std::string&, std::int32_t) {
    NotYet();
}

} // namespace ruz
