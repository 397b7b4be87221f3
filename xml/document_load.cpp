// Reading text XML into a document: the load operations, and the hand-over
// to the binary form when the input starts with its signature.
#include "runtime/buffered_file_stream.h"
#include "runtime/resources.h"
#include "xml/internal/binary_io.h"
#include "xml/internal/document_io.h"
#include "xml/internal/encodings.h"
#include "xml/internal/xml_parser.h"
#include "xml/xml_library.h"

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

void Empty(TXmlDocument& document) {
    document.ClearChildren();
    document.RemoveAllAttributes();
}

// The flag and events are taken as they stand when the load starts. An
// event handler may drop every client reference to the document; the load
// keeps one of its own until it is done.
void Parse(TXmlDocument& document, TXmlSource& source) {
    const Ref<TXmlDocument> keepAlive(&document);
    ParseContent(source, document, document.NameTable(), document.KeepWhitespace(),
                 document.OnElementOpened(), document.OnElementClosed());
}

} // namespace

void LoadDocumentFromString(TXmlDocument& document, std::string_view text) {
    if (text.size() > kBinarySignature.size() && text.starts_with(kBinarySignature)) {
        LoadBinaryFromString(document, text);
        return;
    }
    Empty(document);
    TXmlSource source(text);
    Parse(document, source);
}

void LoadDocumentFromStream(TXmlDocument& document, rt::TStream& stream) {
    Empty(document);
    // The tests look at the size of the whole stream but at the bytes from
    // where it stands.
    const std::int64_t size = stream.Size();
    const std::string bytes = ReadRest(stream);
    std::string_view text = bytes;
    if (size > static_cast<std::int64_t>(kBinarySignature.size()) &&
        text.starts_with(kBinarySignature)) {
        rt::TViewStream rest(text.substr(kBinarySignature.size()));
        LoadBinaryFromStream(document, rest);
        return;
    }
    if (size > 4) {
        const auto* head = reinterpret_cast<const std::uint8_t*>(text.data());
        text.remove_prefix(ByteOrderMarkLength(head, std::min<std::size_t>(text.size(), 4)));
    }
    TXmlSource source(text);
    Parse(document, source);
}

void LoadDocumentFromFile(TXmlDocument& document, const std::string& path) {
    rt::TBufferedFileStream file = rt::TBufferedFileStream::OpenRead(path);
    LoadDocumentFromStream(document, file);
}

void LoadDocumentFromResource(TXmlDocument& document, std::string_view type,
                              std::string_view name) {
    std::string_view bytes = rt::FindResource(type, name);
    if (!bytes.empty())
        LoadDocumentFromString(document, bytes);
}

Ref<IXmlDocument> OpenXmlDocumentFile(const std::string& path) {
    Ref<IXmlDocument> document = NewXmlDocument();
    document->ReadFromFile(path);
    return document;
}

} // namespace ruz
