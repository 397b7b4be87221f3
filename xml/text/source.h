// Internal: the input of one text XML load. TXmlSource reads the whole input
// from memory, hands out one current character at a time, and reads the
// lexical pieces of XML (names, references, quoted values, delimited text).
//
// Until an XML declaration names the encoding every byte is one character:
// the characters are the input bytes themselves, nothing is copied. From the
// character after the declaration on, blocks of 16,384 bytes are converted
// into the process code page, so an encoding declared later still switches at
// the same block boundary as it would when reading a stream block by block.
//
// With UTF-8 as the process code page, reading "raw" and reading UTF-8 are
// the same: the input is checked once and read where it lies, each byte that
// is not part of a well-formed sequence as "?" (a copy is made only when
// there is one). In strict mode such a byte ends the load instead, when the
// parser reaches it.
//
// A piece that lies within one buffer of characters and needs no reference
// resolved is returned as a view into that buffer; only the others are
// collected in tokens, which are reused for the whole load. Lines and columns
// are worked out only when a message needs them, from the position at the
// start of the current buffer.
#pragma once

#include "xml/text/byte_words.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace ruz {

/// Character classes by table: the name rules follow the process code page's
/// letters and digits, which a per-character call would make the hottest
/// path of the parser. With UTF-8 every byte beyond ASCII is a name
/// character.
struct TXmlCharClasses {
    static constexpr std::uint8_t kNameStart = 1;
    static constexpr std::uint8_t kNamePart = 2;
    static constexpr std::uint8_t kDecimal = 4;
    static constexpr std::uint8_t kHex = 8;

    std::array<std::uint8_t, 256> flags{};
    std::array<std::uint8_t, 256> digit{};

    TXmlCharClasses();
    bool Is(unsigned char c, std::uint8_t flag) const noexcept { return (flags[c] & flag) != 0; }

    /// The classes of the process code page as it stands, made once per code
    /// page.
    static const TXmlCharClasses& Current();
};

/// The first character in [from, to) that cannot continue a name, or `to`.
inline const unsigned char* SkipNameChars(const TXmlCharClasses& classes, const unsigned char* from,
                                          const unsigned char* to) noexcept {
    while (from != to && classes.Is(*from, TXmlCharClasses::kNamePart))
        ++from;
    return from;
}

/// A character buffer that keeps its storage when cleared, so that reusing
/// it allocates only while it still has to grow; none until the first
/// character.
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
    std::size_t capacity_ = 0;
    std::size_t length_ = 0;
};

class TXmlSource {
public:
    static constexpr std::size_t kBlockSize = 16384;

    /// Reads `bytes`, which must outlive the source. Takes the first
    /// character. `strict`: malformed UTF-8 is an error, not "?".
    explicit TXmlSource(std::string_view bytes, bool strict = false);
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
    std::int64_t Line() const noexcept;
    std::int64_t Column() const noexcept;

    /// Input bytes not read yet; characters decoded ahead count as unread.
    std::size_t BytesLeft() const noexcept {
        const auto buffered = static_cast<std::size_t>(limit_ - next_);
        return direct_ ? buffered : buffered + static_cast<std::size_t>(inputEnd_ - input_);
    }
    std::size_t InputBytes() const noexcept {
        return static_cast<std::size_t>(inputEnd_ - original_);
    }

    /// Makes the next character current; false (and Cur 0) at the end.
    bool NextChar() {
        if (next_ == limit_)
            return NextCharAfterRefill();
        cur_ = *next_++;
        return true;
    }
    /// Skips every character from 0 to 32.
    void SkipBlanks() {
        while (!ended_ && cur_ <= 32)
            NextChar();
    }

    /// 0 while reading raw; otherwise the code page blocks are decoded from.
    std::uint16_t CodePage() const noexcept { return codePage_; }
    /// Takes effect with the next block: characters already buffered stay
    /// as they were converted. `codePage` must be UTF-8 or a known
    /// single-byte code page.
    void SetCodePage(std::uint16_t codePage);

    // ---- Tokens ---------------------------------------------------------------
    // A reference inside a value collects its name in a token of its own, so
    // tokens form a stack. Texts returned as views stay valid until a token
    // at the same depth begins again, or (for the views into the buffer) the
    // buffer is refilled: the lexical pieces below return a view only when
    // the character they leave current is still in the buffer.
    void BeginToken();
    void AddChar(char c) { tokens_[top_].Add(c); }
    void AddChars(std::string_view chars) { tokens_[top_].Add(chars.data(), chars.size()); }
    std::string_view EndToken() noexcept { return tokens_[top_--].View(); }

    // ---- Lexical pieces -----------------------------------------------------
    bool CanStartName() const noexcept {
        return !ended_ && classes_->Is(cur_, TXmlCharClasses::kNameStart);
    }
    /// A name from Cur on; Cur ends on the first character after it.
    std::string_view ReadName() {
        // The common name: it ends inside the buffer.
        if (CanStartName()) {
            const unsigned char* const p = SkipNameChars(*classes_, next_, limit_);
            if (p != limit_)
                return TakeView(p);
        }
        return ReadNameSlowly();
    }
    /// Decimal or hexadecimal digits from Cur on. A number beyond U+10FFFF
    /// gives 0x110000, however long it is.
    std::uint32_t ReadDecimal();
    std::uint32_t ReadHex();
    /// With Cur at "&": the character a reference stands for (a view valid
    /// until the next reference); Cur ends after its ";". With a single-byte
    /// process code page a numeric reference from 0 to 255 gives the byte of
    /// that value; above, the Unicode character in the process code page, or
    /// "?" where the code page lacks it or the number names none. With UTF-8
    /// every number gives its character's UTF-8 form, or "?".
    /// `xmlCharsOnly` (strict loads): a number that names a character XML
    /// does not allow fails instead.
    std::string_view ReadReference(bool xmlCharsOnly = false);
    void ExpectChar(char c) {
        if (ended_ || cur_ != static_cast<unsigned char>(c))
            FailExpectedChar(c);
        NextChar();
    }
    /// With Cur at "=" and a quote straight after it (an attribute's usual
    /// form): the quote becomes current; true. False, with nothing taken,
    /// for anything else.
    bool TakeEqualsBeforeQuote() noexcept {
        if (ended_ || cur_ != '=' || next_ == limit_ || (*next_ != '"' && *next_ != '\''))
            return false;
        TakeAt(next_);
        return true;
    }
    /// %s of the message is the rest of `text` from the character that failed.
    void ExpectText(std::string_view text) {
        // The common case, an end tag's name or a fixed delimiter that is
        // there, with the character after it still buffered: one compare.
        if (!ended_ && !text.empty() &&
            static_cast<std::size_t>(limit_ - next_) > text.size() - 1 &&
            SameChars(reinterpret_cast<const char*>(next_ - 1), text.data(), text.size())) {
            TakeAt(next_ - 1 + text.size());
            return;
        }
        ExpectTextSlowly(text);
    }
    /// With Cur at the opening quote: the value with references resolved;
    /// Cur ends after the closing quote.
    std::string_view ReadQuoted(char quote) {
        // The common value: no reference, and the character after the
        // closing quote still buffered.
        const auto q = static_cast<unsigned char>(quote);
        const unsigned char* const end = FindAnyOf(next_, limit_, q, '&', '<');
        if (end != limit_ && *end == q && end + 1 != limit_) {
            const std::string_view value(reinterpret_cast<const char*>(next_),
                                         static_cast<std::size_t>(end - next_));
            TakeAt(end + 1);
            return value;
        }
        return ReadQuotedSlowly(quote);
    }
    /// Everything up to the first occurrence of `delimiter`, verbatim; Cur
    /// ends after the delimiter.
    std::string_view ReadUntil(std::string_view delimiter);
    /// Character data from Cur up to the next "<" or the end, references
    /// resolved, nothing trimmed.
    std::string_view ReadTextRun() {
        if (ended_ || cur_ == '<')
            return {};
        // The common run: no reference, and its "<" still buffered.
        const unsigned char* const end = FindAnyOf(next_ - 1, limit_, '<', '&', '<');
        if (end != limit_) {
            if (*end == '<')
                return TakeView(end);
        } else if (direct_ && !malformedNext_) {
            // The run that ends the input (the line feed after the root).
            const std::string_view taken(reinterpret_cast<const char*>(next_ - 1),
                                         static_cast<std::size_t>(limit_ - (next_ - 1)));
            next_ = limit_;
            NextChar();
            return taken;
        }
        return ReadTextRunSlowly();
    }

    // ---- Reading in place ---------------------------------------------------
    // A reader that takes a whole piece by pointer: the buffered characters
    // run from Here (the current one) to BufferEnd. Only while !AtEnd.
    const unsigned char* Here() const noexcept { return next_ - 1; }
    const unsigned char* BufferEnd() const noexcept { return limit_; }
    const TXmlCharClasses& Classes() const noexcept { return *classes_; }
    /// Makes the buffered character at `at` (before BufferEnd) current.
    void MoveTo(const unsigned char* at) noexcept { TakeAt(at); }
    /// Adds the buffered characters [from, to) to `out` with their
    /// references resolved; false at a reference of another form than the
    /// common ones (the five entities, decimal and hexadecimal numbers), which
    /// the reading piece by piece takes, and reports when it is wrong.
    bool AppendResolved(const unsigned char* from, const unsigned char* to, TXmlToken& out);

    /// Raises `format` (which ends with "[%d:%d]") with the position of the
    /// current character, after `arg` when given.
    [[noreturn]] void Fail(std::string_view format) const;
    [[noreturn]] void Fail(std::string_view format, std::string_view arg) const;

    // ---- For strict loads ---------------------------------------------------------
    // What strict well-formedness needs beyond the pieces above. The lenient
    // parser calls none of these, so they cost it nothing.

    /// The characters from Cur up to the first `a`, `b` or `c` (or the end),
    /// verbatim: references stay as they are written. That character stays
    /// current.
    std::string_view ReadVerbatimUntil(unsigned char a, unsigned char b, unsigned char c);
    /// As Fail, with two texts before the position.
    [[noreturn]] void Fail(std::string_view format, std::string_view arg1,
                           std::string_view arg2) const;

private:
    [[noreturn]] void FailExpectedChar(char c) const;
    void ExpectTextSlowly(std::string_view text);
    std::string_view ReadNameSlowly();
    std::string_view ReadQuotedSlowly(char quote);
    std::string_view ReadTextRunSlowly();
    /// Adds Cur and the buffered characters before `stop` to the current
    /// token, the common references among them resolved, and makes `stop`
    /// current; true. At any other reference it stops with Cur at its "&":
    /// false.
    bool CollectResolved(const unsigned char* stop);
    /// The characters from `from` to `stop` into `out`, the common references
    /// among them resolved: `stop`, or the "&" of the first other reference.
    const unsigned char* AddResolved(const unsigned char* from, const unsigned char* stop,
                                     TXmlToken& out);
    /// The characters from Cur up to `to`, which becomes current.
    std::string_view TakeView(const unsigned char* to) noexcept {
        const std::string_view taken(reinterpret_cast<const char*>(next_ - 1),
                                     static_cast<std::size_t>(to - (next_ - 1)));
        TakeAt(to);
        return taken;
    }

    struct Position {
        std::int64_t line;
        std::int64_t column;
    };
    /// Where the character before `to` stands: the position at the start of
    /// the buffer moved over the buffered characters before `to`.
    Position PositionBefore(const unsigned char* to) const noexcept;
    /// Makes the characters before `to` part of the position at the start of
    /// the buffer, which then starts at `to`.
    void MoveBlockStart(const unsigned char* to) noexcept;
    /// Makes the character at `at` current.
    void TakeAt(const unsigned char* at) noexcept {
        cur_ = *at;
        next_ = at + 1;
    }
    /// Takes the buffered characters up to `to` at once: Cur becomes the
    /// last of them.
    void TakeRun(const unsigned char* to) noexcept;
    /// Adds Cur to the current token, then the buffered characters before
    /// the one `findStop(from, to)` gives (at most the buffer's end),
    /// taking them.
    template <class FindStop>
    void CollectRun(FindStop findStop);
    bool NextCharAfterRefill();
    void Refill();
    /// The tables the blocks from now on are converted by.
    void SetConversion(std::uint16_t codePage);
    std::size_t ConvertBlock(const std::uint8_t* block, std::size_t count, bool last);
    std::size_t CopyUtf8Block(const std::uint8_t* block, std::size_t count, bool last,
                              unsigned char* out);
    std::size_t DecodeUtf8Block(const std::uint8_t* block, std::size_t count, bool last);
    /// The characters a reference's number stands for, into refChars_.
    std::string_view CharOfNumber(std::uint32_t value) noexcept;
    /// Raises the error of the malformed byte that follows the last
    /// character read.
    [[noreturn]] void FailMalformed() const;
    /// In UTF-8 columns count characters, not bytes: continuation bytes are
    /// left out.
    std::int64_t Columns(const unsigned char* from, const unsigned char* to) const noexcept;

    const unsigned char* original_; // the input as given
    const unsigned char* input_;    // the first input byte not yet taken
    const unsigned char* inputEnd_;

    const TXmlCharClasses* classes_;
    const bool utf8Chars_; // the process code page is UTF-8
    const bool strict_;
    // Reading the input directly, or a copy of it with the malformed bytes
    // as "?" (`rawBase_` is where either starts): until a declaration names
    // an encoding other than the process code page's.
    bool direct_ = true;
    const unsigned char* rawBase_;
    std::unique_ptr<unsigned char[]> clean_;
    // Strict mode: the buffered characters end before a malformed byte.
    bool malformedNext_ = false;
    std::array<char, 4> refChars_ = {};

    std::uint16_t codePage_ = 0;
    const std::array<char, 256>* singleByteMap_ = nullptr;
    const std::array<std::array<char, 4>, 256>* utf8Forms_ = nullptr;
    std::unique_ptr<unsigned char[]> chars_; // made with the first block
    std::unique_ptr<std::uint8_t[]> bytes_;  // a block whose start is carried
    const unsigned char* block_ = nullptr;   // start of the buffered characters
    const unsigned char* next_ = nullptr;    // first unread buffered character
    const unsigned char* limit_ = nullptr;   // end of the buffered characters
    std::array<std::uint8_t, 4> carry_ = {}; // a UTF-8 sequence cut by a block's end
    std::size_t carryCount_ = 0;

    unsigned char cur_ = 0;
    bool ended_ = false;
    Position blockStart_ = {1, 0}; // where the character before block_ stands

    std::vector<TXmlToken> tokens_;
    std::ptrdiff_t top_ = -1;
};

} // namespace ruz
