// The buffered savers of text XML.
#include "xml/text/saver.h"

#include "runtime/format.h"
#include "ruzAzuruz/exception.h"
#include "xml/text/byte_words.h"
#include "xml/text/markup_chars.h"

#include <algorithm>
#include <cstring>

namespace ruz {

// What each byte of the process code page becomes in UTF-8, plain and
// escaped, as one word: the bytes from the lowest up, the length in the top
// byte. A character is stored as the whole word, which writes a few spare
// bytes that the next character overwrites; the last character of a piece,
// which may have no room for them, is stored by its bytes alone.
struct TUtf8Words {
    std::array<std::uint32_t, 256> plain;   // up to three bytes
    std::array<std::uint64_t, 256> escaped; // up to six: an entity or the character

    static const TUtf8Words& Get();
};

const TUtf8Words& TUtf8Words::Get() {
    static const TUtf8Words words = [] {
        TUtf8Words made{};
        const std::array<std::array<char, 4>, 256>& utf8 = rt::AnsiUtf8Table();
        for (std::size_t c = 0; c < 256; ++c) {
            const std::string_view utf8Form(utf8[c].data() + 1,
                                            static_cast<unsigned char>(utf8[c][0]));
            const std::string_view entity = kMarkupEntity[c];
            const std::string_view escapedForm = entity.empty() ? utf8Form : entity;
            std::uint32_t word = static_cast<std::uint32_t>(utf8Form.size()) << 24;
            for (std::size_t i = 0; i < utf8Form.size(); ++i)
                word |= std::uint32_t{static_cast<unsigned char>(utf8Form[i])} << (8 * i);
            made.plain[c] = word;
            std::uint64_t wide = std::uint64_t{escapedForm.size()} << 56;
            for (std::size_t i = 0; i < escapedForm.size(); ++i)
                wide |= std::uint64_t{static_cast<unsigned char>(escapedForm[i])} << (8 * i);
            made.escaped[c] = wide;
        }
        return made;
    }();
    return words;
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
} // namespace

TXmlSaver::TXmlSaver(std::size_t bufferSize, std::uint8_t* outside)
    : words_(&TUtf8Words::Get()), buffer_(outside), size_(std::max<std::size_t>(bufferSize, 3)),
      free_(size_) {
    // Smaller than one character's worst case, no piece would ever fit.
    if (!buffer_) {
        ownBuffer_ = std::make_unique<std::uint8_t[]>(size_);
        buffer_ = ownBuffer_.get();
    }
}

TXmlSaver::~TXmlSaver() = default;

void TXmlSaver::SetOutputCodePage(std::uint16_t codePage) {
    if (codePage == rt::CodePageUtf8) {
        singleByte_ = nullptr;
    } else {
        singleByte_ = rt::AnsiToCodePageMap(codePage);
        if (!singleByte_)
            rt::Raise<rt::EConvertError>("Code page %d is not supported", {codePage});
    }
    codePage_ = codePage;
}

void TXmlSaver::PutLongChars(const char* chars, std::size_t count) {
    Flush();
    const std::size_t piece = size_ / 3;
    // Each full piece goes into a freshly flushed buffer, so it fits.
    while (count > piece) {
        Convert(chars, piece);
        Flush();
        chars += piece;
        count -= piece;
    }
    if (count > 0)
        Convert(chars, count);
}

void TXmlSaver::Convert(const char* chars, std::size_t count) noexcept {
    std::uint8_t* const start = buffer_ + position_;
    const auto produced =
        static_cast<std::size_t>(ConvertAt(start, std::string_view(chars, count)) - start);
    position_ += produced;
    free_ -= produced;
}

std::uint8_t* TXmlSaver::ConvertAt(std::uint8_t* out, std::string_view text) const noexcept {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = in + text.size();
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

std::uint8_t* TXmlSaver::ConvertEscapedAt(std::uint8_t* out, std::string_view text) const noexcept {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = in + text.size();
    if (singleByte_) {
        const std::array<char, 256>& map = *singleByte_;
        for (; in != end; ++in) {
            const std::string_view entity = kMarkupEntity[*in];
            if (entity.empty()) {
                *out++ = static_cast<std::uint8_t>(map[*in]);
                continue;
            }
            for (const char c : entity)
                *out++ = static_cast<std::uint8_t>(map[static_cast<unsigned char>(c)]);
        }
        return out;
    }
    const std::array<std::uint64_t, 256>& table = words_->escaped;
    for (;;) {
        // Eight bytes that are ASCII and none of the four go as one word;
        // the byte that stops it is converted or escaped alone. With eight
        // characters left there is room for 48 bytes.
        while (end - in >= 8) {
            const std::uint64_t word = LoadWord(in);
            if ((word & kHighBits) != 0 || HasSpecialByte(word))
                break;
            std::memcpy(out, &word, sizeof word);
            in += 8;
            out += 8;
        }
        if (in == end)
            return out;
        // Four to seven clean bytes at the end at once.
        if (std::uint8_t* const done = CopyShortRun(in, end, out, [](std::uint32_t word) {
                return IsAsciiWord(word) && !HasSpecialByte(word);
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
