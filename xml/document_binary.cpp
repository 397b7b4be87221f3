// The document in the binary form: the signature, the options word, the name
// table's section and the document's body, to and from streams, files and
// strings.
#include "runtime/file_stream.h"
#include "xml/internal/binary_io.h"
#include "xml/internal/binary_tree.h"
#include "xml/internal/document_io.h"

namespace ruz {
namespace {

void ReadDocument(TXmlDocument& document, TBinXmlReader& reader) {
    ReadNames(document.NameTable(), reader);
    ReadBody(document, reader);
}

void WriteDocument(const TXmlDocument& document, TBinXmlWriter& writer) {
    WriteNames(document.NameTable(), writer);
    WriteBody(document, writer);
}

} // namespace

void LoadBinaryFromString(TXmlDocument& document, std::string_view data) {
    document.ClearChildren();
    document.RemoveAllAttributes();
    TStrXmlReader reader(data);
    ReadDocument(document, reader);
}

void LoadBinaryFromStream(TXmlDocument& document, rt::TStream& stream) {
    document.ClearChildren();
    document.RemoveAllAttributes();
    TStmXmlReader reader(stream);
    ReadDocument(document, reader);
}

std::string BinaryImageOf(TXmlDocument& document) {
    TStrXmlWriter writer(0);
    WriteDocument(document, writer);
    return writer.Finish();
}

void WriteBinaryToStream(TXmlDocument& document, rt::TStream& stream, std::int32_t options) {
    TStmXmlWriter writer(stream, options);
    WriteDocument(document, writer);
    writer.Flush();
}

void WriteBinaryToFile(TXmlDocument& document, const std::string& path, std::int32_t options) {
    rt::TFileStream file = rt::TFileStream::Create(path);
    WriteBinaryToStream(document, file, options);
    file.Close();
}

} // namespace ruz
