// Reading text XML into a document: the load operations, and the hand-over
// to the binary form when the input starts with its signature.
#include "runtime/buffered_file_stream.h"
#include "runtime/resources.h"
#include "xml/internal/document_io.h"
#include "xml/internal/encodings.h"
#include "xml/internal/xml_parser.h"
#include "xml/xml_library.h"

namespace ruz {
namespace {

constexpr std::string_view kBinarySignature = "< binary-xml >";

// Up to `count` bytes, fewer only at the end of the stream.
std::size_t ReadUpTo(rt::TStream& stream, void* buffer, std::size_t count) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t total = 0;
    while (total < count) {
        std::size_t got = stream.Read(out + total, count - total);
        if (got == 0)
            break;
        total += got;
    }
    return total;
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
    // The tests look at the size of the whole stream but read from where it
    // stands, and put back what they only looked at.
    const std::int64_t size = stream.Size();
    if (size > static_cast<std::int64_t>(kBinarySignature.size())) {
        char head[kBinarySignature.size()];
        std::size_t got = ReadUpTo(stream, head, sizeof head);
        if (std::string_view(head, got) == kBinarySignature) {
            LoadBinaryFromStream(document, stream);
            return;
        }
        stream.Seek(-static_cast<std::int64_t>(got), rt::SeekOrigin::Current);
    }
    if (size > 4) {
        std::uint8_t head[4];
        std::size_t got = ReadUpTo(stream, head, sizeof head);
        std::size_t mark = ByteOrderMarkLength(head, got);
        stream.Seek(static_cast<std::int64_t>(mark) - static_cast<std::int64_t>(got),
                    rt::SeekOrigin::Current);
    }
    TXmlSource source(stream);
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
