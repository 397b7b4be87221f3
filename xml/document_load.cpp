// Reading text XML into a document. Placeholder until the text parser
// arrives: every load reports that it cannot be done yet.
#include "runtime/exception.h"
#include "xml/internal/document_io.h"
#include "xml/xml_library.h"

namespace ruz {
namespace {

[[noreturn]] void NotYet() {
    throw rt::Exception("Reading text XML is not available yet");
}

} // namespace

void LoadDocumentFromString(TXmlDocument&, std::string_view) {
    NotYet();
}

void LoadDocumentFromStream(TXmlDocument&, rt::TStream&) {
    NotYet();
}

void LoadDocumentFromFile(TXmlDocument&, const std::string&) {
    NotYet();
}

void LoadDocumentFromResource(TXmlDocument&, std::string_view, std::string_view) {
    NotYet();
}

Ref<IXmlDocument> OpenXmlDocumentFile(const std::string& path) {
    Ref<IXmlDocument> document = NewXmlDocument();
    document->ReadFromFile(path);
    return document;
}

} // namespace ruz
