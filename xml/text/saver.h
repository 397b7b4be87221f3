// Internal: the buffered, encoding-converting writers behind text XML out.
//
// A saver takes 8-bit text of the process code page in pieces and converts
// each piece straight into a byte buffer of a size fixed at creation, in the
// output code page. Every process-code-page character needs at most three
// bytes in any output code page, so a piece of at most a third of the free
// space always fits; longer text is cut into such pieces.
#pragma once

#include "runtime/codepage.h"
#include "ruzAzuruz/stream.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace ruz {

struct TUtf8Words;

class TXmlSaver {
public:
    /// Documents are saved through a buffer of this size.
    static constexpr std::size_t kDocumentBufferSize = 4096;

    TXmlSaver(const TXmlSaver&) = delete;
    TXmlSaver& operator=(const TXmlSaver&) = delete;
    virtual ~TXmlSaver();

    /// UTF-8 (65001) until changed.
    std::uint16_t OutputCodePage() const noexcept { return codePage_; }
    /// UTF-8 or a single-byte code page of the run time. Raises EConvertError
    /// "Code page %d is not supported" for any other.
    void SetOutputCodePage(std::uint16_t codePage);

    /// Converts and buffers a piece of text.
    virtual void EmitText(std::string_view text) = 0;
    /// Hands the buffered bytes to the destination and empties the buffer.
    virtual void Flush() = 0;

    /// Converts `count` characters into the buffer, flushing first when they
    /// might not fit, and in pieces of a third of the buffer when they are
    /// more than that.
    void PutChars(const char* chars, std::size_t count) {
        // Most pieces are a tag or a short text that fits as it is.
        if (count <= free_ / 3)
            Convert(chars, count);
        else
            PutLongChars(chars, count);
    }

    // ---- Writing in place ------------------------------------------------
    // A writer that knows the most bytes a run of pieces can take asks for
    // that much room once and converts each piece straight to where it
    // goes, instead of collecting the pieces first. Each piece may store
    // bytes beyond its end, within its own worst case, so the room asked for
    // must be the sum of the worst cases.

    /// Characters of the process code page take at most this many bytes.
    static constexpr std::size_t kMaxCharBytes = 3;
    /// Escaped, at most this many ("&quot;").
    static constexpr std::size_t kMaxEscapedBytes = 6;

    /// Where `bound` bytes may be written, flushing first when fewer are
    /// free; null when the buffer can never hold that many.
    std::uint8_t* Room(std::size_t bound) {
        if (bound > free_) {
            if (bound > size_)
                return nullptr;
            Flush();
        }
        return buffer_ + position_;
    }
    /// Takes what was written from Room's pointer up to `end`.
    void Commit(const std::uint8_t* end) noexcept {
        const auto written = static_cast<std::size_t>(end - (buffer_ + position_));
        position_ += written;
        free_ -= written;
    }
    /// An ASCII character of markup; returns the end of what it wrote.
    std::uint8_t* PutMarkupAt(std::uint8_t* out, char c) const noexcept {
        *out = singleByte_
                   ? static_cast<std::uint8_t>((*singleByte_)[static_cast<unsigned char>(c)])
                   : static_cast<std::uint8_t>(c);
        return out + 1;
    }
    /// `text` converted; at most kMaxCharBytes per character.
    std::uint8_t* ConvertAt(std::uint8_t* out, std::string_view text) const noexcept;
    /// `text` converted with '"', '&', '<' and '>' as their entities; at
    /// most kMaxEscapedBytes per character.
    std::uint8_t* ConvertEscapedAt(std::uint8_t* out, std::string_view text) const noexcept;

    std::size_t BufferSize() const noexcept { return size_; }
    std::size_t WritePosition() const noexcept { return position_; }
    std::size_t FreeSpace() const noexcept { return free_; }

protected:
    /// `bufferSize` is at least 3 (one character of any code page). The
    /// buffer is the saver's own unless `outside` gives one of that size.
    explicit TXmlSaver(std::size_t bufferSize, std::uint8_t* outside = nullptr);

    /// Goes on in a buffer of the same size elsewhere; the buffer must be
    /// empty.
    void MoveBuffer(std::uint8_t* to) noexcept { buffer_ = to; }

    /// The converted bytes not yet flushed.
    std::string_view UsedBytes() const noexcept {
        return {reinterpret_cast<const char*>(buffer_), position_};
    }
    /// Forgets the buffered bytes.
    void ResetBuffer() noexcept {
        position_ = 0;
        free_ = size_;
    }

private:
    /// PutChars of text that might not fit: flushes first.
    void PutLongChars(const char* chars, std::size_t count);
    void Convert(const char* chars, std::size_t count) noexcept;

    const TUtf8Words* words_; // the code page's UTF-8 forms
    std::unique_ptr<std::uint8_t[]> ownBuffer_;
    std::uint8_t* buffer_;
    std::size_t size_;
    std::size_t position_ = 0;
    std::size_t free_;
    std::uint16_t codePage_ = rt::CodePageUtf8;
    // Process code page to output code page for single-byte output; null
    // while the output is UTF-8.
    const std::array<char, 256>* singleByte_ = nullptr;
};

/// A saver into a stream it does not own.
class TXmlStmSaver final : public TXmlSaver {
public:
    explicit TXmlStmSaver(rt::TStream& stream, std::size_t bufferSize = kDocumentBufferSize)
        : TXmlSaver(bufferSize), stream_(stream) {}
    /// Flushes what is left. A destructor must not raise, so a failure here
    /// is dropped: callers that want to see it call Flush before; this one
    /// only saves what an error left in the buffer.
    ~TXmlStmSaver() override;

    void EmitText(std::string_view text) override { PutChars(text.data(), text.size()); }
    /// Writes the used part of the buffer; raises EWriteError "Stream write
    /// error" when the stream does not take all of it.
    void Flush() override;

private:
    rt::TStream& stream_;
};

/// A saver that appends to a memory stream whose position is at its end. Its
/// buffer is the room after the stream's last byte, so the bytes are
/// converted where they stay instead of being copied there.
class TXmlMemSaver final : public TXmlSaver {
public:
    explicit TXmlMemSaver(rt::TMemoryStream& stream, std::size_t bufferSize = kDocumentBufferSize);
    /// Keeps what is buffered.
    ~TXmlMemSaver() override;

    void EmitText(std::string_view text) override { PutChars(text.data(), text.size()); }
    /// Makes the buffered bytes part of the stream and takes the room after
    /// them; raises std::bad_alloc when there is no memory for it.
    void Flush() override;

private:
    void Keep() noexcept;

    rt::TMemoryStream& stream_;
};

} // namespace ruz
