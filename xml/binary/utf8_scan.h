// Internal: what a string of the binary form holds, found sixteen bytes at a
// time. Nearly every string of an image is plain ASCII or well-formed UTF-8
// (the writer only ever writes the latter), and both are handed out where
// they lie; only the rest needs the decoding pass. Most strings are shorter
// than a block, so one load and a few compares decide a string without a
// loop, where a byte-by-byte look would pay per byte and per character.
#pragma once

#include "runtime/codepage.h"
#include "runtime/utf8.h"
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

/// The form of the `size` bytes at `p`, for a string whose sixteen-byte
/// blocks may all be read (see ClassifyUtf8), exactly as a
/// sequence-by-sequence check gives it; in line where a reader takes its
/// usual string.
inline TUtf8Form ClassifyUtf8InBlocks(const unsigned char* p, std::size_t size) noexcept {
#if defined(__SSE2__)
    // A block at a time (see rt::CheckUtf8Block), the bytes beyond the
    // string masked out of the last: a claim past its end is a sequence the
    // end cuts.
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
        if (!rt::CheckUtf8Block(block, high, carried, p + at, p + size))
            return TUtf8Form::Other;
    }
    if (carried != 0)
        return TUtf8Form::Other;
    return beyondAscii ? TUtf8Form::WellFormed : TUtf8Form::Ascii;
#else
    return utf8_scan_detail::ClassifyUtf8Slowly({reinterpret_cast<const char*>(p), size});
#endif
}

/// The form of the `size` bytes at `p`, exactly as a sequence-by-sequence
/// check (rt::FindIllFormedUtf8) gives it. The bytes from `p` up to
/// `readable` may all be read: when they reach to the end of the string's
/// last sixteen-byte block, the string goes a block at a time, the bytes
/// beyond it read and ignored.
inline TUtf8Form ClassifyUtf8(const unsigned char* p, std::size_t size,
                              const unsigned char* readable) noexcept {
    const std::size_t blockBytes = (size + 15) & ~std::size_t{15};
    if (static_cast<std::size_t>(readable - p) < blockBytes)
        return utf8_scan_detail::ClassifyUtf8Slowly({reinterpret_cast<const char*>(p), size});
    return ClassifyUtf8InBlocks(p, size);
}

} // namespace ruz
