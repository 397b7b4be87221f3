// Internal: what a string of the binary form holds, found sixteen bytes at a
// time. Nearly every string of an image is plain ASCII or well-formed UTF-8
// (the writer only ever writes the latter), and both are handed out where
// they lie; only the rest needs the decoding pass. Most strings are shorter
// than a block, so one load and a few compares decide a string without a
// loop, where a byte-by-byte look would pay per byte and per character.
#pragma once

#include "runtime/codepage.h"
#include "xml/text/byte_words.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ruz {

enum class TUtf8Form {
    Ascii,      // every byte below 0x80
    WellFormed, // UTF-8 as rt::FindIllFormedUtf8 accepts it, not all ASCII
    Other,      // a byte that is not part of a well-formed sequence
};

namespace utf8_scan_detail {

// How many bytes `bytes` starts with that are ASCII.
inline std::size_t LeadingAscii(std::string_view bytes) noexcept {
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = begin + bytes.size();
    const unsigned char* p = begin;
    for (; end - p >= 8; p += 8)
        if (const std::uint64_t high = LoadWord(p) & 0x8080808080808080u; high != 0)
            return static_cast<std::size_t>(p - begin) + FirstMarkedByte(high);
    while (p != end && *p < 0x80)
        ++p;
    return static_cast<std::size_t>(p - begin);
}

// The form found a sequence at a time, for strings whose blocks cannot all
// be loaded (the end of the bytes at hand comes too soon).
inline TUtf8Form ClassifyUtf8Slowly(std::string_view bytes) noexcept {
    const std::size_t ascii = LeadingAscii(bytes);
    if (ascii == bytes.size())
        return TUtf8Form::Ascii;
    return ascii + rt::FindIllFormedUtf8(bytes.substr(ascii)) == bytes.size()
               ? TUtf8Form::WellFormed
               : TUtf8Form::Other;
}

} // namespace utf8_scan_detail

/// Whether the `size` bytes at `p` are all ASCII, for a string whose
/// sixteen-byte blocks may all be read (see ClassifyUtf8); small enough to
/// go in line where a reader takes its usual string.
inline bool IsAsciiInBlocks(const unsigned char* p, std::size_t size) noexcept {
    for (;; p += 16, size -= 16) {
#if defined(__SSE2__)
        const auto high = static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
        if (size <= 16)
            return (high & ((std::uint32_t{1} << size) - 1)) == 0;
        if (high != 0)
            return false;
#else
        const std::uint64_t low = LoadWord(p) & 0x8080808080808080u;
        const std::uint64_t upper = LoadWord(p + 8) & 0x8080808080808080u;
        if (size <= 16) {
            // Bit 7 of byte i marks it; bytes from `size` on do not count.
            const std::uint64_t lowKept =
                size >= 8 ? low : low & ((std::uint64_t{1} << (8 * size)) - 1);
            const std::uint64_t upperKept =
                size <= 8    ? 0
                : size == 16 ? upper
                             : upper & ((std::uint64_t{1} << (8 * (size - 8))) - 1);
            return (lowKept | upperKept) == 0;
        }
        if ((low | upper) != 0)
            return false;
#endif
    }
}

/// The form of the `size` bytes at `p`, exactly as a sequence-by-sequence
/// check (rt::FindIllFormedUtf8) gives it. The bytes from `p` up to
/// `readable` may all be read: when they reach to the end of the string's
/// last sixteen-byte block, the string goes a block at a time, the bytes
/// beyond it read and ignored.
inline TUtf8Form ClassifyUtf8(const unsigned char* p, std::size_t size,
                              const unsigned char* readable) noexcept {
#if defined(__SSE2__)
    const std::size_t blockBytes = (size + 15) & ~std::size_t{15};
    if (static_cast<std::size_t>(readable - p) < blockBytes)
        return utf8_scan_detail::ClassifyUtf8Slowly({reinterpret_cast<const char*>(p), size});
    // Bit i of each mask stands for byte i of the block. A lead byte claims
    // the bytes after it as its continuation bytes (one from C2, two from
    // E0, three from F0); the bytes are well-formed exactly when the claimed
    // bytes are the continuation bytes, no lead is C0, C1 or above F4, and
    // the four leads whose second byte has a narrower range have it there.
    // Claims beyond the block are carried into the next; a claim beyond the
    // string is a sequence its end cuts.
    const auto above = [](__m128i block, int value) {
        return static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_cmpgt_epi8(block, _mm_set1_epi8(static_cast<char>(value)))));
    };
    std::uint32_t carried = 0;
    bool beyondAscii = false;
    for (std::size_t at = 0; at < size; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        const std::size_t left = size - at;
        const std::uint32_t inString = left >= 16 ? 0xFFFFu : (1u << left) - 1;
        const std::uint32_t high = static_cast<std::uint32_t>(_mm_movemask_epi8(block)) & inString;
        if (high == 0) {
            if (carried != 0)
                return TUtf8Form::Other;
            continue;
        }
        beyondAscii = true;
        // Signed compares: 0x80 is -128, 0xC0 -64, 0xC2 -62, 0xE0 -32,
        // 0xF0 -16, 0xF5 -11; ASCII bytes are masked out by `high`.
        const std::uint32_t fromC0 = above(block, -65) & high;
        const std::uint32_t fromC2 = above(block, -63) & high;
        const std::uint32_t fromE0 = above(block, -33) & high;
        const std::uint32_t fromF0 = above(block, -17) & high;
        const std::uint32_t fromF5 = above(block, -12) & high;
        const std::uint32_t continuation = high & ~fromC0;
        const std::uint32_t claimed = carried | fromC2 << 1 | fromE0 << 2 | fromF0 << 3;
        if (((fromC0 & ~fromC2) | fromF5) != 0 || (claimed & 0xFFFFu) != continuation)
            return TUtf8Form::Other;
        carried = claimed >> 16;
        if (fromE0 != 0) {
            // E0, ED, F0 and F4 are rare (U+0800 to U+0FFF, U+D000 to U+D7FF,
            // the first planes beyond U+FFFF and the last): each is checked
            // on its own.
            const __m128i narrow = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(0xE0))),
                             _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(0xED)))),
                _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(0xF0))),
                             _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(0xF4)))));
            for (std::uint32_t leads = static_cast<std::uint32_t>(_mm_movemask_epi8(narrow)) & high;
                 leads != 0; leads &= leads - 1) {
                const std::size_t i = at + static_cast<std::size_t>(std::countr_zero(leads));
                // A lead that ends the string is cut (and its next byte may
                // lie beyond what can be read).
                if (i + 1 >= size)
                    return TUtf8Form::Other;
                const unsigned char lead = p[i];
                const unsigned char second = p[i + 1];
                if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
                    (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
                    return TUtf8Form::Other;
            }
        }
    }
    if (carried != 0)
        return TUtf8Form::Other;
    return beyondAscii ? TUtf8Form::WellFormed : TUtf8Form::Ascii;
#else
    (void)readable;
    return utf8_scan_detail::ClassifyUtf8Slowly({reinterpret_cast<const char*>(p), size});
#endif
}

} // namespace ruz
