// The input of a text XML load: characters, names, text runs and references.
#include "xml/text/source.h"

#include "runtime/codepage.h"
#include "runtime/format.h"
#include "runtime/per_code_page.h"
#include "ruzAzuruz/exception.h"
#include "ruzAzuruz/xml_types.h"
#include "xml/text/byte_words.h"
#include "xml/text/encodings.h"
#include "xml/text/xml_chars.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ruz {
namespace {

inline std::string_view View(const unsigned char* from, const unsigned char* to) noexcept {
    return {reinterpret_cast<const char*>(from), static_cast<std::size_t>(to - from)};
}

// The line feeds in [from, to), many bytes at a time: the position of the
// start of every block is counted as the block is left, over every byte of
// the input, where a byte-wise count would be a pass of its own.
std::int64_t CountFeeds(const unsigned char* from, const unsigned char* to) noexcept {
    std::int64_t feeds = 0;
#if defined(__SSE2__)
    // Each byte lane counts its feeds (as minus one per feed) for at most
    // 255 blocks, then the lanes are summed; four blocks a round.
    const __m128i feed = _mm_set1_epi8('\n');
    auto feedsOf = [&feed](const unsigned char* at) {
        return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), feed);
    };
    while (to - from >= 16) {
        __m128i lanes = _mm_setzero_si128();
        int blocks = 0;
        for (; blocks < 252 && to - from >= 64; blocks += 4, from += 64)
            lanes =
                _mm_sub_epi8(_mm_sub_epi8(lanes, _mm_add_epi8(feedsOf(from), feedsOf(from + 16))),
                             _mm_add_epi8(feedsOf(from + 32), feedsOf(from + 48)));
        for (; blocks < 255 && to - from >= 16; ++blocks, from += 16)
            lanes = _mm_sub_epi8(lanes, feedsOf(from));
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        feeds += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    }
#endif
    for (; to - from >= 8; from += 8)
        feeds += static_cast<std::int64_t>(MarkedBytes(BytesEqualTo(LoadWord(from), '\n')));
    for (; from != to; ++from)
        feeds += *from == '\n';
    return feeds;
}

// One past the last Unicode character.
constexpr std::uint32_t kBeyondUnicode = 0x110000;

// The character of the reference at `p` (its "&") when it is one of the five
// entities or a number of a few digits and ends before `stop`; `p` then
// moves past its ";" and `value` holds the entity's character or the number.
// False for anything else, which the general reader takes (and reports when
// it is wrong).
bool ResolveCommonReference(const TXmlCharClasses& classes, const unsigned char*& p,
                            const unsigned char* stop, std::uint32_t& value,
                            bool& numeric) noexcept {
    const auto left = static_cast<std::size_t>(stop - p);
    auto is = [p, left](std::string_view form) {
        return left > form.size() && std::memcmp(p + 1, form.data(), form.size()) == 0;
    };
    if (left > 1 && p[1] == '#') {
        const bool hex = left > 2 && p[2] == 'x';
        const std::uint8_t digitClass = hex ? TXmlCharClasses::kHex : TXmlCharClasses::kDecimal;
        const unsigned char* q = p + (hex ? 3 : 2);
        const unsigned char* const first = q;
        value = 0;
        // Six digits cannot overflow the value in either base.
        while (q != stop && q - first < 6 && classes.Is(*q, digitClass))
            value = value * (hex ? 16 : 10) + classes.digit[*q++];
        if (q == first || q == stop || *q != ';')
            return false;
        value = std::min(value, kBeyondUnicode);
        numeric = true;
        p = q + 1;
        return true;
    }
    // The five entities, told apart by their first letter.
    const auto entity = [&](std::string_view form, char c) {
        if (!is(form))
            return false;
        value = static_cast<unsigned char>(c);
        numeric = false;
        p += 1 + form.size();
        return true;
    };
    switch (left > 1 ? p[1] : 0) {
    case 'a':
        return entity("amp;", '&') || entity("apos;", '\'');
    case 'l':
        return entity("lt;", '<');
    case 'g':
        return entity("gt;", '>');
    case 'q':
        return entity("quot;", '"');
    default:
        return false;
    }
}

// The length of the start of a sequence that `count` bytes at `p` do not
// complete but the next block may, or 0 when they are not such a start.
std::size_t CutSequenceLength(const std::uint8_t* p, std::size_t count) noexcept {
    const std::uint8_t lead = p[0];
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length <= count || lead > 0xF4)
        return 0;
    for (std::size_t i = 1; i < count; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    return count;
}

// The continuation bytes of UTF-8 (10xxxxxx) in [from, to).
std::int64_t CountContinuationBytes(const unsigned char* from, const unsigned char* to) noexcept {
    std::int64_t count = 0;
    for (; from != to; ++from)
        count += (*from & 0xC0) == 0x80;
    return count;
}

} // namespace

TXmlCharClasses::TXmlCharClasses() {
    std::array<bool, 256> alpha;
    std::array<bool, 256> alphaNumeric;
    rt::LetterClasses(alpha, alphaNumeric);
    for (std::size_t c = 0; c < 256; ++c) {
        if (alpha[c])
            flags[c] |= kNameStart | kNamePart;
        else if (alphaNumeric[c])
            flags[c] |= kNamePart;
    }
    flags['_'] |= kNameStart | kNamePart;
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

const TXmlCharClasses& TXmlCharClasses::Current() {
    return rt::OncePerCodePage<TXmlCharClasses>([](std::uint16_t) { return TXmlCharClasses(); });
}

// ---- TXmlToken -----------------------------------------------------------------

TXmlToken::TXmlToken() = default;

void TXmlToken::Add(const char* chars, std::size_t count) {
    if (count == 0)
        return;
    if (capacity_ - length_ < count)
        Grow(length_ + count);
    std::memcpy(data_.get() + length_, chars, count);
    length_ += count;
}

void TXmlToken::Grow(std::size_t needed) {
    std::size_t capacity = std::max({needed, capacity_ * 2, kInitialCapacity});
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (length_ != 0)
        std::memcpy(data.get(), data_.get(), length_);
    data_ = std::move(data);
    capacity_ = capacity;
}

// ---- Reading characters -----------------------------------------------------------

TXmlSource::TXmlSource(std::string_view bytes, bool strict)
    : original_(reinterpret_cast<const unsigned char*>(bytes.data())), input_(original_),
      inputEnd_(input_ + bytes.size()), classes_(&TXmlCharClasses::Current()),
      utf8Chars_(rt::ProcessCodePageIsUtf8()), strict_(strict), rawBase_(original_) {
    // Raw: the input is the buffer, taken all at once.
    block_ = next_ = input_;
    limit_ = input_ = inputEnd_;
    if (utf8Chars_) {
        // The characters are the input's own once it is known to be UTF-8.
        const std::size_t bad = rt::FindIllFormedUtf8(bytes);
        if (bad != bytes.size()) {
            if (strict_) {
                limit_ = block_ + bad;
                malformedNext_ = true;
            } else {
                clean_ = std::make_unique_for_overwrite<unsigned char[]>(bytes.size());
                std::memcpy(clean_.get(), original_, bytes.size());
                CopyUtf8Block(clean_.get() + bad, bytes.size() - bad, true, clean_.get() + bad);
                rawBase_ = block_ = next_ = clean_.get();
                limit_ = rawBase_ + bytes.size();
            }
        }
    }
    NextChar();
}

TXmlSource::~TXmlSource() = default;

void TXmlSource::SetCodePage(std::uint16_t codePage) {
    if (direct_) {
        // UTF-8 input of a UTF-8 process is read where it lies, as it was.
        if (codePage == kUtf8CodePage && utf8Chars_) {
            codePage_ = codePage;
            return;
        }
        // Conversion starts behind the current character: what is left of
        // the input goes back to be read in blocks. With UTF-8 characters an
        // input byte beyond ASCII there is no character of its own (the
        // start of a sequence the conversion would cut, or a byte the check
        // read as "?"): it goes back too, and comes again as the first
        // character converted.
        const bool again = utf8Chars_ && !ended_ && original_[next_ - 1 - rawBase_] >= 0x80;
        const unsigned char* const from = again ? next_ - 1 : next_;
        MoveBlockStart(from);
        input_ = original_ + (from - rawBase_);
        next_ = limit_ = from;
        direct_ = false;
        malformedNext_ = false;
        // A character of a single-byte code page takes up to three bytes
        // of UTF-8.
        chars_ = std::make_unique_for_overwrite<unsigned char[]>(kBlockSize * (utf8Chars_ ? 3 : 1));
        if (again) {
            SetConversion(codePage);
            NextCharAfterRefill();
            return;
        }
    }
    SetConversion(codePage);
}

void TXmlSource::SetConversion(std::uint16_t codePage) {
    codePage_ = codePage;
    singleByteMap_ = nullptr;
    utf8Forms_ = nullptr;
    if (codePage != kUtf8CodePage) {
        if (utf8Chars_)
            utf8Forms_ = rt::Utf8FormsOf(codePage);
        else
            singleByteMap_ = rt::CodePageToAnsiMap(codePage);
    }
}

bool TXmlSource::NextCharAfterRefill() {
    if (!ended_) {
        Refill();
        if (next_ != limit_) {
            cur_ = *next_++;
            return true;
        }
        ended_ = true;
    }
    cur_ = 0;
    return false;
}

void TXmlSource::Refill() {
    if (malformedNext_)
        FailMalformed();
    if (direct_)
        return; // the input is buffered whole, positions count from its start
    MoveBlockStart(limit_);
    unsigned char* chars = chars_.get();
    block_ = next_ = limit_ = chars;
    for (;;) {
        const std::size_t got =
            std::min(kBlockSize - carryCount_, static_cast<std::size_t>(inputEnd_ - input_));
        const std::uint8_t* block = input_;
        const std::size_t count = carryCount_ + got;
        if (carryCount_ > 0) {
            if (!bytes_)
                bytes_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockSize);
            std::copy_n(carry_.begin(), carryCount_, bytes_.get());
            std::copy_n(input_, got, bytes_.get() + carryCount_);
            block = bytes_.get();
        }
        input_ += got;
        carryCount_ = 0;
        limit_ = chars + (count > 0 ? ConvertBlock(block, count, input_ == inputEnd_) : 0);
        // A block may bring only the start of a character, which gives
        // nothing yet; only a block that brings no byte ends the input (and
        // drops a character cut off by the end).
        if (malformedNext_ && limit_ == chars)
            FailMalformed();
        if (limit_ != chars || got == 0 || malformedNext_)
            return;
    }
}

std::size_t TXmlSource::ConvertBlock(const std::uint8_t* block, std::size_t count, bool last) {
    if (codePage_ == kUtf8CodePage)
        return utf8Chars_ ? CopyUtf8Block(block, count, last, chars_.get())
                          : DecodeUtf8Block(block, count, last);
    unsigned char* const chars = chars_.get();
    if (utf8Forms_) {
        const std::array<std::array<char, 4>, 256>& forms = *utf8Forms_;
        unsigned char* out = chars;
        for (std::size_t i = 0; i < count; ++i) {
            const std::array<char, 4>& form = forms[block[i]];
            std::memcpy(out, form.data() + 1, 3);
            out += form[0];
        }
        return static_cast<std::size_t>(out - chars);
    }
    if (!singleByteMap_)
        return 0;
    const std::array<char, 256>& map = *singleByteMap_;
    for (std::size_t i = 0; i < count; ++i)
        chars[i] = static_cast<unsigned char>(map[block[i]]);
    return count;
}

// UTF-8 into the buffer as it is, each malformed byte as "?" (in strict mode
// the block ends before the first); the start of a sequence at the end of a
// block that is not the last is carried.
std::size_t TXmlSource::CopyUtf8Block(const std::uint8_t* block, std::size_t count, bool last,
                                      unsigned char* out) {
    if (out != block)
        std::memcpy(out, block, count);
    const std::string_view text(reinterpret_cast<const char*>(block), count);
    for (std::size_t at = rt::FindIllFormedUtf8(text); at < count;) {
        const std::size_t length = rt::Utf8SequenceLength(block + at, block + count);
        if (length != 0) {
            at += length;
            continue;
        }
        if (!last) {
            if (const std::size_t cut = CutSequenceLength(block + at, count - at)) {
                carryCount_ = cut;
                std::copy_n(block + at, cut, carry_.begin());
                return at;
            }
        }
        if (strict_) {
            malformedNext_ = true;
            return at;
        }
        out[at++] = '?';
    }
    return count;
}

std::size_t TXmlSource::DecodeUtf8Block(const std::uint8_t* block, std::size_t count, bool last) {
    if (strict_) {
        // Only what is well-formed is decoded; the load ends where it stops.
        const std::size_t good =
            rt::FindIllFormedUtf8(std::string_view(reinterpret_cast<const char*>(block), count));
        if (good != count && (last || CutSequenceLength(block + good, count - good) == 0)) {
            malformedNext_ = true;
            std::size_t left = good;
            return DecodeUtf8ToAnsi(block, left, reinterpret_cast<char*>(chars_.get()));
        }
    }
    std::size_t left = count;
    const std::size_t written =
        DecodeUtf8ToAnsi(block, left, reinterpret_cast<char*>(chars_.get()));
    // The decoder leaves at most the 3 bytes of a cut character.
    carryCount_ = std::min(left, carry_.size());
    std::copy_n(block + (count - left), carryCount_, carry_.begin());
    return written;
}

std::int64_t TXmlSource::Columns(const unsigned char* from,
                                 const unsigned char* to) const noexcept {
    return (to - from) - (utf8Chars_ ? CountContinuationBytes(from, to) : 0);
}

void TXmlSource::FailMalformed() const {
    // The byte stands right after the last character read.
    const Position at = PositionBefore(limit_);
    const std::int64_t line = at.line;
    const std::int64_t column = at.column + 1;
    throw EXmlParseError(rt::Format("Malformed UTF-8 at [%d:%d]", {line, column}), line, column);
}

TXmlSource::Position TXmlSource::PositionBefore(const unsigned char* to) const noexcept {
    const std::int64_t feeds = CountFeeds(block_, to);
    if (feeds == 0)
        return {blockStart_.line, blockStart_.column + Columns(block_, to)};
    const unsigned char* lastFeed = to - 1;
    while (*lastFeed != '\n')
        --lastFeed;
    return {blockStart_.line + feeds, Columns(lastFeed + 1, to)};
}

void TXmlSource::MoveBlockStart(const unsigned char* to) noexcept {
    blockStart_ = PositionBefore(to);
    block_ = to;
}

std::int64_t TXmlSource::Line() const noexcept {
    return PositionBefore(next_).line;
}

std::int64_t TXmlSource::Column() const noexcept {
    return PositionBefore(next_).column;
}

void TXmlSource::TakeRun(const unsigned char* to) noexcept {
    cur_ = to[-1];
    next_ = to;
}

template <class FindStop>
void TXmlSource::CollectRun(FindStop findStop) {
    TXmlToken& token = tokens_[top_];
    token.Add(static_cast<char>(cur_));
    const unsigned char* const p = findStop(next_, limit_);
    if (p != next_) {
        token.Add(reinterpret_cast<const char*>(next_), static_cast<std::size_t>(p - next_));
        TakeRun(p);
    }
}

// ---- Tokens ---------------------------------------------------------------------

void TXmlSource::BeginToken() {
    ++top_;
    if (static_cast<std::size_t>(top_) == tokens_.size())
        tokens_.emplace_back();
    else
        tokens_[top_].Clear();
}

// ---- Lexical pieces ----------------------------------------------------------------

std::string_view TXmlSource::ReadNameSlowly() {
    if (!CanStartName())
        Fail("Name must start with letter or \"_\" at [%d:%d]");
    // A name the buffer's end cuts: collected in a token across refills.
    BeginToken();
    do
        CollectRun([this](const unsigned char* from, const unsigned char* to) {
            return SkipNameChars(*classes_, from, to);
        });
    while (NextChar() && classes_->Is(cur_, TXmlCharClasses::kNamePart));
    return EndToken();
}

std::uint32_t TXmlSource::ReadDecimal() {
    if (ended_ || !classes_->Is(cur_, TXmlCharClasses::kDecimal))
        Fail("Number expected at [%d:%d]");
    // Held at the first value beyond Unicode: any longer number names no
    // character either, and the value cannot overflow however many digits
    // (leading zeros included) a reference has.
    std::uint32_t value = 0;
    do
        value = std::min(value * 10 + classes_->digit[cur_], kBeyondUnicode);
    while (NextChar() && classes_->Is(cur_, TXmlCharClasses::kDecimal));
    return value;
}

std::uint32_t TXmlSource::ReadHex() {
    if (ended_ || !classes_->Is(cur_, TXmlCharClasses::kHex))
        Fail("Hexadecimal number expected at [%d:%d]");
    std::uint32_t value = 0;
    do
        value = std::min((value << 4) | classes_->digit[cur_], kBeyondUnicode);
    while (NextChar() && classes_->Is(cur_, TXmlCharClasses::kHex));
    return value;
}

std::string_view TXmlSource::CharOfNumber(std::uint32_t value) noexcept {
    // 0 to 255 give the byte of that value in a single-byte code page,
    // whatever the code page: stored files rely on it. Above, the number
    // names a Unicode character; surrogates, numbers beyond Unicode and
    // characters beyond the 16-bit range (which no single-byte code page
    // holds) give "?". With UTF-8 every character is itself.
    if (value < 256 && !utf8Chars_) {
        refChars_[0] = static_cast<char>(value);
        return {refChars_.data(), 1};
    }
    if (utf8Chars_) {
        // As CharToAnsi gives it, without asking for the code page.
        if (value < 0x80 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            refChars_[0] = static_cast<char>(value < 0x80 ? value : '?');
            return {refChars_.data(), 1};
        }
        return {refChars_.data(), rt::CharToUtf8(value, refChars_.data())};
    }
    return {refChars_.data(), rt::CharToAnsi(value, refChars_.data())};
}

std::string_view TXmlSource::ReadReference(bool xmlCharsOnly) {
    if (!NextChar())
        Fail("\"#\" or XML entity symbol name expected at [%d:%d]");
    if (cur_ == '#') {
        if (!NextChar())
            Fail("Number expected at [%d:%d]");
        std::uint32_t value;
        if (cur_ == 'x') {
            NextChar();
            value = ReadHex();
        } else {
            value = ReadDecimal();
        }
        ExpectChar(';');
        if (xmlCharsOnly && !IsXmlChar(value))
            Fail("Reference to character U+%s is not allowed in XML at [%d:%d]",
                 rt::Format("%.4x", {value}));
        return CharOfNumber(value);
    }
    // The name may be a view into the buffer, which the ";" can refill:
    // it is looked at before, and kept only for the message.
    const std::string_view name = ReadName();
    char c = 0;
    if (name == "amp")
        c = '&';
    else if (name == "quot")
        c = '"';
    else if (name == "lt")
        c = '<';
    else if (name == "gt")
        c = '>';
    else if (name == "apos")
        c = '\'';
    if (c != 0) {
        ExpectChar(';');
        refChars_[0] = c;
        return {refChars_.data(), 1};
    }
    const std::string unknown(name);
    ExpectChar(';');
    Fail("Unknown XML entity symbol name \"%s\" found at [%d:%d]", unknown);
}

void TXmlSource::FailExpectedChar(char c) const {
    Fail("Character \"%s\" expected at [%d:%d]", std::string_view(&c, 1));
}

void TXmlSource::ExpectTextSlowly(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (ended_ || cur_ != static_cast<unsigned char>(text[i]))
            Fail("Text \"%s\" expected at [%d:%d]", text.substr(i));
        NextChar();
    }
}

std::string_view TXmlSource::ReadQuotedSlowly(char quote) {
    const auto q = static_cast<unsigned char>(quote);
    BeginToken();
    // As for a text run: a value whose closing quote is buffered, with no
    // "<" before it, in one go.
    if (NextChar()) {
        if (const unsigned char* const stop = FindAnyOf(next_ - 1, limit_, q, '<', q);
            stop != limit_ && *stop == q)
            CollectResolved(stop);
    }
    while (!ended_ && cur_ != q) {
        if (cur_ == '&') {
            AddChars(ReadReference());
            continue;
        }
        if (cur_ == '<')
            Fail("Character \"<\" cannot be used in the values of attributes at [%d:%d]");
        CollectRun([q](const unsigned char* from, const unsigned char* to) {
            return FindAnyOf(from, to, q, '&', '<');
        });
        NextChar();
    }
    if (ended_)
        Fail("\"%s\" expected at [%d:%d]", std::string_view(&quote, 1));
    NextChar();
    return EndToken();
}

std::string_view TXmlSource::ReadUntil(std::string_view delimiter) {
    if (!ended_) {
        // The first occurrence is the one that ends first, so a search finds
        // the same end as the check at every last character below.
        const unsigned char* const start = next_ - 1;
        const std::string_view buffered = View(start, limit_);
        const std::size_t at = buffered.find(delimiter);
        if (at != std::string_view::npos && at + delimiter.size() < buffered.size()) {
            TakeAt(start + at + delimiter.size());
            return buffered.substr(0, at);
        }
    }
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
                token.Shorten(delimiter.size());
                NextChar();
                return EndToken();
            }
        } else {
            CollectRun([last](const unsigned char* from, const unsigned char* to) {
                const void* found = std::memchr(from, last, static_cast<std::size_t>(to - from));
                return found ? static_cast<const unsigned char*>(found) : to;
            });
        }
        NextChar();
    }
}

bool TXmlSource::CollectResolved(const unsigned char* stop) {
    const unsigned char* const at = AddResolved(next_ - 1, stop, tokens_[top_]);
    TakeAt(at);
    return at == stop;
}

bool TXmlSource::AppendResolved(const unsigned char* from, const unsigned char* to,
                                TXmlToken& out) {
    return AddResolved(from, to, out) == to;
}

const unsigned char* TXmlSource::AddResolved(const unsigned char* from, const unsigned char* stop,
                                             TXmlToken& out) {
    for (;;) {
        const unsigned char* amp = FindAnyOf(from, stop, '&', '&', '&');
        out.Add(reinterpret_cast<const char*>(from), static_cast<std::size_t>(amp - from));
        if (amp == stop)
            return stop;
        from = amp;
        std::uint32_t value;
        bool numeric;
        if (!ResolveCommonReference(*classes_, from, stop, value, numeric))
            return amp;
        if (numeric) {
            const std::string_view chars = CharOfNumber(value);
            out.Add(chars.data(), chars.size());
        } else {
            out.Add(static_cast<char>(value));
        }
    }
}

std::string_view TXmlSource::ReadTextRunSlowly() {
    BeginToken();
    // A run whose "<" is buffered, its references of the common forms: in
    // one go. Anything else goes on one piece at a time from where it stops.
    if (const unsigned char* const stop = FindAnyOf(next_ - 1, limit_, '<', '<', '<');
        stop != limit_)
        CollectResolved(stop);
    while (!ended_ && cur_ != '<') {
        if (cur_ == '&') {
            AddChars(ReadReference());
            continue;
        }
        CollectRun([](const unsigned char* from, const unsigned char* to) {
            return FindAnyOf(from, to, '<', '&', '<');
        });
        NextChar();
    }
    return EndToken();
}

void TXmlSource::Fail(std::string_view format) const {
    const Position at = PositionBefore(next_);
    throw EXmlParseError(rt::Format(format, {at.line, at.column}), at.line, at.column);
}

void TXmlSource::Fail(std::string_view format, std::string_view arg) const {
    const Position at = PositionBefore(next_);
    throw EXmlParseError(rt::Format(format, {arg, at.line, at.column}), at.line, at.column);
}

// ---- For strict loads ---------------------------------------------------------------

std::string_view TXmlSource::ReadVerbatimUntil(unsigned char a, unsigned char b, unsigned char c) {
    if (ended_ || cur_ == a || cur_ == b || cur_ == c)
        return {};
    auto findStop = [a, b, c](const unsigned char* from, const unsigned char* to) {
        return FindAnyOf(from, to, a, b, c);
    };
    // The common piece: its stop still buffered.
    if (const unsigned char* const stop = findStop(next_, limit_); stop != limit_)
        return TakeView(stop);
    BeginToken();
    do
        CollectRun(findStop);
    while (NextChar() && cur_ != a && cur_ != b && cur_ != c);
    return EndToken();
}

void TXmlSource::Fail(std::string_view format, std::string_view arg1, std::string_view arg2) const {
    const Position at = PositionBefore(next_);
    throw EXmlParseError(rt::Format(format, {arg1, arg2, at.line, at.column}), at.line, at.column);
}

// The class's one out-of-line member: its type information lives in the
// library, once, for every client that catches it.
EXmlParseError::~EXmlParseError() = default;

} // namespace ruz
