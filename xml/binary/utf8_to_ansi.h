// Internal: a string of the binary form made into the text of a single-byte
// process code page. The strings of an image are short and mix ASCII with a
// few characters beyond it (a name, a value such as "€ Müller"), so the cost
// lies in the steps between characters, not in the characters: the bytes go
// a block at a time, each block stored whole where the output stands, and
// only each byte beyond ASCII stops the run, once, to take its sequence
// through the code page's table of UTF-16 units. The sequences are read the
// lax way the binary form was always read: the lead byte gives the length,
// the continuation bytes must be there, and overlong forms and surrogates
// pass.
#pragma once

#include "xml/text/byte_words.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ruz {

namespace utf8_to_ansi_detail {

#if defined(__SSE2__)
inline constexpr std::size_t kBlock = 16;

// Stores the block at `in` to `out` whole and gives how many of its bytes
// are ASCII before the first other one (kBlock when all are).
inline std::size_t CopyAsciiOfBlock(const unsigned char* in, char* out) noexcept {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
    const auto high = static_cast<std::uint32_t>(_mm_movemask_epi8(block));
    return static_cast<std::size_t>(std::countr_zero(high | 1u << kBlock));
}
#else
inline constexpr std::size_t kBlock = 8;

inline std::size_t CopyAsciiOfBlock(const unsigned char* in, char* out) noexcept {
    const std::uint64_t word = LoadWord(in);
    std::memcpy(out, &word, sizeof word);
    return static_cast<std::size_t>(std::countr_zero(word & 0x8080808080808080u) / 8);
}
#endif

inline bool IsContinuation(unsigned byte) noexcept {
    return (byte & 0xC0) == 0x80;
}

// What a lead byte below F0 announces, so that the two- and three-byte forms
// take the same steps, with no branch between them: the bits of the next
// bytes (a word from the lead on) that must mark them as continuation
// bytes, the length, and how the code comes out of
// lead << 12 | (second & 3F) << 6 | (third & 3F), which both forms share
// (shifted down by 6 and cut to 11 bits for two bytes, cut to 16 for
// three). A byte from 80 to BF starts no sequence: no word passes its check.
struct TLeadForm {
    std::uint32_t checkMask;
    std::uint32_t checkValue;
    std::uint16_t codeMask;
    std::uint8_t shift;
    std::uint8_t length;
};

inline constexpr std::array<TLeadForm, 0xF0> kLeadForms = [] {
    std::array<TLeadForm, 0xF0> forms{};
    for (unsigned lead = 0; lead < 0xF0; ++lead) {
        if (lead >= 0xE0)
            forms[lead] = {0xC0C000u, 0x808000u, 0xFFFF, 0, 3};
        else if (lead >= 0xC0)
            forms[lead] = {0xC000u, 0x8000u, 0x07FF, 6, 2};
        else
            forms[lead] = {0, 1, 0, 0, 2};
    }
    return forms;
}();

} // namespace utf8_to_ansi_detail

/// Bytes an output of Utf8ToAnsiInBlocks needs beyond the string's length.
inline constexpr std::size_t kUtf8ToAnsiSlack = utf8_to_ansi_detail::kBlock;

/// The UTF-8 bytes [p, end) as text of a single-byte code page, one byte
/// per sequence: ASCII as itself, a sequence of up to 16 bits as
/// `ansi[code]`, a longer one as "?" (in UTF-16 it is a surrogate pair,
/// which such a code page shows as one "?"). The bytes from `p` up to
/// `readable` (at least `end`) may be read; the last bytes, where fewer
/// than a block lie beyond them, are taken from a copy. `out` has room for
/// end - p + kUtf8ToAnsiSlack bytes. Returns the characters written, which
/// is end - p exactly when every byte is ASCII, or -1 when the bytes are
/// not UTF-8 (a stray continuation byte, a lead byte without the
/// continuation bytes it announces, or a byte no sequence starts with).
inline std::ptrdiff_t Utf8ToAnsiInBlocks(const unsigned char* p, const unsigned char* end,
                                         const unsigned char* readable, char* out,
                                         const std::array<char, 0x10000>& ansi) noexcept {
    using namespace utf8_to_ansi_detail;
    // Blocks and words are loaded from the bytes up to `stop`; the bytes
    // after it, fewer than a block, are copied with zeros after them.
    unsigned char tail[2 * kBlock];
    const unsigned char* stop =
        static_cast<std::size_t>(readable - p) < kBlock ? p : std::min(end, readable - kBlock + 1);
    bool inTail = false;
    char* o = out;
    // Faults of the two- and three-byte forms are gathered, not branched on:
    // the loop goes on over bytes that are not UTF-8, never beyond the block
    // after the end, and the whole string is then refused.
    std::uint32_t faults = 0;
    for (;;) {
        while (p < stop) {
            const std::size_t ascii = CopyAsciiOfBlock(p, o);
            const auto left = static_cast<std::size_t>(end - p);
            if (ascii >= left) {
                o += left;
                p = end;
                break;
            }
            p += ascii;
            o += ascii;
            if (ascii == kBlock)
                continue;
            const unsigned lead = *p;
            if (lead < 0xF0) [[likely]] {
                // The word holds the bytes after the lead, or bytes beyond
                // the string, which are no part of it: a sequence they would
                // complete ends beyond `end`, which is looked at once, last.
                const std::uint32_t word = LoadWord32(p);
                const TLeadForm& form = kLeadForms[lead];
                faults |= (word & form.checkMask) ^ form.checkValue;
                const std::uint32_t code =
                    lead << 12 | (word >> 8 & 0x3Fu) << 6 | (word >> 16 & 0x3Fu);
                *o++ = ansi[code >> form.shift & form.codeMask];
                p += form.length;
                continue;
            }
            // The four-byte form, rare: beyond the 16-bit range unless
            // overlong.
            if (lead >= 0xF8 || left - ascii < 4 || !IsContinuation(p[1]) ||
                !IsContinuation(p[2]) || !IsContinuation(p[3]))
                return -1;
            const char32_t code =
                (lead & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
            *o++ = code > 0xFFFF ? '?' : ansi[code];
            p += 4;
        }
        if (p >= end || inTail)
            break;
        const auto rest = static_cast<std::size_t>(end - p);
        std::memset(tail, 0, sizeof tail);
        std::memcpy(tail, p, rest);
        p = tail;
        end = stop = tail + rest;
        inTail = true;
    }
    // A sequence the end cuts has taken the loop beyond it.
    if (faults != 0 || p > end)
        return -1;
    return o - out;
}

} // namespace ruz
