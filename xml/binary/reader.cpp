// The readers of the binary form: raw bytes from a stream or a string, and
// the packed integers, strings and typed values built on them.
#include "xml/binary/io.h"
#include "xml/binary/utf8_to_ansi.h"

#include "runtime/codepage.h"
#include "runtime/format.h"
#include "ruzAzuruz/exception.h"
#include "xml/text/byte_words.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <span>

namespace ruz {

// UTF-16 units and scalar payloads are copied as they lie in memory.
static_assert(std::endian::native == std::endian::little,
              "the binary form stores little-endian payloads as they are");

void RaiseReadError() {
    rt::Raise<rt::Exception>("Error reading data");
}

namespace {

bool IsContinuation(unsigned char byte) noexcept {
    return (byte & 0xC0) == 0x80;
}

// One sequence at `p` (p < end) read the lax way the binary form was always
// read: the lead byte gives the length, continuation bytes must be there,
// and overlong forms and surrogates pass. The code point and the length, or
// a length of 0 when the bytes are not UTF-8 (a stray continuation byte, a
// lead byte without the continuation bytes it announces, or a byte no
// sequence starts with).
std::size_t DecodeLaxSequence(const unsigned char* p, const unsigned char* end,
                              char32_t& code) noexcept {
    const unsigned char b = *p;
    std::size_t length;
    if (b < 0x80) {
        code = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        length = 2;
        code = b & 0x1Fu;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3;
        code = b & 0x0Fu;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4;
        code = b & 0x07u;
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(end - p) < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if (!IsContinuation(p[i]))
            return 0;
        code = (code << 6) | (p[i] & 0x3Fu);
    }
    return length;
}

// The same reading for a UTF-8 process code page: each character written
// again in its shortest form, a surrogate pair of two three-byte forms as
// one character, a lone surrogate as "?". Never longer than the bytes; -1
// when the bytes are not UTF-8.
std::ptrdiff_t Utf8ToUtf8(std::string_view bytes, char* out) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    char* o = out;
    char32_t high = 0; // a high surrogate waiting for its low half
    auto put = [&](char32_t code) {
        if (high != 0) {
            if (code >= 0xDC00 && code <= 0xDFFF) {
                o += rt::CharToUtf8(0x10000 + ((high - 0xD800) << 10) + (code - 0xDC00), o);
                high = 0;
                return;
            }
            *o++ = '?';
            high = 0;
        }
        if (code >= 0xD800 && code <= 0xDBFF)
            high = code;
        else if ((code >= 0xDC00 && code <= 0xDFFF) || code > 0x10FFFF)
            *o++ = '?';
        else
            o += rt::CharToUtf8(code, o);
    };
    while (p != end) {
        char32_t code;
        const std::size_t length = DecodeLaxSequence(p, end, code);
        if (length == 0)
            return -1;
        p += length;
        put(code);
    }
    if (high != 0)
        *o++ = '?';
    return o - out;
}

// Payload bytes of the fixed-size kinds; 0 for the others.
std::size_t ScalarPayloadSize(std::int32_t code) noexcept {
    switch (static_cast<rt::VariantKind>(code)) {
    case rt::VariantKind::Int8:
    case rt::VariantKind::UInt8:
        return 1;
    case rt::VariantKind::Int16:
    case rt::VariantKind::UInt16:
    case rt::VariantKind::Boolean:
        return 2;
    case rt::VariantKind::Int32:
    case rt::VariantKind::UInt32:
    case rt::VariantKind::Float32:
        return 4;
    case rt::VariantKind::Float64:
    case rt::VariantKind::Currency:
    case rt::VariantKind::DateTime:
    case rt::VariantKind::Int64:
        return 8;
    default:
        return 0;
    }
}

} // namespace

// One character per sequence, read as DecodeLaxSequence reads it, and
// runs of ASCII sixteen or eight bytes at a time up to the first byte that
// is not (the output never runs ahead of the input, so the whole block may
// be stored).
std::ptrdiff_t Utf8ToAnsiSlowly(const unsigned char* p, const unsigned char* end, char* out,
                                const std::array<char, 0x10000>& ansi) noexcept {
    std::size_t n = 0;
    while (p != end) {
        const std::size_t ascii = CopyLeadingAscii(p, end, out + n);
        n += ascii;
        p += ascii;
        if (p == end)
            break;
        const unsigned char b = *p;
        if ((b & 0xE0) == 0xC0) {
            // The two-byte form, which the Latin scripts use, at once.
            if (end - p < 2 || !IsContinuation(p[1]))
                return -1;
            out[n++] = ansi[((b & 0x1Fu) << 6) | (p[1] & 0x3Fu)];
            p += 2;
            continue;
        }
        char32_t code;
        const std::size_t length = DecodeLaxSequence(p, end, code);
        if (length == 0)
            return -1;
        p += length;
        // A character beyond the 16-bit range becomes a surrogate pair in
        // UTF-16, which an 8-bit code page shows as one "?".
        out[n++] = code > 0xFFFF ? '?' : ansi[code];
    }
    return static_cast<std::ptrdiff_t>(n);
}

// ---- Shared operations --------------------------------------------------------

void TBinXmlReader::ReadOptions() {
    std::uint8_t bytes[4];
    Read(bytes, 4);
    options_ =
        static_cast<std::int32_t>(std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                  std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24);
}

std::int32_t TBinXmlReader::ReadLongerPackedInt() {
    const std::uint8_t first = ReadByte();
    if (first < 0x80)
        return first;
    if (first != 0xFF)
        return (first & 0x7F) << 8 | ReadByte();
    std::uint8_t bytes[4];
    Read(bytes, 4);
    return static_cast<std::int32_t>(std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                     std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24);
}

std::string_view TBinXmlReader::ReadViewSlowly(std::size_t count, std::string& scratch) {
    scratch.resize(count);
    ReadBuf(scratch.data(), count);
    return scratch;
}

std::string_view TBinXmlReader::ReadUtf8View() {
    const std::int32_t count = ReadCount(1);
    // A string in the window may be looked at a block at a time up to the
    // window's end; one read into the scratch buffer only up to its own.
    const auto size = static_cast<std::size_t>(count);
    const bool inWindow = size <= Buffered();
    const std::string_view bytes = ReadView(size, scratch_);
    const auto* const first = reinterpret_cast<const unsigned char*>(bytes.data());
    // Names and most other strings read this way stand as they are, handed
    // out at once when every block looked at, one at least, lies in the
    // window.
    const std::size_t blockBytes = std::max<std::size_t>(16, (size + 15) & ~std::size_t{15});
    if (inWindow && static_cast<std::size_t>(end_ - first) >= blockBytes &&
        StandsAsItIs(first, size))
        return bytes;
    return TextOfUtf8(bytes, inWindow ? end_ : first + bytes.size());
}

std::string_view TBinXmlReader::TextOfUtf8(std::string_view bytes, const std::uint8_t* readable) {
    const auto* const first = reinterpret_cast<const unsigned char*>(bytes.data());
    // The code page is asked for once, at the first string that is not
    // known to be ASCII.
    if (!ansi_ && !utf8_) {
        if (rt::ProcessCodePageIsUtf8())
            utf8_ = true;
        else
            ansi_ = &rt::AnsiOfUnits();
    }
    if (utf8_) {
        const TUtf8Form form = ClassifyUtf8(first, bytes.size(), readable);
        // ASCII and well-formed UTF-8 are the process's text as they stand.
        if (form != TUtf8Form::Other)
            return bytes;
        if (decoded_.size() < bytes.size())
            decoded_.resize(bytes.size());
        const std::ptrdiff_t n = Utf8ToUtf8(bytes, decoded_.data());
        return {decoded_.data(), n < 0 ? 0 : static_cast<std::size_t>(n)};
    }
    // A single-byte code page: one pass decodes and finds out whether the
    // bytes are UTF-8 at all, without a look at them beforehand.
    if (decoded_.size() < bytes.size() + kUtf8ToAnsiSlack)
        decoded_.resize(bytes.size() + kUtf8ToAnsiSlack);
    const std::ptrdiff_t n =
        Utf8ToAnsiInBlocks(first, first + bytes.size(), readable, decoded_.data(), *ansi_);
    // ASCII, every character one byte, is handed out where it lies, as in
    // UTF-8; ill-formed UTF-8 reads as the empty string.
    if (n >= 0 && static_cast<std::size_t>(n) == bytes.size())
        return bytes;
    return {decoded_.data(), n < 0 ? 0 : static_cast<std::size_t>(n)};
}

std::string TBinXmlReader::ReadUtf8Str() {
    return std::string(ReadUtf8View());
}

std::u16string TBinXmlReader::ReadWideStr() {
    const std::int32_t count = ReadCount(sizeof(char16_t));
    std::u16string text(static_cast<std::size_t>(count), u'\0');
    Read(text.data(), text.size() * sizeof(char16_t));
    return text;
}

std::string TBinXmlReader::ReadDocStr() {
    return std::string(ReadDocView());
}

std::string_view TBinXmlReader::ReadDocView() {
    if (options_ & kBinaryWideText) {
        wideDecoded_ = rt::WideToAnsi(ReadWideStr());
        return wideDecoded_;
    }
    return ReadUtf8View();
}

void TBinXmlReader::ReadValue(rt::Variant& value) {
    std::string_view text;
    if (ReadValueOrText(value, text))
        value = rt::Variant::String(text);
}

bool TBinXmlReader::ReadValueOrTextFully(rt::Variant& value, std::string_view& text) {
    const std::int32_t code = ReadPackedInt();
    if (code == static_cast<std::int32_t>(rt::VariantKind::String)) {
        text = ReadUtf8View();
        return true;
    }
    // The value of every element with children, at once.
    if (code == static_cast<std::int32_t>(rt::VariantKind::Empty)) {
        value.Clear();
        return false;
    }
    ReadScalarOrOther(code, value);
    return false;
}

void TBinXmlReader::ReadScalarOrOther(std::int32_t code, rt::Variant& value) {
    // Kind codes are 16-bit: a larger one must not alias a known kind.
    if (code < 0 || code > 0xFFFF)
        rt::Raise<rt::Exception>("Error reading value: incorrect type");
    if (const std::size_t size = ScalarPayloadSize(code)) {
        std::uint8_t bytes[8];
        Read(bytes, size);
        (void)rt::Variant::FromScalarBytes(static_cast<rt::VariantKind>(code),
                                           std::span<const std::uint8_t>(bytes, size), value);
        return;
    }
    switch (static_cast<rt::VariantKind>(code)) {
    case rt::VariantKind::Empty:
        value.Clear();
        return;
    case rt::VariantKind::Null:
        value = rt::Variant::Null();
        return;
    case rt::VariantKind::WideString:
        value = rt::Variant::WideString(ReadWideStr());
        return;
    case rt::VariantKind::ByteArray: {
        const std::int32_t count = ReadCount(1);
        std::string_view bytes = ReadView(static_cast<std::size_t>(count), scratch_);
        value = rt::Variant::Bytes(std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        return;
    }
    default:
        rt::Raise<rt::Exception>("Error reading value: incorrect type");
    }
}

// ---- Stream reader --------------------------------------------------------------

TStmXmlReader::TStmXmlReader(rt::TStream& stream, std::size_t bufferSize)
    : stream_(stream), bufferSize_(std::max<std::size_t>(bufferSize, 1)) {
    const std::int64_t left = stream.Size() - stream.Position();
    unbuffered_ = left > 0 ? static_cast<std::uint64_t>(left) : 0;
    // A small image needs no more buffer than its own size.
    bufferSize_ = static_cast<std::size_t>(
        std::max<std::uint64_t>(std::min<std::uint64_t>(bufferSize_, unbuffered_), 1));
    buffer_ = std::make_unique<std::uint8_t[]>(bufferSize_);
    next_ = end_ = buffer_.get();
    ReadOptions();
}

void TStmXmlReader::Refill() {
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(unbuffered_, bufferSize_));
    stream_.ReadBuffer(buffer_.get(), size);
    unbuffered_ -= size;
    next_ = buffer_.get();
    end_ = next_ + size;
}

void TStmXmlReader::ReadBuf(void* buffer, std::size_t count) {
    if (count > BytesLeft())
        RaiseReadError();
    auto* out = static_cast<std::uint8_t*>(buffer);
    const std::size_t buffered = std::min(count, Buffered());
    if (buffered) {
        std::memcpy(out, next_, buffered);
        next_ += buffered;
        out += buffered;
        count -= buffered;
    }
    if (count == 0)
        return;
    // What the buffer cannot hold is read straight into place; the rest
    // comes from one large refill.
    if (count >= bufferSize_) {
        stream_.ReadBuffer(out, count);
        unbuffered_ -= count;
        return;
    }
    Refill();
    std::memcpy(out, next_, count);
    next_ += count;
}

// ---- String reader --------------------------------------------------------------

TStrXmlReader::TStrXmlReader(std::string_view data) {
    data.remove_prefix(std::min(data.size(), kBinarySignature.size()));
    next_ = reinterpret_cast<const std::uint8_t*>(data.data());
    end_ = next_ + data.size();
    ReadOptions();
}

void TStrXmlReader::ReadBuf(void* buffer, std::size_t count) {
    // The whole string is the window, so only a read past its end gets here.
    if (count > Buffered())
        RaiseReadError();
    if (count) {
        std::memcpy(buffer, next_, count);
        next_ += count;
    }
}

} // namespace ruz
