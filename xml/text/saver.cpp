// The buffered savers of text XML.
#include "xml/text/saver.h"

#include "runtime/format.h"
#include "runtime/per_code_page.h"
#include "runtime/utf8.h"
#include "ruzAzuruz/exception.h"
#include "xml/text/byte_words.h"
#include "xml/text/markup_chars.h"

#include <algorithm>
#include <charconv>
#include <cstring>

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

    explicit TUtf8Words(const std::array<std::array<char, 4>, 256>& utf8);
    /// The words of the process code page, made once per code page.
    static const TUtf8Words& Current();
};

TUtf8Words::TUtf8Words(const std::array<std::array<char, 4>, 256>& utf8) {
    auto wordOf = [](std::string_view form) {
        std::uint64_t word = std::uint64_t{form.size()} << 56;
        for (std::size_t i = 0; i < form.size(); ++i)
            word |= std::uint64_t{static_cast<unsigned char>(form[i])} << (8 * i);
        return word;
    };
    for (std::size_t c = 0; c < 256; ++c) {
        const std::string_view utf8Form(utf8[c].data() + 1, static_cast<unsigned char>(utf8[c][0]));
        const std::uint64_t plainWord = wordOf(utf8Form);
        plain[c] = static_cast<std::uint32_t>(plainWord) |
                   (static_cast<std::uint32_t>(utf8Form.size()) << 24);
        escaped[c] = kMarkupEntity[c].empty() ? plainWord : wordOf(kMarkupEntity[c]);
        attribute[c] = kAttributeEntity[c].empty() ? plainWord : wordOf(kAttributeEntity[c]);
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
std::uint8_t* CopyShortRun(const unsigned char* in, const unsigned char* end, std::uint8_t* out,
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
      buffer_(outside), size_(std::max<std::size_t>(bufferSize, 3)), free_(size_) {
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
    singleByte_ =
        utf8In_ || codePage == rt::CodePageUtf8 ? nullptr : rt::AnsiToCodePageMap(codePage);
    // A character of a single-byte code page that the output lacks is a
    // reference of up to eight bytes ("&#65533;"); from UTF-8 a reference
    // takes at most four bytes per byte of the character, an entity six.
    maxEscaped_ = codePage == rt::CodePageUtf8 || utf8In_ ? 6 : 8;
}

std::size_t TXmlSaver::PieceLength(std::string_view text, std::size_t perByte) const noexcept {
    std::size_t length = std::min(text.size(), free_ / perByte);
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
        if (free_ == 0)
            Flush();
        const std::size_t n = std::min(free_, static_cast<std::size_t>(to - from));
        std::memcpy(buffer_ + position_, from, n);
        position_ += n;
        free_ -= n;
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
    std::uint8_t* const start = buffer_ + position_;
    const auto produced =
        static_cast<std::size_t>(ConvertAt(start, std::string_view(chars, count)) - start);
    position_ += produced;
    free_ -= produced;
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

// UTF-8 copied as it is, each byte that is not part of a well-formed
// sequence as "?"; `escape` is null (markup) or the entities of the kind,
// `special` whether a word of ASCII holds a byte to escape. Runs of ASCII go
// as words, as from a single-byte code page; a piece's last four to seven
// bytes at once when they are clean. No character grows: there is room for
// the escaped worst case of every byte.
// Each ASCII character as text and as an attribute value: itself or its
// entity, as one word (bytes from the lowest up, the length in the top byte).
// The length of the well-formed UTF-8 sequence at `in` (its first byte
// beyond ASCII), or 0: the two- and three-byte forms of the letters and
// signs of most texts in line, the rest by the run time's decoder.
inline std::size_t SequenceLength(const unsigned char* in, const unsigned char* end) noexcept {
    const unsigned char c = *in;
    const auto left = end - in;
    if (c >= 0xC2 && c <= 0xDF)
        return left >= 2 && (in[1] & 0xC0) == 0x80 ? 2 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
        return left >= 3 && (in[1] & 0xC0) == 0x80 && (in[2] & 0xC0) == 0x80 ? 3 : 0;
    return rt::DecodeUtf8(in, end).length;
}

template <class Special>
std::uint8_t* CopyUtf8At(std::uint8_t* out, const unsigned char* in, const unsigned char* end,
                         const std::array<std::string_view, 256>* escape,
                         Special special) noexcept {
    for (;;) {
        CopyCleanWords(in, end, out, special);
        if (in == end)
            return out;
        if (end - in < 8) {
            if (std::uint8_t* const done =
                    CopyShortRun(in, end, out, [&special](std::uint32_t word) {
                        return IsAsciiWord(word) && !special(word);
                    }))
                return done;
        }
        // The next eight bytes, or the rest, a character at a time: where one
        // word held a character to escape or beyond ASCII, the next ones
        // often do too.
        for (const unsigned char* const stop = end - in > 8 ? in + 8 : end; in < stop;) {
            const unsigned char c = *in;
            if (c < 0x80) {
                const std::string_view entity = escape ? (*escape)[c] : std::string_view();
                if (entity.empty()) {
                    *out++ = c;
                } else {
                    std::memcpy(out, entity.data(), entity.size());
                    out += entity.size();
                }
                ++in;
                continue;
            }
            const std::size_t length = SequenceLength(in, end);
            if (length == 0) {
                *out++ = '?';
                ++in;
                continue;
            }
            // A character of two to four bytes has room for four: stored as
            // one word where four bytes can be read.
            if (end - in >= 4) {
                std::memcpy(out, in, 4);
            } else {
                for (std::size_t i = 0; i < length; ++i)
                    out[i] = in[i];
            }
            out += length;
            in += length;
        }
    }
}

} // namespace

std::uint8_t* TXmlSaver::ConvertAt(std::uint8_t* out, std::string_view text) const noexcept {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = in + text.size();
    if (utf8In_) {
        if (codePage_ == rt::CodePageUtf8)
            return CopyUtf8At(out, in, end, nullptr, [](std::uint64_t) { return false; });
        return ConvertEachAt(out, text, TXmlTextKind::Markup);
    }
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
    if (std::uint8_t* const done = CopyShortRun(in, end, out, IsAsciiWord))
        return done;
    return PutTail(out, in, end, table);
}

std::uint8_t* TXmlSaver::ConvertEscapedAt(std::uint8_t* out, std::string_view text,
                                          TXmlTextKind kind) const noexcept {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = in + text.size();
    const bool attribute = kind == TXmlTextKind::Attribute;
    if (utf8In_ && codePage_ == rt::CodePageUtf8) {
        if (attribute)
            return CopyUtf8At(out, in, end, &kAttributeEntity,
                              [](std::uint64_t word) { return HasAttributeSpecialByte(word); });
        return CopyUtf8At(out, in, end, &kMarkupEntity,
                          [](std::uint64_t word) { return HasSpecialByte(word); });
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
        if (std::uint8_t* const done = CopyShortRun(in, end, out, [&special](std::uint32_t word) {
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
