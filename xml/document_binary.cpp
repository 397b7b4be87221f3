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

void WriteDocument(const TXmlDocument& document, const TNamePlan& plan, TBinXmlWriter& writer) {
    WriteNames(document.NameTable(), plan, writer);
    WriteBody(document, writer);
}

void WritePlanned(TXmlDocument& document, const TNamePlan& plan, rt::TStream& stream,
                  std::int32_t options) {
    TStmXmlWriter writer(stream, options);
    WriteDocument(document, plan, writer);
    writer.Flush();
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

// The names are planned first: a tree that cannot be written leaves the
// stream or file as it was.
std::string BinaryImageOf(TXmlDocument& document) {
    const TNamePlan plan = PlanNames(document);
    TStrXmlWriter writer(0);
    WriteDocument(document, plan, writer);
    return writer.Finish();
}

void WriteBinaryToStream(TXmlDocument& document, rt::TStream& stream, std::int32_t options) {
    WritePlanned(document, PlanNames(document), stream, options);
}

void WriteBinaryToFile(TXmlDocument& document, const std::string& path, std::int32_t options) {
    const TNamePlan plan = PlanNames(document);
    rt::TFileStream file = rt::TFileStream::Create(path);
    WritePlanned(document, plan, file, options);
    file.Close();
}

} // namespace ruz
