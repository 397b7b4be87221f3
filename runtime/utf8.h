// The one UTF-8 decoder of the run time. Every caller reads text that may not
// be UTF-8 at all (arguments, file names, documents from anywhere) and picks
// its own answer to a byte that starts no sequence; what counts as a sequence
// is decided here, once. Inline: the callers decode in their inner loops.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

/// Whether the leads E0, ED, F0 and F4 of a block at `p` (bit i of `leads`
/// for byte i), whose second byte has a narrower range than other leads',
/// have it there; bytes from `end` on are not read.
inline bool NarrowSecondBytesHold(std::uint64_t leads, const unsigned char* p,
                                  const unsigned char* end) noexcept {
    for (; leads != 0; leads &= leads - 1) {
        const unsigned char* const lead = p + std::countr_zero(leads);
        if (end - lead < 2)
            return false;
        const unsigned char second = lead[1];
        if ((*lead == 0xE0 && second < 0xA0) || (*lead == 0xED && second > 0x9F) ||
            (*lead == 0xF0 && second < 0x90) || (*lead == 0xF4 && second > 0x8F))
            return false;
    }
    return true;
}

#if defined(__SSE2__)
/// One block of a check of UTF-8 sixteen bytes at a time, with the same
/// verdict as DecodeUtf8 sequence by sequence. `p` is where the block
/// starts and `end` where the text ends (bytes from `end` on are not read);
/// `high` marks, bit i for byte i, the bytes of the block beyond ASCII that
/// belong to the text; `carried` holds the bytes of this block that leads of
/// the block before claim, and on return those of the next. False when the
/// block shows a fault: a lead byte claims the bytes after it as its
/// continuation bytes (one from C2, two from E0, three from F0), and the
/// bytes are well-formed exactly when the claimed bytes are the
/// continuation bytes, no lead is C0, C1 or above F4, and the four leads
/// whose second byte has a narrower range (E0, ED, F0, F4, rare) have it
/// there. A claim past the text's end is one a later block, or the caller
/// at the end, finds unmet.
inline bool CheckUtf8Block(__m128i block, std::uint32_t high, std::uint32_t& carried,
                           const unsigned char* p, const unsigned char* end) noexcept {
    const auto above = [&](int value) {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(
                   _mm_cmpgt_epi8(block, _mm_set1_epi8(static_cast<char>(value))))) &
               high;
    };
    // Signed compares: 0x80 is -128, 0xC0 -64, 0xC2 -62, 0xE0 -32, 0xF0 -16,
    // 0xF5 -11; ASCII bytes are masked out by `high`.
    const std::uint32_t fromC0 = above(-65);
    const std::uint32_t fromC2 = above(-63);
    const std::uint32_t fromE0 = above(-33);
    const std::uint32_t fromF0 = above(-17);
    const std::uint32_t fromF5 = above(-12);
    const std::uint32_t claimed = carried | fromC2 << 1 | fromE0 << 2 | fromF0 << 3;
    if (((fromC0 & ~fromC2) | fromF5) != 0 || (claimed & 0xFFFFu) != (high & ~fromC0))
        return false;
    if (fromE0 != 0) {
        const auto is = [&](unsigned char value) {
            return _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(value)));
        };
        const __m128i narrow =
            _mm_or_si128(_mm_or_si128(is(0xE0), is(0xED)), _mm_or_si128(is(0xF0), is(0xF4)));
        if (!NarrowSecondBytesHold(static_cast<std::uint32_t>(_mm_movemask_epi8(narrow)) & high, p,
                                   end))
            return false;
    }
    carried = claimed >> 16;
    return true;
}
#endif

} // namespace rt
