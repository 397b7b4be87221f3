// Loading a document: the one entry for every load, which recognises the
// binary form by its signature and reads anything else as text XML.
#include "xml/binary/load.h"
#include "runtime/buffered_file_stream.h"
#include "runtime/resources.h"
#include "ruzAzuruz/xml_library.h"
#include "xml/binary/io.h"
#include "xml/text/encodings.h"
#include "xml/text/parser.h"

#include <algorithm>
#include <string>

namespace ruz {
namespace {

// The bytes from where the stream stands to its end. A stream that knows its
// size is read in one piece (a file straight from the system, past the
// stream's own buffer); the read that brings nothing confirms the end.
std::string ReadRest(rt::TStream& stream) {
    const std::int64_t known = stream.Size() - stream.Position();
    std::size_t room = known > 0 ? static_cast<std::size_t>(known) : 65536;
    std::string bytes;
    std::size_t used = 0;
    for (;;) {
        bytes.resize(used + room);
        const std::size_t got = std::min(stream.Read(bytes.data() + used, room), room);
        if (got == 0)
            break;
        used += got;
        room = std::max<std::size_t>(room - got, 65536);
    }
    bytes.resize(used);
    return bytes;
}

// Every load starts from an empty document, whatever the form.
void Empty(IXmlDocument& document) {
    document.ClearChildren();
    AttributesOf(document).RemoveAll();
}

// The flags and events are taken as they stand when the load starts. An
// event handler may drop every client reference to the document; the load
// keeps one of its own until it is done.
void Parse(IXmlDocument& document, TXmlSource& source, bool byteOrderMark = false) {
    const Ref<IXmlDocument> keepAlive(&document);
    TXmlParseOptions options;
    options.keepWhitespace = document.GetKeepWhitespace();
    options.strict = document.GetStrict();
    options.byteOrderMark = byteOrderMark;
    ParseContent(source, document, TableOf(document), options, document.GetOnElementOpened(),
                 document.GetOnElementClosed());
}

} // namespace

void IXmlDocument::ReadFromString(std::string_view text) {
    Empty(*this);
    if (text.size() > kBinarySignature.size() && text.starts_with(kBinarySignature)) {
        LoadBinaryFromString(*this, text);
        return;
    }
    TXmlSource source(text, GetStrict());
    Parse(*this, source);
}

void IXmlDocument::ReadBinaryFromString(std::string_view data) {
    Empty(*this);
    LoadBinaryFromString(*this, data);
}

void IXmlDocument::ReadFromStream(rt::TStream& stream) {
    Empty(*this);
    // The tests look at the size of the whole stream but at the bytes from
    // where it stands.
    const std::int64_t size = stream.Size();
    const std::string bytes = ReadRest(stream);
    std::string_view text = bytes;
    if (size > static_cast<std::int64_t>(kBinarySignature.size()) &&
        text.starts_with(kBinarySignature)) {
        rt::TViewStream rest(text.substr(kBinarySignature.size()));
        LoadBinaryFromStream(*this, rest);
        return;
    }
    std::size_t byteOrderMark = 0;
    if (size > 4) {
        const auto* head = reinterpret_cast<const std::uint8_t*>(text.data());
        byteOrderMark = ByteOrderMarkLength(head, std::min<std::size_t>(text.size(), 4));
        text.remove_prefix(byteOrderMark);
    }
    TXmlSource source(text, GetStrict());
    Parse(*this, source, byteOrderMark != 0);
}

void IXmlDocument::ReadFromFile(std::string_view path) {
    rt::TBufferedFileStream file = rt::TBufferedFileStream::OpenRead(std::string(path));
    ReadFromStream(file);
}

void IXmlDocument::ReadFromResource(std::string_view type, std::string_view name) {
    std::string_view bytes = rt::FindResource(type, name);
    if (!bytes.empty())
        ReadFromString(bytes);
}

Ref<IXmlDocument> OpenXmlDocumentFile(std::string_view path) {
    Ref<IXmlDocument> document = NewXmlDocument();
    document->ReadFromFile(path);
    return document;
}

} // namespace ruz
