// Reading the binary form from a stream, for as long as the binary reader
// only reads strings: the rest of the stream is read whole and handed over
// with its signature. Weak, so that a reader of streams defined with the
// binary form takes its place without further change.
#include "xml/internal/document_io.h"

#include <memory>

namespace ruz {

[[gnu::weak]] void LoadBinaryFromStream(TXmlDocument& document, rt::TStream& stream) {
    std::string data("< binary-xml >");
    constexpr std::size_t kChunk = 65536;
    auto chunk = std::make_unique_for_overwrite<char[]>(kChunk);
    // Grows with what the stream really holds, never with a size it claims.
    while (std::size_t got = stream.Read(chunk.get(), kChunk))
        data.append(chunk.get(), got);
    LoadBinaryFromString(document, data);
}

} // namespace ruz
