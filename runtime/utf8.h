// The one UTF-8 decoder of the run time. Every caller reads text that may not
// be UTF-8 at all (arguments, file names, documents from anywhere) and picks
// its own answer to a byte that starts no sequence; what counts as a sequence
// is decided here, once. Inline: the callers decode in their inner loops.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rt {

/// One UTF-8 sequence read from text.
struct Utf8Char {
    /// The code point, when `length` is not 0.
    char32_t code = 0;
    /// Bytes the sequence takes, 1 to 4; 0 when the bytes start none (the
    /// text ending inside a sequence included).
    std::size_t length = 0;
};

/// Decodes the sequence at `p`, with `end` the end of the text (p < end).
/// Only the shortest form of a code point up to U+10FFFF that is no
/// surrogate is well-formed. A continuation byte, C0, C1 or F5 to FF as the
/// first byte, a missing or wrong continuation byte, an overlong form, a
/// surrogate and a code point beyond U+10FFFF give length 0; no byte after
/// the first wrong one is read.
constexpr Utf8Char DecodeUtf8(const unsigned char* p, const unsigned char* end) noexcept {
    const unsigned char lead = *p;
    if (lead < 0x80)
        return {lead, 1};
    std::size_t length;
    char32_t code;
    // The second byte's range is narrower than 80 to BF where the full range
    // would let in overlong forms, surrogates or code points beyond U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0xC2) {
        return {};
    } else if (lead < 0xE0) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead < 0xF0) {
        length = 3;
        code = lead & 0x0Fu;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead < 0xF5) {
        length = 4;
        code = lead & 0x07u;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return {};
    }
    if (static_cast<std::size_t>(end - p) < length)
        return {};
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char byte = p[i];
        if (byte < low || byte > high)
            return {};
        code = (code << 6) | (byte & 0x3Fu);
        low = 0x80;
        high = 0xBF;
    }
    return {code, length};
}

/// The sequence at text[at] (at < text.size()), as above.
inline Utf8Char DecodeUtf8(std::string_view text, std::size_t at) noexcept {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    return DecodeUtf8(bytes + at, bytes + text.size());
}

/// Appends a code point up to U+10FFFF as UTF-16: one unit, or a surrogate
/// pair beyond U+FFFF.
inline void AppendUtf16(std::u16string& out, char32_t code) {
    if (code < 0x10000) {
        out.push_back(static_cast<char16_t>(code));
        return;
    }
    code -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
}

} // namespace rt
