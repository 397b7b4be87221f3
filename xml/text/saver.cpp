// The buffered savers of text XML.
#include "xml/text/saver.h"

#include "runtime/format.h"
#include "runtime/per_code_page.h"
#include "runtime/utf8.h"
#include "ruzAzuruz/exception.h"
#include "xml/text/byte_words.h"
#include "xml/text/markup_chars.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <utility>

namespace ruz {

// What each byte of a single-byte process code page becomes in UTF-8, plain
// and escaped (as text and as an attribute value), as one word: the bytes
// from the lowest up, the length in the top byte. A character is stored as
// the whole word, which writes a few spare bytes that the next character
// overwrites; the last character of a piece, which may have no room for
// them, is stored by its bytes alone.
struct TUtf8Words {
    std::array<std::uint32_t, 256> plain;     // up to three bytes
    std::array<std::uint64_t, 256> escaped;   // up to six: an entity or the character
    std::array<std::uint64_t, 256> attribute; // as escaped, TAB, LF and CR as references
    bool asciiAsIs = true;                    // every ASCII byte is itself in UTF-8

    explicit TUtf8Words(const std::array<std::array<char, 4>, 256>& utf8);
    /// The words of the process code page, made once per code page.
    static const TUtf8Words& Current();
};

TUtf8Words::TUtf8Words(const std::array<std::array<char, 4>, 256>& utf8) {
    for (std::size_t c = 0; c < 256; ++c) {
        const std::string_view utf8Form(utf8[c].data() + 1, static_cast<unsigned char>(utf8[c][0]));
        const std::uint64_t plainWord = FormWord(utf8Form);
        plain[c] = static_cast<std::uint32_t>(plainWord) |
                   (static_cast<std::uint32_t>(utf8Form.size()) << 24);
        escaped[c] = kMarkupEntity[c].empty() ? plainWord : FormWord(kMarkupEntity[c]);
        attribute[c] = kAttributeEntity[c].empty() ? plainWord : FormWord(kAttributeEntity[c]);
        if (c < 0x80 && (utf8Form.size() != 1 || static_cast<unsigned char>(utf8Form[0]) != c))
            asciiAsIs = false;
    }
}

const TUtf8Words& TUtf8Words::Current() {
    return rt::OncePerCodePage<TUtf8Words>(
        [](std::uint16_t codePage) { return TUtf8Words(*rt::Utf8FormsOf(codePage)); });
}

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// One character from its word: the whole word, or (`last`) its bytes alone.
template <class Word>
std::uint8_t* PutWord(std::uint8_t* out, Word word, bool last) noexcept {
    const auto length = static_cast<std::size_t>(word >> (8 * (sizeof word - 1)));
    // The longest form: three bytes of UTF-8, six of an entity.
    constexpr std::size_t kLongest = sizeof word == 4 ? 3 : 6;
    if (last)
        std::memcpy(out, &word, kLongest);
    else
        std::memcpy(out, &word, sizeof word);
    return out + length;
}

// The characters [in, end) of a piece's end, the last by its bytes alone.
template <class Word>
std::uint8_t* PutTail(std::uint8_t* out, const unsigned char* in, const unsigned char* end,
                      const std::array<Word, 256>& table) noexcept {
    if (in == end)
        return out;
    for (; in + 1 != end; ++in)
        out = PutWord(out, table[*in], false);
    return PutWord(out, table[*in], true);
}

// Four to seven bytes [in, end) as two words that overlap, when `clean`
// accepts both: the end of what was written, or null (nothing written).
template <class Clean>
std::uint8_t* CopyCleanTail(const unsigned char* in, const unsigned char* end, std::uint8_t* out,
                            Clean clean) noexcept {
    const auto left = static_cast<std::size_t>(end - in);
    if (left < 4 || left >= 8)
        return nullptr;
    const std::uint32_t head = LoadWord32(in);
    const std::uint32_t tail = LoadWord32(end - 4);
    if (!clean(head) || !clean(tail))
        return nullptr;
    std::memcpy(out, &head, 4);
    std::memcpy(out + left - 4, &tail, 4);
    return out + left;
}

bool IsAsciiWord(std::uint32_t word) noexcept {
    return (word & static_cast<std::uint32_t>(kHighBits)) == 0;
}

// Eight bytes at a time while they are ASCII and `special` finds nothing to
// escape among them; `in` and `out` are left at the word that stops it.
template <class Special>
void CopyCleanWords(const unsigned char*& in, const unsigned char* end, std::uint8_t*& out,
                    Special special) noexcept {
    while (end - in >= 8) {
        const std::uint64_t word = LoadWord(in);
        if ((word & kHighBits) != 0 || special(word))
            return;
        std::memcpy(out, &word, sizeof word);
        in += 8;
        out += 8;
    }
}
} // namespace

TXmlSaver::TXmlSaver(std::size_t bufferSize, std::uint8_t* outside)
    : utf8In_(rt::ProcessCodePageIsUtf8()), words_(utf8In_ ? nullptr : &TUtf8Words::Current()),
      asciiAsIs_(utf8In_ || words_->asciiAsIs), buffer_(outside),
      size_(std::max<std::size_t>(bufferSize, 3)) {
    // Smaller than one character's worst case, no piece would ever fit.
    if (!buffer_) {
        ownBuffer_ = std::make_unique<std::uint8_t[]>(size_);
        buffer_ = ownBuffer_.get();
    }
}

TXmlSaver::~TXmlSaver() = default;

void TXmlSaver::SetOutputCodePage(std::uint16_t codePage) {
    if (codePage != rt::CodePageUtf8 && !rt::SingleByteTable(codePage))
        rt::Raise<rt::EConvertError>("Code page %d is not supported", {codePage});
    codePage_ = codePage;
    utf8Copy_ = utf8In_ && codePage == rt::CodePageUtf8;
    asciiAsIs_ = codePage == rt::CodePageUtf8 && (utf8In_ || words_->asciiAsIs);
    singleByte_ =
        utf8In_ || codePage == rt::CodePageUtf8 ? nullptr : rt::AnsiToCodePageMap(codePage);
    // A character of a single-byte code page that the output lacks is a
    // reference of up to eight bytes ("&#65533;"); from UTF-8 a reference
    // takes at most four bytes per byte of the character, an entity six.
    maxEscaped_ = codePage == rt::CodePageUtf8 || utf8In_ ? 6 : 8;
}

std::size_t TXmlSaver::PieceLength(std::string_view text, std::size_t perByte) const noexcept {
    std::size_t length = std::min(text.size(), FreeSpace() / perByte);
    // A UTF-8 sequence stays whole: the piece ends before its first byte.
    if (utf8In_ && length < text.size()) {
        std::size_t back = length;
        while (back > 0 && length - back < 3 &&
               (static_cast<unsigned char>(text[back]) & 0xC0) == 0x80)
            --back;
        if ((static_cast<unsigned char>(text[back]) & 0xC0) != 0x80)
            length = back;
    }
    return length;
}

void TXmlSaver::PutLongChars(const char* chars, std::size_t count) {
    Flush();
    std::string_view text(chars, count);
    // Each full piece goes into a freshly flushed buffer, so it fits.
    while (!text.empty()) {
        std::size_t piece = PieceLength(text, kMaxCharBytes);
        if (piece == 0)
            piece = std::min<std::size_t>(text.size(), 1); // a buffer too small for a sequence
        Convert(text.data(), piece);
        text.remove_prefix(piece);
        if (!text.empty())
            Flush();
    }
}

void TXmlSaver::PutText(std::string_view text, TXmlTextKind kind) {
    if (kind == TXmlTextKind::Markup) {
        PutChars(text.data(), text.size());
        return;
    }
    while (!text.empty()) {
        std::size_t piece = PieceLength(text, maxEscaped_);
        if (piece == 0 && position_ > 0) {
            Flush();
            piece = PieceLength(text, maxEscaped_);
        }
        if (piece == 0) {
            // A buffer smaller than one escaped character: converted aside,
            // then handed on a byte at a time.
            std::uint8_t aside[64];
            std::size_t length = 1;
            if (utf8In_)
                length = std::max<std::size_t>(
                    rt::Utf8SequenceLength(reinterpret_cast<const unsigned char*>(text.data()),
                                           reinterpret_cast<const unsigned char*>(text.data()) +
                                               text.size()),
                    1);
            PutBytes(aside, ConvertEscapedAt(aside, text.substr(0, length), kind));
            text.remove_prefix(length);
            continue;
        }
        std::uint8_t* const out = buffer_ + position_;
        Commit(ConvertEscapedAt(out, text.substr(0, piece), kind));
        text.remove_prefix(piece);
    }
}

void TXmlSaver::PutBytes(const std::uint8_t* from, const std::uint8_t* to) {
    while (from != to) {
        if (FreeSpace() == 0)
            Flush();
        const std::size_t n = std::min(FreeSpace(), static_cast<std::size_t>(to - from));
        std::memcpy(buffer_ + position_, from, n);
        position_ += n;
        from += n;
    }
}

void TXmlSaver::PutWideText(std::u16string_view units, TXmlTextKind kind) {
    // Rare (only values made as UTF-16 come this way): a few characters at a
    // time through a buffer of their own.
    constexpr std::size_t kUnits = 32;
    std::uint8_t aside[kUnits * 10 + 16];
    while (!units.empty()) {
        std::size_t count = std::min(units.size(), kUnits);
        // A surrogate pair stays whole.
        if (count < units.size() && units[count - 1] >= 0xD800 && units[count - 1] <= 0xDBFF)
            --count;
        std::uint8_t* out = aside;
        for (std::size_t i = 0; i < count; ++i) {
            char32_t code = units[i];
            if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units.size() &&
                units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
                ++i;
            }
            out = PutCharAt(out, code, kind);
        }
        PutBytes(aside, out);
        units.remove_prefix(count);
    }
}

void TXmlSaver::Convert(const char* chars, std::size_t count) noexcept {
    Commit(ConvertAt(buffer_ + position_, std::string_view(chars, count)));
}

std::uint8_t* TXmlSaver::PutCharAt(std::uint8_t* out, char32_t code,
                                   TXmlTextKind kind) const noexcept {
    if (code < 0x80) {
        const std::string_view entity = kind == TXmlTextKind::Markup      ? std::string_view()
                                        : kind == TXmlTextKind::Attribute ? kAttributeEntity[code]
                                                                          : kMarkupEntity[code];
        if (entity.empty()) {
            *out++ = static_cast<std::uint8_t>(code);
        } else {
            std::memcpy(out, entity.data(), entity.size());
            out += entity.size();
        }
        return out;
    }
    const bool character = code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    if (codePage_ == rt::CodePageUtf8) {
        if (!character) {
            *out++ = '?';
            return out;
        }
        char bytes[4];
        const std::size_t length = rt::CharToUtf8(code, bytes);
        std::memcpy(out, bytes, length);
        return out + length;
    }
    const int byte =
        character && code <= 0xFFFF ? rt::ByteOfUnit(codePage_, static_cast<char16_t>(code)) : -1;
    if (byte >= 0) {
        *out++ = static_cast<std::uint8_t>(byte);
        return out;
    }
    // A reference where markup allows one, and only when this library reads
    // it back as the same character: in a single-byte process code page a
    // number below 256 is the byte of that value.
    const bool readsBack =
        character &&
        (utf8In_ || code >= 256 || (*rt::SingleByteTable(rt::ProcessCodePage()))[code] == code);
    if (kind == TXmlTextKind::Markup || !readsBack) {
        *out++ = '?';
        return out;
    }
    char digits[8];
    const auto written =
        std::to_chars(digits, digits + sizeof digits, static_cast<std::uint32_t>(code));
    *out++ = '&';
    *out++ = '#';
    std::memcpy(out, digits, static_cast<std::size_t>(written.ptr - digits));
    out += written.ptr - digits;
    *out++ = ';';
    return out;
}

std::uint8_t* TXmlSaver::ConvertEachAt(std::uint8_t* out, std::string_view text,
                                       TXmlTextKind kind) const noexcept {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = in + text.size();
    if (utf8In_) {
        while (in != end) {
            const rt::Utf8Char c = rt::DecodeUtf8(in, end);
            if (c.length == 0) {
                *out++ = '?';
                ++in;
                continue;
            }
            out = PutCharAt(out, c.code, kind);
            in += c.length;
        }
        return out;
    }
    const std::array<char16_t, 256>& units = *rt::SingleByteTable(rt::ProcessCodePage());
    for (; in != end; ++in)
        out = PutCharAt(out, units[*in], kind);
    return out;
}

namespace {

// ---- UTF-8 into UTF-8 --------------------------------------------------------
//
// Text of a UTF-8 process goes out as it is, except for the bytes to escape
// and the bytes that are not part of a well-formed sequence (a client may
// have stored any bytes; each of them becomes "?"). Sixteen bytes are looked
// at at once, as bit masks (bit i for byte i): what they show decides how
// many of them are copied as they are, without a branch per character, and
// only the character after those takes a step of its own.
//
// The masks check a sequence by its shape alone: each lead wants one or two
// continuation bytes after it, and every continuation byte must be wanted.
// That is the whole rule for the leads C2 to DF, E1 to EC, EE and EF, which
// write the letters of European, Cyrillic, Greek, Hebrew, Arabic and CJK
// text and most signs. The leads whose second byte has a narrower range
// (E0, ED, F0 to F4: Indic and Thai letters, part of Hangul, emoji) and the
// bytes that never start a sequence (C0, C1, F5 to FF) stop the run like a
// byte to escape, and their character is read by the run time's decoder.

struct TUtf8Marks {
    unsigned stops; // bytes to escape, and the leads above
    unsigned high;  // 80 to FF
    unsigned cont;  // continuation bytes, 80 to BF
    unsigned three; // E0 to FF: leads that want two continuation bytes (or stop)
};

// How many of the first `limit` bytes (up to 16, zeros after them) are
// whole well-formed characters that need no escaping; `slow` tells whether
// the character right after them must take a step of its own. It need not
// when the block is clean to its end, nor when all that stopped the run is
// a character going on past the block's end: the next block starts with it.
inline unsigned CleanLength(const TUtf8Marks& marks, unsigned limit, bool& slow) noexcept {
    const unsigned wanted = ((marks.high & ~marks.cont) << 1) | (marks.three << 2);
    // The first continuation byte missing or not wanted (up to 17: what the
    // last leads of a block want lies beyond it), or 18 for none.
    const auto broken = static_cast<unsigned>(std::countr_zero((marks.cont ^ wanted) | (1u << 18)));
    const auto stop = static_cast<unsigned>(std::countr_zero(marks.stops | (1u << limit)));
    if (stop < broken) {
        slow = stop < limit;
        return stop;
    }
    // The characters before the one the break lies in are whole: the clean
    // run ends where that one starts.
    const unsigned starts = ~marks.cont & 0xFFFFu & ((1u << broken) - 1);
    slow = broken < 16;
    return static_cast<unsigned>(std::bit_width(starts | 1u)) - 1;
}

// A short run's bytes in order, zeros after them: the low and the high
// eight of a block.
inline std::pair<std::uint64_t, std::uint64_t> ShortBlockWords(const TShortRun& run) noexcept {
    const std::size_t count = run.count;
    // The shifts drop the bytes the two words share; a shift by 64 would be
    // undefined, so the longest is made of two.
    if (count >= 8)
        return {run.first, (run.last >> (8 * (15 - count))) >> 8};
    if (count >= 4)
        return {run.first | ((run.last >> (8 * (8 - count))) << 32), 0};
    return {run.first & ((std::uint64_t{1} << (8 * count)) - 1), 0};
}

#if defined(__SSE2__)
using TBlock = __m128i;

inline TBlock LoadBlock(const unsigned char* in) noexcept {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
}

inline void StoreBlock(std::uint8_t* out, TBlock block) noexcept {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
}

inline __m128i AllBytes(unsigned char byte) noexcept {
    return _mm_set1_epi8(static_cast<char>(byte));
}

template <TXmlTextKind kind>
inline __m128i SpecialBytes(TBlock block) noexcept {
    if constexpr (kind == TXmlTextKind::Markup)
        return _mm_setzero_si128();
    else
        return SpecialBytes16<kind == TXmlTextKind::Attribute>(block);
}

template <TXmlTextKind kind>
inline TUtf8Marks MarkBlock(TBlock block) noexcept {
    // movemask reads the top bit of each byte; shifted left by one or two
    // (in 16-bit lanes, whose carry lands in a bit it does not read) it
    // reads the bits below, which tell continuation bytes (10xxxxxx) and
    // the leads of three bytes (1110xxxx) from the others.
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(block));
    const auto bit6 = static_cast<unsigned>(_mm_movemask_epi8(_mm_slli_epi16(block, 1)));
    const auto bit5 = static_cast<unsigned>(_mm_movemask_epi8(_mm_slli_epi16(block, 2)));
    // The rare leads, compared as signed bytes (80 to FF are -128 to -1):
    // ED to FF are those above EC that are negative, which the byte's own
    // top bit tells.
    const __m128i rare = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(block, AllBytes(0xE0)),
                     _mm_cmpeq_epi8(_mm_and_si128(block, AllBytes(0xFE)), AllBytes(0xC0))),
        _mm_and_si128(_mm_cmpgt_epi8(block, AllBytes(0xEC)), block));
    return {static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(rare, SpecialBytes<kind>(block)))),
            high, high & ~bit6, high & bit6 & bit5};
}

inline TBlock ShortBlock(const TShortRun& run) noexcept {
    const auto [low, high] = ShortBlockWords(run);
    return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}
#else
// Without SSE2 a block is its bytes, and the masks are made a byte at a time.
using TBlock = std::array<unsigned char, 16>;

inline TBlock LoadBlock(const unsigned char* in) noexcept {
    TBlock block;
    std::memcpy(block.data(), in, block.size());
    return block;
}

inline void StoreBlock(std::uint8_t* out, const TBlock& block) noexcept {
    std::memcpy(out, block.data(), block.size());
}

template <TXmlTextKind kind>
inline TUtf8Marks MarkBlock(const TBlock& block) noexcept {
    TUtf8Marks marks{};
    for (unsigned i = 0; i < block.size(); ++i) {
        const unsigned char c = block[i];
        const unsigned bit = 1u << i;
        bool special = false;
        if constexpr (kind == TXmlTextKind::Text)
            special = !kMarkupEntity[c].empty();
        if constexpr (kind == TXmlTextKind::Attribute)
            special = !kAttributeEntity[c].empty();
        if (special || c == 0xE0 || c == 0xC0 || c == 0xC1 || c >= 0xED)
            marks.stops |= bit;
        if (c >= 0x80)
            marks.high |= bit;
        if (c >= 0x80 && c < 0xC0)
            marks.cont |= bit;
        if (c >= 0xE0)
            marks.three |= bit;
    }
    return marks;
}

inline TBlock ShortBlock(const TShortRun& run) noexcept {
    const auto [low, high] = ShortBlockWords(run);
    TBlock block;
    std::memcpy(block.data(), &low, 8);
    std::memcpy(block.data() + 8, &high, 8);
    return block;
}
#endif

// Whether a short run is ASCII with nothing to escape as `kind`.
template <TXmlTextKind kind>
inline bool IsPlainRun(const TShortRun& run) noexcept {
    if constexpr (kind == TXmlTextKind::Markup)
        return IsAsciiRun(run);
    else
        return IsPlainRun<kind == TXmlTextKind::Attribute>(run);
}

// The character at `in`, on its own: escaped, copied when well-formed, or
// "?" for its first byte.
template <TXmlTextKind kind>
inline void PutUtf8Char(const unsigned char*& in, const unsigned char* end,
                        std::uint8_t*& out) noexcept {
    static constexpr std::array<std::uint64_t, 128> kWords =
        AsciiEscapeWords(kind == TXmlTextKind::Attribute ? kAttributeEntity : kMarkupEntity);
    const unsigned char c = *in;
    if (c < 0x80) {
        if constexpr (kind == TXmlTextKind::Markup) {
            *out++ = c;
        } else {
            // An entity takes at most six bytes, the room of one byte.
            const std::uint64_t word = kWords[c];
            std::memcpy(out, &word, 6);
            out += word >> 56;
        }
        ++in;
        return;
    }
    const std::size_t length = rt::DecodeUtf8(in, end).length;
    if (length == 0) {
        *out++ = '?';
        ++in;
        return;
    }
    // Two to four bytes have room for six at least.
    if (end - in >= 4) {
        std::memcpy(out, in, 4);
    } else {
        for (std::size_t i = 0; i < length; ++i)
            out[i] = in[i];
    }
    out += length;
    in += length;
}

// [in, end) into `out`, which has room for the worst case of each byte.
// Each block is stored whole before its masks say how much of it counts:
// the store does not wait for them, and what does not count is written over.
// Not inlined: its callers also convert from single-byte code pages, which
// should not load its constants on every call.
template <TXmlTextKind kind>
[[gnu::noinline]] std::uint8_t* CopyUtf8Blocks(std::uint8_t* out, const unsigned char* in,
                                               const unsigned char* end) noexcept {
    while (in != end) {
        const auto left = static_cast<std::size_t>(end - in);
        bool slow;
        unsigned clean;
        if (left >= 16) {
            const TBlock block = LoadBlock(in);
            StoreBlock(out, block);
            clean = CleanLength(MarkBlock<kind>(block), 16, slow);
        } else {
            clean = CleanLength(MarkBlock<kind>(ShortBlock(CopyShortRun(in, left, out))),
                                static_cast<unsigned>(left), slow);
        }
        in += clean;
        out += clean;
        if (slow)
            PutUtf8Char<kind>(in, end, out);
    }
    return out;
}

} // namespace

std::uint8_t* TXmlSaver::ConvertMarkupAt(std::uint8_t* out, std::string_view text) const noexcept {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = in + text.size();
    // ConvertAt has tried its shortcut.
    if (utf8Copy_)
        return CopyUtf8Blocks<TXmlTextKind::Markup>(out, in, end);
    if (utf8In_)
        return ConvertEachAt(out, text, TXmlTextKind::Markup);
    if (singleByte_) {
        const std::array<char, 256>& map = *singleByte_;
        for (; in != end; ++in)
            *out++ = static_cast<std::uint8_t>(map[*in]);
        return out;
    }
    // Any byte takes its UTF-8 form from the table. There is room for three
    // bytes per character: a word of four fits while another character is
    // left to come.
    const std::array<std::uint32_t, 256>& table = words_->plain;
    // Markup is mostly ASCII, which UTF-8 keeps as it is: runs of it go as
    // whole words. With eight characters left there is room for 24 bytes.
    while (end - in >= 8) {
        const std::size_t ascii = CopyLeadingAscii(in, end, out);
        in += ascii;
        out += ascii;
        if (end - in < 8)
            break;
        out = PutWord(out, table[*in++], false); // the byte that stopped the copy
    }
    // The tail of a piece (most pieces are short) at once when it is ASCII.
    if (std::uint8_t* const done = CopyCleanTail(in, end, out, IsAsciiWord))
        return done;
    return PutTail(out, in, end, table);
}

std::uint8_t* TXmlSaver::ConvertTextAt(std::uint8_t* out, std::string_view text,
                                       TXmlTextKind kind) const noexcept {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = in + text.size();
    const bool attribute = kind == TXmlTextKind::Attribute;
    if (utf8Copy_) {
        return attribute ? CopyUtf8Blocks<TXmlTextKind::Attribute>(out, in, end)
                         : CopyUtf8Blocks<TXmlTextKind::Text>(out, in, end);
    }
    if (utf8In_ || singleByte_)
        return ConvertEachAt(out, text, kind);
    const std::array<std::uint64_t, 256>& table = attribute ? words_->attribute : words_->escaped;
    auto special = [attribute](std::uint64_t word) {
        return attribute ? HasAttributeSpecialByte(word) : HasSpecialByte(word);
    };
    for (;;) {
        // Eight bytes that are ASCII and none of the four go as one word;
        // the byte that stops it is converted or escaped alone. With eight
        // characters left there is room for 48 bytes.
        CopyCleanWords(in, end, out, special);
        if (in == end)
            return out;
        // Four to seven clean bytes at the end at once.
        if (std::uint8_t* const done = CopyCleanTail(in, end, out, [&special](std::uint32_t word) {
                return IsAsciiWord(word) && !special(word);
            }))
            return done;
        // The next eight characters, or the rest, one at a time: there is
        // room for six bytes per character, so a word of eight fits while
        // another character is left to come.
        if (end - in > 8) {
            for (const unsigned char* const stop = in + 8; in != stop; ++in)
                out = PutWord(out, table[*in], false);
            continue;
        }
        return PutTail(out, in, end, table);
    }
}

TXmlStmSaver::~TXmlStmSaver() {
    try {
        Flush();
    } catch (...) {
        // The error that ended the save is already on its way; a second one
        // from the same stream would only hide it.
    }
}

void TXmlStmSaver::Flush() {
    const std::string_view used = UsedBytes();
    if (used.empty())
        return;
    // Emptied before the write: after a failed write the same bytes must not
    // be written a second time when the saver goes.
    ResetBuffer();
    stream_.WriteBuffer(used.data(), used.size());
}

TXmlMemSaver::TXmlMemSaver(rt::TMemoryStream& stream, std::size_t bufferSize)
    : TXmlSaver(bufferSize, stream.AppendRoom(std::max<std::size_t>(bufferSize, 3))),
      stream_(stream) {}

TXmlMemSaver::~TXmlMemSaver() {
    Keep();
}

void TXmlMemSaver::Keep() noexcept {
    stream_.Append(WritePosition());
    ResetBuffer();
}

void TXmlMemSaver::Flush() {
    Keep();
    MoveBuffer(stream_.AppendRoom(BufferSize()));
}

} // namespace ruz
