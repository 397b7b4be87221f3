// Internal: the buffered, encoding-converting writers behind text XML out.
//
// A saver takes 8-bit text of the process code page in pieces and converts
// each piece straight into a byte buffer of a size fixed at creation, in the
// output code page. Every process-code-page byte needs at most three bytes in
// any output code page, so a piece of at most a third of the free space
// always fits; longer text is cut into such pieces (never inside a UTF-8
// sequence).
//
// Text and attribute values are escaped as they are converted: the four
// characters markup reserves become entities, TAB, LF and CR in attribute
// values character references (a reader would make blanks of them), and a
// character the output code page lacks a character reference, where markup
// itself (names, comments, instructions, CDATA) can only have "?".
#pragma once

#include "runtime/codepage.h"
#include "ruzAzuruz/stream.h"
#include "xml/text/byte_words.h"
#include "xml/text/markup_chars.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace ruz {

struct TUtf8Words;

/// What a piece of text is, which decides how it is escaped.
enum class TXmlTextKind : std::uint8_t {
    Markup,    // as it is; a character the output lacks is "?"
    Text,      // '"', '&', '<' and '>' as entities, a missing character as a reference
    Attribute, // as Text, and TAB, LF and CR as references
};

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

    /// Converts `count` characters of markup into the buffer, flushing first
    /// when they might not fit, and in pieces of a third of the buffer when
    /// they are more than that.
    void PutChars(const char* chars, std::size_t count) {
        // Most pieces are a tag or a short text that fits as it is.
        if (count <= FreeSpace() / 3)
            Convert(chars, count);
        else
            PutLongChars(chars, count);
    }
    /// Converts text of `kind`, escaped, in pieces that fit.
    void PutText(std::string_view text, TXmlTextKind kind);
    /// Converts UTF-16 text of `kind` straight to the output code page, so
    /// that no character is lost on the way through the process code page.
    void PutWideText(std::u16string_view units, TXmlTextKind kind);

    // ---- Writing in place ------------------------------------------------
    // A writer that knows the most bytes a run of pieces can take asks for
    // that much room once and converts each piece straight to where it
    // goes, instead of collecting the pieces first. Each piece may store
    // bytes beyond its end, within its own worst case, so the room asked for
    // must be the sum of the worst cases.

    /// A byte of the process code page takes at most this many bytes.
    static constexpr std::size_t kMaxCharBytes = 3;
    /// Escaped, at most this many per byte: 6 ("&quot;"), or 8 for a
    /// character reference to a single-byte character ("&#65533;").
    std::size_t MaxEscapedBytes() const noexcept { return maxEscaped_; }

    /// Where `bound` bytes may be written, flushing first when fewer are
    /// free; null when the buffer can never hold that many.
    std::uint8_t* Room(std::size_t bound) {
        if (bound > FreeSpace()) {
            if (bound > size_)
                return nullptr;
            Flush();
        }
        return buffer_ + position_;
    }
    /// Takes what was written from Room's pointer up to `end`.
    void Commit(const std::uint8_t* end) noexcept {
        position_ = static_cast<std::size_t>(end - buffer_);
    }
    /// An ASCII character of markup (ASCII is the same in every output code
    /// page); returns the end of what it wrote.
    static std::uint8_t* PutMarkupAt(std::uint8_t* out, char c) noexcept {
        *out = static_cast<std::uint8_t>(c);
        return out + 1;
    }
    /// `text` converted as markup; at most kMaxCharBytes per byte.
    std::uint8_t* ConvertAt(std::uint8_t* out, std::string_view text) const noexcept {
        // Most markup is a short ASCII name, which UTF-8 keeps as it is:
        // copied here, it takes no call.
        if (asciiAsIs_ && text.size() - 1 < 15 &&
            IsAsciiRun(CopyShortRun(reinterpret_cast<const unsigned char*>(text.data()),
                                    text.size(), out)))
            return out + text.size();
        return ConvertMarkupAt(out, text);
    }
    /// `text` converted and escaped as `kind` (Text or Attribute); at most
    /// MaxEscapedBytes per byte.
    std::uint8_t* ConvertEscapedAt(std::uint8_t* out, std::string_view text,
                                   TXmlTextKind kind = TXmlTextKind::Text) const noexcept {
        // Attribute values are mostly short ASCII with nothing to escape
        // (numbers, codes, states): as ConvertAt. Texts seldom are, and
        // would pay for the look as well as for the copy.
        if (kind == TXmlTextKind::Attribute && asciiAsIs_ && text.size() - 1 < 15 &&
            IsPlainRun<true>(CopyShortRun(reinterpret_cast<const unsigned char*>(text.data()),
                                          text.size(), out)))
            return out + text.size();
        return ConvertTextAt(out, text, kind);
    }

    std::size_t BufferSize() const noexcept { return size_; }
    std::size_t WritePosition() const noexcept { return position_; }
    std::size_t FreeSpace() const noexcept { return size_ - position_; }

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
    void ResetBuffer() noexcept { position_ = 0; }

private:
    /// PutChars of text that might not fit: flushes first.
    void PutLongChars(const char* chars, std::size_t count);
    void Convert(const char* chars, std::size_t count) noexcept;
    /// ConvertAt and ConvertEscapedAt beyond their shortcut.
    std::uint8_t* ConvertMarkupAt(std::uint8_t* out, std::string_view text) const noexcept;
    std::uint8_t* ConvertTextAt(std::uint8_t* out, std::string_view text,
                                TXmlTextKind kind) const noexcept;
    /// Bytes already converted (aside, for a buffer too small to convert
    /// into), flushing whenever the buffer is full.
    void PutBytes(const std::uint8_t* from, const std::uint8_t* to);
    /// How much of `text` (at least one character) goes before the next
    /// flush when each byte may take `perByte` bytes.
    std::size_t PieceLength(std::string_view text, std::size_t perByte) const noexcept;
    /// The general conversion, one character at a time: any process code
    /// page into any output code page.
    std::uint8_t* ConvertEachAt(std::uint8_t* out, std::string_view text,
                                TXmlTextKind kind) const noexcept;
    /// One character, escaped as `kind`.
    std::uint8_t* PutCharAt(std::uint8_t* out, char32_t code, TXmlTextKind kind) const noexcept;

    const bool utf8In_;       // the process code page is UTF-8
    const TUtf8Words* words_; // the process code page's UTF-8 forms (single-byte in)
    bool utf8Copy_ = utf8In_; // UTF-8 in and out: text is copied, checked
    bool asciiAsIs_;          // the output is UTF-8, which ASCII of the process is
    std::unique_ptr<std::uint8_t[]> ownBuffer_;
    std::uint8_t* buffer_;
    std::size_t size_;
    std::size_t position_ = 0;
    std::uint16_t codePage_ = rt::CodePageUtf8;
    std::size_t maxEscaped_ = 6;
    // Process code page to output code page for single-byte output from a
    // single-byte process code page; null otherwise.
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
