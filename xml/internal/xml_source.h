// Internal: the input of one text XML load. TXmlSource hands out one current
// character at a time, counts lines and columns for messages, and reads the
// lexical pieces of XML (names, references, quoted values, delimited text)
// into tokens that are reused for the whole load.
//
// Until an XML declaration names the encoding, the stream is read one byte
// per call and every byte is one character, so that no byte behind the
// declaration has been taken before the encoding is known. From then on
// blocks of 16,384 bytes are converted into the process code page.
#pragma once

#include "runtime/stream.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace ruz {

/// A character buffer that keeps its storage when cleared, so that reusing
/// it allocates only while it still has to grow.
class TXmlToken {
public:
    static constexpr std::size_t kInitialCapacity = 32;

    TXmlToken();

    void Clear() noexcept { length_ = 0; }
    void Add(char c) {
        if (length_ == capacity_)
            Grow(length_ + 1);
        data_[length_++] = c;
    }
    void Add(const char* chars, std::size_t count);
    /// Drops the last `count` characters.
    void Shorten(std::size_t count) noexcept { length_ -= count; }
    std::string_view View() const noexcept { return {data_.get(), length_}; }

private:
    void Grow(std::size_t needed);

    std::unique_ptr<char[]> data_;
    std::size_t capacity_;
    std::size_t length_ = 0;
};

class TXmlSource {
public:
    static constexpr std::size_t kBlockSize = 16384;

    /// Reads `stream` from its current position; the stream stays the
    /// caller's and must outlive the source. Takes the first character.
    explicit TXmlSource(rt::TStream& stream);
    /// Reads a copy of `text`.
    explicit TXmlSource(std::string_view text);
    ~TXmlSource();
    TXmlSource(const TXmlSource&) = delete;
    TXmlSource& operator=(const TXmlSource&) = delete;

    // ---- The current character ------------------------------------------------
    /// 0 once the input is exhausted (a 0 byte of the input reads as 0 too:
    /// AtEnd tells them apart).
    unsigned char Cur() const noexcept { return cur_; }
    bool AtEnd() const noexcept { return ended_; }
    /// Where the current character stands: line from 1, column from 1; a
    /// line feed stands at column 0 of the line it starts. At the end, the
    /// position of the last character read.
    std::int64_t Line() const noexcept { return line_; }
    std::int64_t Column() const noexcept { return column_; }

    /// Makes the next character current; false (and Cur 0) at the end.
    bool NextChar() {
        if (next_ == limit_)
            return NextCharAfterRefill();
        Take(*next_++);
        return true;
    }
    /// Skips every character from 0 to 32.
    void SkipBlanks();

    /// 0 while reading raw; otherwise the code page blocks are decoded from.
    std::uint16_t CodePage() const noexcept { return codePage_; }
    /// Takes effect with the next block: characters already buffered stay
    /// as they were converted. `codePage` must be UTF-8 or a known
    /// single-byte code page.
    void SetCodePage(std::uint16_t codePage);

    // ---- Tokens ---------------------------------------------------------------
    // A reference inside a value collects its name in a token of its own, so
    // tokens form a stack. Texts returned as views stay valid until a token
    // at the same depth begins again.
    void BeginToken();
    void AddChar(char c) { tokens_[top_].Add(c); }
    std::string_view EndToken() noexcept { return tokens_[top_--].View(); }

    // ---- Lexical pieces -----------------------------------------------------
    bool CanStartName() const noexcept;
    /// A name from Cur on; Cur ends on the first character after it.
    std::string_view ReadName();
    /// Decimal or hexadecimal digits from Cur on. A number beyond U+10FFFF
    /// gives 0x110000, however long it is.
    std::uint32_t ReadDecimal();
    std::uint32_t ReadHex();
    /// With Cur at "&": the character a reference stands for; Cur ends
    /// after its ";". A numeric reference from 0 to 255 gives the byte of
    /// that value; above, the Unicode character in the process code page,
    /// or "?" where the code page lacks it or the number names none.
    char ReadReference();
    void ExpectChar(char c);
    /// %s of the message is the rest of `text` from the character that failed.
    void ExpectText(std::string_view text);
    /// With Cur at the opening quote: the value with references resolved;
    /// Cur ends after the closing quote.
    std::string_view ReadQuoted(char quote);
    /// Everything up to the first occurrence of `delimiter`, verbatim; Cur
    /// ends after the delimiter.
    std::string_view ReadUntil(std::string_view delimiter);
    /// Character data from Cur up to the next "<" or the end, references
    /// resolved, nothing trimmed.
    std::string_view ReadTextRun();

    /// Raises `format` (which ends with "[%d:%d]") with the position of the
    /// current character, after `arg` when given.
    [[noreturn]] void Fail(std::string_view format) const;
    [[noreturn]] void Fail(std::string_view format, std::string_view arg) const;

private:
    void Take(unsigned char c) noexcept {
        cur_ = c;
        ++column_;
        if (c == '\n') {
            ++line_;
            column_ = 0;
        }
    }
    /// Takes the buffered characters up to `to` at once: Cur becomes the
    /// last of them.
    void TakeRun(const unsigned char* to) noexcept;
    /// Adds Cur to the current token, then the buffered characters before
    /// the first one that `stops` (or the buffer's end), taking them.
    template <class Stops>
    void CollectRun(Stops stops);
    bool NextCharAfterRefill();
    void Refill();
    std::size_t ConvertBlock(std::size_t count);

    std::unique_ptr<rt::TStream> ownStream_;
    rt::TStream* stream_;

    std::uint16_t codePage_ = 0;
    const std::array<char, 256>* singleByteMap_ = nullptr;
    std::unique_ptr<unsigned char[]> chars_;
    std::unique_ptr<std::uint8_t[]> bytes_;  // made with the first block
    std::unique_ptr<char16_t[]> units_;      // made with the first UTF-8 block
    const unsigned char* next_ = nullptr;    // first unread buffered character
    const unsigned char* limit_ = nullptr;   // end of the buffered characters
    std::array<std::uint8_t, 4> carry_ = {}; // a UTF-8 sequence cut by a block's end
    std::size_t carryCount_ = 0;

    unsigned char cur_ = 0;
    bool ended_ = false;
    std::int64_t line_ = 1;
    std::int64_t column_ = 0;

    std::vector<TXmlToken> tokens_;
    std::ptrdiff_t top_ = -1;
};

} // namespace ruz
