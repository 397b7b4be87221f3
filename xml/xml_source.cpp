/*
 * Turns a stream or a text in memory into characters of the process code page, tracks line and
 * column, and cuts names, references, quoted values and text runs out of them. Refill brings in a
 * block and converts it, NextChar moves through it, and CollectRun copies whole stretches of it
 * into a token. `cur_` is the character not yet consumed: each reader starts on it and leaves it
 * just behind its piece. Once the input has ended `cur_` is 0, so readers test `ended_` as well.
 * Tokens are stacked, because reading one piece may need another, and failures raise with the
 * current position.
 */
#include "xml/internal/xml_source.h"

#include "runtime/codepage.h"
#include "runtime/exception.h"
#include "runtime/format.h"
#include "xml/internal/encodings.h"

#include <algorithm>
#include <cstring>

namespace ruz {
namespace {

// Character classes by table: the name rules follow the process code page's
// letters and digits, which a per-character call would make the hottest
// path of the parser.
constexpr std::uint8_t kNameStart = 1;
// Each class is a bit of its own, so that one character can have several: "a" starts a name,
// continues a name and is a hexadecimal digit.
constexpr std::uint8_t kNamePart = 2;
constexpr std::uint8_t kDecimal = 4;
constexpr std::uint8_t kHex = 8;

struct CharClasses {
    std::array<std::uint8_t, 256> flags{};
    // Meaningful only for characters flagged kDecimal or kHex; it is 0 for the rest, so the flag
    // has to be tested first.
    std::array<std::uint8_t, 256> digit{};

    CharClasses() {
        for (int c = 0; c < 256; ++c) {
            auto u = static_cast<unsigned char>(c);
            // Letters may start and continue a name, while other alphanumeric characters may only
            // continue one.
            if (rt::IsCharAlpha(u))
                flags[c] |= kNameStart | kNamePart;
            else if (rt::IsCharAlphaNumeric(u))
                flags[c] |= kNamePart;
        }
        flags['_'] |= kNameStart | kNamePart;
        // These continue a name but cannot start it: "a:b" is read as one name, ":b" is refused.
        for (unsigned char c : {'-', '.', ':'})
            flags[c] |= kNamePart;
        for (int c = '0'; c <= '9'; ++c) {
            flags[c] |= kDecimal | kHex;
            digit[c] = static_cast<std::uint8_t>(c - '0');
        }
        for (int c = 0; c < 6; ++c) {
            flags['A' + c] |= kHex;
            flags['a' + c] |= kHex;
            digit['A' + c] = digit['a' + c] = static_cast<std::uint8_t>(10 + c);
        }
    }

    bool Is(unsigned char c, std::uint8_t flag) const noexcept { return (flags[c] & flag) != 0; }
};

// Filled once during program start and constant afterwards, so lookups need no locking and a
// character's class does not change during a run.
const CharClasses kClasses;

// One past the last Unicode character.
constexpr std::uint32_t kBeyondUnicode = 0x110000;

} // namespace

// ---- TXmlToken -----------------------------------------------------------------

TXmlToken::TXmlToken()
    : data_(std::make_unique_for_overwrite<char[]>(kInitialCapacity)), capacity_(kInitialCapacity) {
}

// The room is found by subtraction, so a large `count` cannot overflow the test. `chars` must not
// point into this token, since Grow frees the old buffer before the copy is made.
void TXmlToken::Add(const char* chars, std::size_t count) {
    if (capacity_ - length_ < count)
        Grow(length_ + count);
    std::memcpy(data_.get() + length_, chars, count);
    length_ += count;
}

void TXmlToken::Grow(std::size_t needed) {
    // At least doubling keeps the total cost of many small additions in proportion to the length.
    // The new buffer is allocated before the old one is given up, so a failure leaves the token as
    // it was; views of the old buffer end here.
    std::size_t capacity = std::max(needed, capacity_ * 2);
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    std::memcpy(data.get(), data_.get(), length_);
    data_ = std::move(data);
    capacity_ = capacity;
}

// ---- Reading characters -----------------------------------------------------------

TXmlSource::TXmlSource(rt::TStream& stream)
    : stream_(&stream), chars_(std::make_unique_for_overwrite<unsigned char[]>(kBlockSize)) {
    // Equal pointers mean an empty block, so the NextChar below fetches the first character and
    // `cur_` is ready before any reader is called.
    next_ = limit_ = chars_.get();
    NextChar();
}

// `stream_` takes its pointer from `ownStream_`, so the class must declare `ownStream_` first:
// members are initialised in the order of their declaration.
TXmlSource::TXmlSource(std::string_view text)
    : ownStream_(std::make_unique<rt::TMemoryStream>(text)), stream_(ownStream_.get()),
      chars_(std::make_unique_for_overwrite<unsigned char[]>(kBlockSize)) {
    next_ = limit_ = chars_.get();
    NextChar();
}

TXmlSource::~TXmlSource() = default;

void TXmlSource::SetCodePage(std::uint16_t codePage) {
    codePage_ = codePage;
    singleByteMap_ = codePage == kUtf8CodePage ? nullptr : rt::CodePageToAnsiMap(codePage);
    // The conversion buffers are made when first needed and kept; the 16-bit one serves only
    // UTF-8, which is decoded in two steps.
    if (!bytes_)
        bytes_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockSize);
    if (codePage == kUtf8CodePage && !units_)
        units_ = std::make_unique_for_overwrite<char16_t[]>(kBlockSize);
}

bool TXmlSource::NextCharAfterRefill() {
    if (!ended_) {
        Refill();
        if (next_ != limit_) {
            Take(*next_++);
            return true;
        }
        // Remembered for good, so the stream is not asked again after its end. A zero byte in the
        // input also makes `cur_` 0, so only `ended_` tells the end.
        ended_ = true;
    }
    cur_ = 0;
    return false;
}

void TXmlSource::Refill() {
    unsigned char* chars = chars_.get();
    next_ = limit_ = chars;
    // While no code page is set, one byte is fetched at a time and passed on unchanged. Reading
    // ahead here would put bytes into the block unconverted that SetCodePage should still apply
    // to.
    if (codePage_ == 0) {
        limit_ += std::min<std::size_t>(stream_->Read(chars, 1), 1);
        return;
    }
    for (;;) {
        // The bytes of a character cut by the last block go in front of the new ones: if a read
        // ends after the first byte of a two-byte character, the next block starts with that byte
        // and its partner.
        std::copy_n(carry_.begin(), carryCount_, bytes_.get());
        const std::size_t room = kBlockSize - carryCount_;
        const std::size_t got = std::min(stream_->Read(bytes_.get() + carryCount_, room), room);
        std::size_t count = carryCount_ + got;
        // Cleared before the conversion, because ConvertBlock sets it anew when the block ends in
        // a cut character.
        carryCount_ = 0;
        limit_ = chars + (count > 0 ? ConvertBlock(count) : 0);
        // A short read may bring only the start of a character, which gives
        // nothing yet; only a read that brings no byte ends the input (and
        // drops a character cut off by the end).
        if (limit_ != chars || got == 0)
            return;
    }
}

std::size_t TXmlSource::ConvertBlock(std::size_t count) {
    if (codePage_ == kUtf8CodePage) {
        std::size_t left = count;
        std::size_t units = DecodeUtf8(bytes_.get(), left, units_.get(), kBlockSize);
        // The decoder leaves at most the 3 bytes of a cut character.
        carryCount_ = std::min(left, carry_.size());
        // `left` comes back as the number of bytes not decoded, so the remainder starts at `count
        // - left`.
        std::copy_n(bytes_.get() + (count - left), carryCount_, carry_.begin());
        return rt::WideToAnsiBuffer({units_.get(), units}, reinterpret_cast<char*>(chars_.get()));
    }
    if (!singleByteMap_)
        return 0;
    const std::array<char, 256>& map = *singleByteMap_;
    for (std::size_t i = 0; i < count; ++i)
        chars_[i] = static_cast<unsigned char>(map[bytes_[i]]);
    return count;
}

// Moves over the characters from `next_` to `to` as single steps would, but counts lines and
// columns in one go. The run must not be empty, since its last character becomes `cur_`. For
// "ab\ncd" the line goes up by 1 and the column becomes 5 - 2 - 1 = 2.
void TXmlSource::TakeRun(const unsigned char* to) noexcept {
    const auto count = static_cast<std::int64_t>(std::count(next_, to, '\n'));
    if (count == 0) {
        column_ += to - next_;
    } else {
        line_ += count;
        const unsigned char* lastFeed = to - 1;
        while (*lastFeed != '\n')
            --lastFeed;
        column_ = to - lastFeed - 1;
    }
    cur_ = to[-1];
    next_ = to;
}

template <class Stops>
void TXmlSource::CollectRun(Stops stops) {
    TXmlToken& token = tokens_[top_];
    // `cur_` is added untested: the caller has already decided that it belongs to the token.
    token.Add(static_cast<char>(cur_));
    const unsigned char* p = next_;
    // The run ends at a stop character or at the end of the block, whichever comes first. Callers
    // therefore loop with NextChar, which refills, and a piece may span several blocks.
    while (p != limit_ && !stops(*p))
        ++p;
    if (p != next_) {
        token.Add(reinterpret_cast<const char*>(next_), static_cast<std::size_t>(p - next_));
        TakeRun(p);
    }
}

void TXmlSource::SkipBlanks() {
    // Every character up to 32 counts as a blank. The test of `ended_` is needed because `cur_` is
    // 0 at the end and the loop would not stop.
    while (!ended_ && cur_ <= 32)
        NextChar();
}

// ---- Tokens ---------------------------------------------------------------------

void TXmlSource::BeginToken() {
    // A quoted value may meet a reference whose name is a token too, so each open token has its
    // own level. Levels used before are cleared and reused with their buffers.
    ++top_;
    if (static_cast<std::size_t>(top_) == tokens_.size())
        tokens_.emplace_back();
    else
        tokens_[top_].Clear();
}

// ---- Lexical pieces ----------------------------------------------------------------

bool TXmlSource::CanStartName() const noexcept {
    return !ended_ && kClasses.Is(cur_, kNameStart);
}

std::string_view TXmlSource::ReadName() {
    if (!CanStartName())
        Fail("Name must start with letter or \"_\" at [%d:%d]");
    BeginToken();
    do
        CollectRun([](unsigned char c) { return !kClasses.Is(c, kNamePart); });
    while (NextChar() && kClasses.Is(cur_, kNamePart));
    return EndToken();
}

std::uint32_t TXmlSource::ReadDecimal() {
    if (ended_ || !kClasses.Is(cur_, kDecimal))
        Fail("Number expected at [%d:%d]");
    // Held at the first value beyond Unicode: any longer number names no
    // character either, and the value cannot overflow however many digits
    // (leading zeros included) a reference has.
    std::uint32_t value = 0;
    // From the held value 1114112 the next step gives at most 11141129, far within 32 bits, and is
    // cut back again.
    do
        value = std::min(value * 10 + kClasses.digit[cur_], kBeyondUnicode);
    while (NextChar() && kClasses.Is(cur_, kDecimal));
    return value;
}

std::uint32_t TXmlSource::ReadHex() {
    if (ended_ || !kClasses.Is(cur_, kHex))
        Fail("Hexadecimal number expected at [%d:%d]");
    std::uint32_t value = 0;
    do
        value = std::min((value << 4) | kClasses.digit[cur_], kBeyondUnicode);
    while (NextChar() && kClasses.Is(cur_, kHex));
    return value;
}

// Starts on the "&" and ends behind the ";", so callers must not step on after it.
char TXmlSource::ReadReference() {
    if (!NextChar())
        Fail("\"#\" or XML entity symbol name expected at [%d:%d]");
    if (cur_ == '#') {
        if (!NextChar())
            Fail("Number expected at [%d:%d]");
        std::uint32_t value;
        if (cur_ == 'x') {
            // The result can be ignored, as ReadHex checks for the end itself. Only a small "x" is
            // taken as the hexadecimal mark.
            NextChar();
            value = ReadHex();
        } else {
            value = ReadDecimal();
        }
        ExpectChar(';');
        // 0 to 255 give the byte of that value, whatever the code page:
        // stored files rely on it. Above, the number names a Unicode
        // character; surrogates, numbers beyond Unicode and characters
        // beyond the 16-bit range (which no single-byte code page holds)
        // give "?".
        if (value < 256)
            return static_cast<char>(value);
        if (value > 0xFFFF || (value >= 0xD800 && value <= 0xDFFF))
            return '?';
        return rt::WideCharToAnsi(static_cast<char16_t>(value));
    }
    // The view is used after the name's token has been closed; this works because ExpectChar opens
    // no other token.
    const std::string_view name = ReadName();
    ExpectChar(';');
    if (name == "amp")
        return '&';
    if (name == "quot")
        return '"';
    if (name == "lt")
        return '<';
    if (name == "gt")
        return '>';
    if (name == "apos")
        return '\'';
    Fail("Unknown XML entity symbol name \"%s\" found at [%d:%d]", name);
}

void TXmlSource::ExpectChar(char c) {
    if (ended_ || cur_ != static_cast<unsigned char>(c))
        Fail("Character \"%s\" expected at [%d:%d]", std::string_view(&c, 1));
    NextChar();
}

void TXmlSource::ExpectText(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (ended_ || cur_ != static_cast<unsigned char>(text[i]))
            Fail("Text \"%s\" expected at [%d:%d]", text.substr(i));
        NextChar();
    }
}

std::string_view TXmlSource::ReadQuoted(char quote) {
    const auto q = static_cast<unsigned char>(quote);
    BeginToken();
    // Steps over the opening quote, on which the caller must have stopped; it is not checked here.
    NextChar();
    while (!ended_ && cur_ != q) {
        if (cur_ == '&') {
            // The character goes straight into the token, so a "<" or a quote written as a
            // reference neither fails nor ends the value.
            AddChar(ReadReference());
            continue;
        }
        if (cur_ == '<')
            Fail("Character \"<\" cannot be used in the values of attributes at [%d:%d]");
        CollectRun([q](unsigned char c) { return c == q || c == '&' || c == '<'; });
        NextChar();
    }
    if (ended_)
        Fail("\"%s\" expected at [%d:%d]", std::string_view(&quote, 1));
    NextChar();
    return EndToken();
}

std::string_view TXmlSource::ReadUntil(std::string_view delimiter) {
    // Needs a delimiter that is not empty. Only its last character can complete it, so everything
    // else is copied in whole runs.
    const auto last = static_cast<unsigned char>(delimiter.back());
    BeginToken();
    TXmlToken& token = tokens_[top_];
    for (;;) {
        if (ended_)
            Fail("\"%s\" expected at [%d:%d]", delimiter);
        if (cur_ == last) {
            // Checked at every possible end, so overlapping starts ("--->")
            // end at the first complete occurrence.
            token.Add(static_cast<char>(cur_));
            if (token.View().ends_with(delimiter)) {
                // The delimiter is consumed but not returned: "a--->" read up to "-->" gives "a-".
                token.Shorten(delimiter.size());
                NextChar();
                return EndToken();
            }
        } else {
            CollectRun([last](unsigned char c) { return c == last; });
        }
        NextChar();
    }
}

std::string_view TXmlSource::ReadTextRun() {
    BeginToken();
    // The end of the input ends the run without an error, and the result is empty if "<" comes at
    // once.
    while (!ended_ && cur_ != '<') {
        if (cur_ == '&') {
            AddChar(ReadReference());
            continue;
        }
        CollectRun([](unsigned char c) { return c == '<' || c == '&'; });
        NextChar();
    }
    return EndToken();
}

void TXmlSource::Fail(std::string_view format) const {
    rt::Raise<rt::Exception>(format, {line_, column_});
}

// The values fill the format in order, so the place for `arg` must stand before those for line and
// column.
void TXmlSource::Fail(std::string_view format, std::string_view arg) const {
    rt::Raise<rt::Exception>(format, {arg, line_, column_});
}

} // namespace ruz
