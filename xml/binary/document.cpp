// The document in the binary form: the signature, the options word, the name
// table's section and the document's body, to and from streams, files and
// strings.
#include "runtime/file_stream.h"
#include "xml/binary/io.h"
#include "xml/binary/load.h"
#include "xml/binary/tree.h"

namespace ruz {
namespace {

void ReadDocument(IXmlDocument& document, TBinXmlReader& reader) {
    ReadNames(TableOf(document), reader);
    ReadBody(document, reader);
}

void WriteDocument(const IXmlDocument& document, const TNamePlan& plan, TBinXmlWriter& writer) {
    WriteNames(TableOf(document), plan, writer);
    WriteBody(document, writer);
}

void WritePlanned(const IXmlDocument& document, const TNamePlan& plan, rt::TStream& stream,
                  std::int32_t options) {
    TStmXmlWriter writer(stream, options);
    WriteDocument(document, plan, writer);
    writer.Flush();
}

} // namespace

void LoadBinaryFromString(IXmlDocument& document, std::string_view data) {
    TStrXmlReader reader(data);
    ReadDocument(document, reader);
}

void LoadBinaryFromStream(IXmlDocument& document, rt::TStream& stream) {
    TStmXmlReader reader(stream);
    ReadDocument(document, reader);
}

// The names are planned first: a tree that cannot be written leaves the
// stream or file as it was.
std::string IXmlDocument::BinaryImage() const {
    const TNamePlan plan = PlanNames(*this);
    TStrXmlWriter writer(0);
    WriteDocument(*this, plan, writer);
    return writer.Finish();
}

void IXmlDocument::WriteBinaryToStream(rt::TStream& stream, std::int32_t options) const {
    WritePlanned(*this, PlanNames(*this), stream, options);
}

void IXmlDocument::WriteBinaryToFile(std::string_view path, std::int32_t options) const {
    const TNamePlan plan = PlanNames(*this);
    rt::TFileStream file = rt::TFileStream::Create(std::string(path));
    WritePlanned(*this, plan, file, options);
    file.Close();
}

} // namespace ruz
