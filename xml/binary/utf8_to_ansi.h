// Internal: a string of the binary form made into the text of a single-byte
// process code page. The strings of an image are short and mix ASCII with a
// few characters beyond it (a name, a value such as "€ Müller"), so the cost
// lies in the steps around the characters more than in the characters: the
// bytes go a block at a time, the blocks one after the other whatever they
// hold, each block's leads found from its masks and each sequence taken
// through the code page's table of UTF-16 units. The sequences are read the
// lax way the binary form was always read: the lead byte gives the length,
// the continuation bytes must be there, and overlong forms and surrogates
// pass.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ruz {

/// Bytes an output of Utf8ToAnsiInBlocks needs beyond the string's length.
inline constexpr std::size_t kUtf8ToAnsiSlack = 16;

/// The conversion of Utf8ToAnsiInBlocks a sequence at a time, reading
/// nothing beyond `end`: for the bytes that blocks cannot take (near the end
/// of what may be read, from a four-byte form on, and everywhere without
/// SSE2). `out` has room for end - p + kUtf8ToAnsiSlack bytes.
std::ptrdiff_t Utf8ToAnsiSlowly(const unsigned char* p, const unsigned char* end, char* out,
                                const std::array<char, 0x10000>& ansi) noexcept;

/// The UTF-8 bytes [p, end) as text of a single-byte code page, one byte
/// per sequence: ASCII as itself, a sequence of up to 16 bits as
/// `ansi[code]`, a longer one as "?" (in UTF-16 it is a surrogate pair,
/// which such a code page shows as one "?"). The bytes from `p` up to
/// `readable` (at least `end`) may be read. `out` has room for
/// end - p + kUtf8ToAnsiSlack bytes. Returns the characters written, which
/// is end - p exactly when every byte is ASCII, or -1 when the bytes are
/// not UTF-8 (a stray continuation byte, a lead byte without the
/// continuation bytes it announces, or a byte no sequence starts with).
inline std::ptrdiff_t Utf8ToAnsiInBlocks(const unsigned char* p, const unsigned char* end,
                                         const unsigned char* readable, char* out,
                                         const std::array<char, 0x10000>& ansi) noexcept {
    char* o = out;
#if defined(__SSE2__)
    // A block's masks give its leads and whether its bytes are UTF-8 (as in
    // ClassifyUtf8, for the lax reading): the continuation bytes must be
    // exactly those the leads claim, counting those that the last sequence
    // of the block before claims in this one. Each sequence's place and
    // length come from the masks, so that neither the next sequence nor the
    // next block waits for a byte loaded for the one before. A block is
    // read from its start and from any place in it up to two bytes beyond,
    // so three blocks must lie before `readable`; a block with a byte from
    // F0 up is left, with the rest of the string, to the slow way.
    constexpr std::size_t kBlock = 16;
    const unsigned char* const blocksEnd = static_cast<std::size_t>(readable - p) >= 3 * kBlock
                                               ? std::min(end, readable - 3 * kBlock + 1)
                                               : p;
    std::uint32_t faults = 0;  // gathered, not branched on: the string is refused at the end
    std::uint32_t carried = 0; // continuation bytes claimed in the next block
    const auto copyBlock = [](const unsigned char* from, char* to) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    };
    while (p < blocksEnd) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto left = static_cast<std::size_t>(end - p);
        const std::size_t inBlock = left < kBlock ? left : kBlock;
        const std::uint32_t high =
            static_cast<std::uint32_t>(_mm_movemask_epi8(block)) & ((1u << inBlock) - 1);
        if ((high | carried) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), block);
            o += inBlock;
            p += inBlock;
            continue;
        }
        // Bits 6, 5 and 4 of each byte, moved up to bit 7 by doubling: with
        // bit 7 they mark the bytes from C0, E0 and F0 up.
        const __m128i twice = _mm_add_epi8(block, block);
        const __m128i fourTimes = _mm_add_epi8(twice, twice);
        const std::uint32_t leads = static_cast<std::uint32_t>(_mm_movemask_epi8(twice)) & high;
        const std::uint32_t threeByte =
            static_cast<std::uint32_t>(_mm_movemask_epi8(fourTimes)) & leads;
        if ((static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_add_epi8(fourTimes, fourTimes))) &
             threeByte) != 0)
            break;
        const std::uint32_t claimed = carried | leads << 1 | threeByte << 2;
        faults |= (claimed ^ (high & ~leads)) & 0xFFFF;
        // The ASCII and the sequences after the bytes the block before
        // claimed (one or two). A lead that some sequence claims is a fault
        // already, and is not taken: so no sequence starts before the end of
        // the one before it.
        std::size_t next = static_cast<std::size_t>(std::bit_width(carried));
        carried = claimed >> kBlock;
        for (std::uint32_t rest = leads & ~claimed; rest != 0; rest &= rest - 1) {
            const auto at = static_cast<std::size_t>(std::countr_zero(rest));
            // The ASCII since the last sequence.
            copyBlock(p + next, o);
            o += at - next;
            // Either form's code from the bytes as they stand: the marker
            // bits of the lead and the continuation bytes come off as one
            // constant (cut to 16 bits, which only bytes that are not UTF-8
            // would leave). Masks select it: which form comes next is not
            // to be guessed.
            const std::uint32_t three = 0u - (threeByte >> at & 1);
            const std::uint32_t two = (std::uint32_t{p[at]} << 6) + p[at + 1];
            const std::uint32_t code =
                (((two << 6) + p[at + 2] - 0xE2080u) & three) | ((two - 0x3080u) & ~three);
            *o++ = ansi[code & 0xFFFF];
            next = at + 2 + (three & 1);
        }
        copyBlock(p + next, o);
        o += inBlock > next ? inBlock - next : 0;
        p += inBlock;
    }
    // The bytes the last block claimed beyond itself are continuation bytes,
    // unless the string cuts the sequence.
    if (carried != 0) {
        const auto beyond = static_cast<std::size_t>(std::bit_width(carried));
        if (static_cast<std::size_t>(end - p) < beyond)
            return -1;
        for (std::size_t i = 0; i < beyond; ++i)
            faults |= (p[i] & 0xC0u) ^ 0x80u;
        p += beyond;
    }
    if (faults != 0)
        return -1;
    if (p == end)
        return o - out;
#else
    (void)readable;
#endif
    const std::ptrdiff_t rest = Utf8ToAnsiSlowly(p, end, o, ansi);
    return rest < 0 ? -1 : (o - out) + rest;
}

} // namespace ruz
