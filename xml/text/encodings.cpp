// The encodings text XML may declare, and input bytes into characters of the
// process code page.
#include "xml/text/encodings.h"

#include "runtime/codepage.h"
#include "ruzAzuruz/exception.h"
#include "xml/text/byte_words.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>

namespace ruz {

std::uint16_t CodePageOfEncoding(std::string_view name) noexcept {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    for (const TXmlEncoding& encoding : kXmlEncodings) {
        if (encoding.name.size() != name.size())
            continue;
        std::size_t i = 0;
        while (i < name.size() && upper(name[i]) == encoding.name[i])
            ++i;
        if (i == name.size())
            return encoding.codePage;
    }
    return 0;
}

namespace {

// True when the bytes after the lead byte at `p` that the input holds (up to
// `length` - 1 of them, `left` bytes from `p` on) are all continuation bytes.
inline bool Continued(const std::uint8_t* p, std::size_t left, std::size_t length) noexcept {
    const std::size_t present = std::min(left, length);
    for (std::size_t k = 1; k < present; ++k)
        if ((p[k] & 0xC0) != 0x80)
            return false;
    return true;
}

// What a sequence that stands for no character decodes to.
constexpr std::uint32_t kBadSequence = 0xFFFFFFFF;

// The rule text XML is read with, for one sequence at `p` (`left` bytes from
// there on, at least 1): its length, with the code it stands for in `code`;
// 0 when the input ends inside a sequence that is right so far (the next
// block may complete it). A byte no sequence starts with, a continuation
// byte without a lead, and a lead byte that is not continued are one bad
// byte each: taking the next byte as a continuation would swallow markup
// such as a "<". Four-byte forms beyond U+10FFFF or in the surrogate range
// are bad; overlong forms must only decode to something, not fail.
inline std::size_t DecodeSequence(const std::uint8_t* p, std::size_t left,
                                  std::uint32_t& code) noexcept {
    const std::uint32_t b = *p;
    if (b < 0x80) {
        code = b;
        return 1;
    }
    if ((b & 0xE0) == 0xC0 && Continued(p, left, 2)) {
        if (left < 2)
            return 0;
        code = ((b & 0x1F) << 6) | (p[1] & 0x3Fu);
        return 2;
    }
    if ((b & 0xF0) == 0xE0 && Continued(p, left, 3)) {
        if (left < 3)
            return 0;
        code = ((b & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
        return 3;
    }
    if ((b & 0xF8) == 0xF0 && Continued(p, left, 4)) {
        if (left < 4)
            return 0;
        code = ((b & 0x07) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            code = kBadSequence;
        return 4;
    }
    code = kBadSequence;
    return 1;
}

// The UTF-16 pair of a four-byte form. Overlong forms below 0x10000 wrap
// around to a pair from the top planes.
inline char16_t HighSurrogate(std::uint32_t code) noexcept {
    return static_cast<char16_t>(0xD800 + (((code - 0x10000) >> 10) & 0x3FF));
}
inline char16_t LowSurrogate(std::uint32_t code) noexcept {
    return static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
}

} // namespace

std::size_t DecodeUtf8(const std::uint8_t* bytes, std::size_t& count, char16_t* units,
                       std::size_t capacity) noexcept {
    const std::uint8_t* p = bytes;
    const std::uint8_t* const end = bytes + count;
    std::size_t written = 0;
    while (p != end && written < capacity) {
        // Most text is ASCII: take it eight bytes at a time while it lasts.
        while (end - p >= 8 && capacity - written >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if (word & 0x8080808080808080u)
                break;
            for (int k = 0; k < 8; ++k)
                units[written + k] = p[k];
            p += 8;
            written += 8;
        }
        if (p == end || written == capacity)
            break;
        std::uint32_t code;
        const std::size_t length = DecodeSequence(p, static_cast<std::size_t>(end - p), code);
        if (length == 0)
            break;
        if (code == kBadSequence) {
            units[written++] = u'?';
        } else if (length == 4) {
            // A pair must not be split between two calls: a block boundary
            // would separate its halves.
            if (capacity - written < 2)
                break;
            units[written++] = HighSurrogate(code);
            units[written++] = LowSurrogate(code);
        } else {
            units[written++] = static_cast<char16_t>(code);
        }
        p += length;
    }
    count = static_cast<std::size_t>(end - p);
    return written;
}

std::size_t DecodeUtf8ToAnsi(const std::uint8_t* bytes, std::size_t& count, char* out) noexcept {
    const std::uint8_t* p = bytes;
    const std::uint8_t* const end = bytes + count;
    char* o = out;
    // A high surrogate followed by a low one is a pair, which the code page
    // lacks as one character: the low half gives nothing of its own. The
    // halves may come from three-byte forms as well as from a four-byte one.
    bool afterHigh = false;
    // Taken at the first character beyond ASCII: text without one never
    // needs the table made.
    const std::array<char, 0x10000>* ansi = nullptr;
    auto put = [&](std::uint32_t unit) {
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (afterHigh && low) {
            afterHigh = false;
            return;
        }
        afterHigh = unit >= 0xD800 && unit <= 0xDBFF;
        if (!ansi)
            ansi = &rt::AnsiOfUnits();
        *o++ = (*ansi)[unit];
    };
    while (p != end) {
        // ASCII is the same character in the process code page. The output
        // never runs ahead of the input, so a whole word may be stored where
        // only its first bytes count.
        if (const std::size_t ascii = CopyLeadingAscii(p, end, o)) {
            afterHigh = false;
            p += ascii;
            o += ascii;
        }
        if (p == end)
            break;
        std::uint32_t code;
        const std::size_t length = DecodeSequence(p, static_cast<std::size_t>(end - p), code);
        if (length == 0)
            break;
        if (code < 0x80 && length == 1) {
            *o++ = static_cast<char>(code);
            afterHigh = false;
        } else if (code == kBadSequence) {
            put(u'?');
        } else if (length == 4) {
            put(HighSurrogate(code));
            put(LowSurrogate(code));
        } else {
            put(code);
        }
        p += length;
    }
    count = static_cast<std::size_t>(end - p);
    return static_cast<std::size_t>(o - out);
}

std::size_t ByteOrderMarkLength(const std::uint8_t* head, std::size_t size) {
    auto startsWith = [&](std::initializer_list<std::uint8_t> mark) {
        return size >= mark.size() && std::equal(mark.begin(), mark.end(), head);
    };
    if (startsWith({0x00, 0x00, 0xFE, 0xFF}) || startsWith({0xFF, 0xFE, 0x00, 0x00}) ||
        startsWith({0xFF, 0xFE}) || startsWith({0xFE, 0xFF}))
        throw rt::Exception("Unicode Encoding is not supported by VidozaDUR");
    return startsWith({0xEF, 0xBB, 0xBF}) ? 3 : 0;
}

} // namespace ruz
