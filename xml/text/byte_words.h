// Internal: byte strings eight bytes at a time. The readers, the writer and
// the parser's scans all look at words of input for the same few things:
// the ASCII bytes a word starts with, the bytes equal to a given one, and
// whether two short runs are equal, which a call into the C library would
// cost more than the work itself.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ruz {

// The first byte of a word loaded from memory is its lowest.
static_assert(std::endian::native == std::endian::little);

inline std::uint64_t LoadWord(const void* at) noexcept {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

inline std::uint32_t LoadWord32(const void* at) noexcept {
    std::uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

/// Copies the ASCII bytes [from, to) starts with into `out`, sixteen or
/// eight at a time while that many are left, and stops at the first other
/// byte. `out` must have room for `to - from` bytes: a whole block is stored
/// where only its first bytes count. Returns how many bytes it took.
inline std::size_t CopyLeadingAscii(const unsigned char* from, const unsigned char* to,
                                    void* out) noexcept {
    auto* const into = static_cast<unsigned char*>(out);
    std::size_t taken = 0;
    // The next address must not wait for the count of the block before:
    // a block of ASCII only moves on by its full size, and the count is
    // worked out once, where the run ends.
#if defined(__SSE2__)
    while (to - (from + taken) >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + taken));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(into + taken), block);
        if (const int high = _mm_movemask_epi8(block); high != 0)
            return taken + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(high)));
        taken += 16;
    }
#endif
    while (to - (from + taken) >= 8) {
        const std::uint64_t word = LoadWord(from + taken);
        std::memcpy(into + taken, &word, sizeof word);
        if (const std::uint64_t high = word & 0x8080808080808080u; high != 0)
            return taken + static_cast<std::size_t>(std::countr_zero(high) / 8);
        taken += 8;
    }
    return taken;
}

/// Fewer than sixteen bytes, as two words that overlap where they are fewer
/// than sixteen (or, below four, the first, middle and last byte in one
/// word). Whether any of them is beyond ASCII, or equal to a byte, does not
/// depend on the overlap.
struct TShortRun {
    std::uint64_t first;
    std::uint64_t last;
    std::size_t count;
};

/// Copies the `count` (1 to 15) bytes at `in` to `out` by such words: a
/// short run takes no loop and no call, and nothing is read or written
/// beyond it.
inline TShortRun CopyShortRun(const unsigned char* in, std::size_t count, void* out) noexcept {
    auto* const into = static_cast<unsigned char*>(out);
    if (count >= 8) {
        const std::uint64_t first = LoadWord(in);
        const std::uint64_t last = LoadWord(in + count - 8);
        std::memcpy(into, &first, 8);
        std::memcpy(into + count - 8, &last, 8);
        return {first, last, count};
    }
    if (count >= 4) {
        const std::uint32_t first = LoadWord32(in);
        const std::uint32_t last = LoadWord32(in + count - 4);
        std::memcpy(into, &first, 4);
        std::memcpy(into + count - 4, &last, 4);
        return {first, last, count};
    }
    const unsigned char first = in[0];
    const unsigned char middle = in[count / 2];
    const unsigned char last = in[count - 1];
    into[0] = first;
    into[count / 2] = middle;
    into[count - 1] = last;
    return {first | (std::uint64_t{middle} << 8) | (std::uint64_t{last} << 16), 0, count};
}

/// Whether a short run is ASCII.
inline bool IsAsciiRun(const TShortRun& run) noexcept {
    return ((run.first | run.last) & 0x8080808080808080u) == 0;
}

/// The top bit of each byte of `word` that equals `byte`, and of no other.
inline std::uint64_t BytesEqualTo(std::uint64_t word, unsigned char byte) noexcept {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
    const std::uint64_t x = word ^ (0x0101010101010101u * byte); // a match is a zero byte
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

/// The first byte a BytesEqualTo mark (not 0) stands on.
inline std::size_t FirstMarkedByte(std::uint64_t marks) noexcept {
    return static_cast<std::size_t>(std::countr_zero(marks) / 8);
}

/// How many bytes a BytesEqualTo mark stands on (a popcount instruction is
/// not in the baseline instruction set: the multiply sums the bytes).
inline std::size_t MarkedBytes(std::uint64_t marks) noexcept {
    return static_cast<std::size_t>(((marks >> 7) * 0x0101010101010101u) >> 56);
}

/// The first of `a`, `b` or `c` in [from, to), or `to`. Values and texts
/// are mostly short: the bytes are tried sixteen or eight at a time in line,
/// which costs less than a library scan per byte sought.
inline const unsigned char* FindAnyOf(const unsigned char* from, const unsigned char* to,
                                      unsigned char a, unsigned char b, unsigned char c) noexcept {
#if defined(__SSE2__)
    const __m128i wantA = _mm_set1_epi8(static_cast<char>(a));
    const __m128i wantB = _mm_set1_epi8(static_cast<char>(b));
    const __m128i wantC = _mm_set1_epi8(static_cast<char>(c));
    for (; to - from >= 16; from += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i found =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, wantA), _mm_cmpeq_epi8(block, wantB)),
                         _mm_cmpeq_epi8(block, wantC));
        if (const int marks = _mm_movemask_epi8(found); marks != 0)
            return from + std::countr_zero(static_cast<unsigned>(marks));
    }
#endif
    for (; to - from >= 8; from += 8) {
        const std::uint64_t word = LoadWord(from);
        if (const std::uint64_t marks =
                BytesEqualTo(word, a) | BytesEqualTo(word, b) | BytesEqualTo(word, c))
            return from + FirstMarkedByte(marks);
    }
    for (; from != to; ++from)
        if (*from == a || *from == b || *from == c)
            return from;
    return to;
}

inline bool SameChars(const char* a, const char* b, std::size_t n) noexcept {
    if (n >= 8) {
        if (n > 16)
            return std::memcmp(a, b, n) == 0;
        // Two words that overlap where n is below 16.
        return LoadWord(a) == LoadWord(b) && LoadWord(a + n - 8) == LoadWord(b + n - 8);
    }
    if (n >= 4)
        return LoadWord32(a) == LoadWord32(b) && LoadWord32(a + n - 4) == LoadWord32(b + n - 4);
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

inline bool SameChars(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() && SameChars(a.data(), b.data(), a.size());
}

} // namespace ruz
