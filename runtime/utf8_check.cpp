// The whole-text UTF-8 check that a document in a UTF-8 process passes
// before it is read. Nearly every document passes, so the first pass goes
// by blocks, as wide as the processor has: sixteen bytes with SSE2 (every
// x86-64), thirty-two with AVX2 where the processor and the system have it
// (asked once). From the first block that does not pass (a fault, or the
// text's end) the check goes a sequence at a time and finds the fault's
// exact place.
#include "runtime/codepage.h"
#include "runtime/utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define RT_UTF8_WIDE_STEPS 1
#endif

namespace rt {

namespace {

#if defined(__SSE2__)
// Well-formed UTF-8 sixteen bytes at a time (see CheckUtf8Block): the bytes
// before the pointer returned are, and no sequence crosses it. The check
// stops at the first block it cannot pass, fault or text end, which the
// sequence-by-sequence check then reads.
const unsigned char* SkipWellFormedBlocks(const unsigned char* p,
                                          const unsigned char* const end) noexcept {
    const unsigned char* clean = p;
    std::uint32_t carried = 0;
    for (;;) {
        if (carried == 0) {
            // ASCII blocks, most of any text, at the cost of a plain scan.
            while (end - p >= 16 &&
                   _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))) == 0)
                p += 16;
            clean = p;
        }
        if (end - p < 16)
            break;
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto high = static_cast<std::uint32_t>(_mm_movemask_epi8(block));
        if (high == 0 || !CheckUtf8Block(block, high, carried, p, end))
            break; // a claim the block does not meet, or a fault
        p += 16;
    }
    return clean;
}
#endif

#if defined(RT_UTF8_WIDE_STEPS)
// The bytes of a 32-byte block above `value` (signed), bit i for byte i.
[[gnu::target("avx2")]] inline std::uint64_t Above(__m256i block, int value) noexcept {
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpgt_epi8(block, _mm256_set1_epi8(static_cast<char>(value)))));
}

[[gnu::target("avx2")]] inline std::uint64_t Equal(__m256i block, unsigned char value) noexcept {
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(block, _mm256_set1_epi8(static_cast<char>(value)))));
}

// CheckUtf8Block on 32 bytes: the same claims and the same narrow second
// bytes, the masks 32 bits wide and what the last leads claim carried in
// the bits above.
[[gnu::target("avx2")]] inline bool CheckWideUtf8Block(__m256i block, std::uint64_t high,
                                                       std::uint64_t& carried,
                                                       const unsigned char* p,
                                                       const unsigned char* end) noexcept {
    const std::uint64_t fromC0 = Above(block, -65) & high;
    const std::uint64_t fromC2 = Above(block, -63) & high;
    const std::uint64_t fromE0 = Above(block, -33) & high;
    const std::uint64_t fromF0 = Above(block, -17) & high;
    const std::uint64_t fromF5 = Above(block, -12) & high;
    const std::uint64_t claimed = carried | fromC2 << 1 | fromE0 << 2 | fromF0 << 3;
    if (((fromC0 & ~fromC2) | fromF5) != 0 || (claimed & 0xFFFFFFFFu) != (high & ~fromC0))
        return false;
    if (fromE0 != 0 && !NarrowSecondBytesHold((Equal(block, 0xE0) | Equal(block, 0xED) |
                                               Equal(block, 0xF0) | Equal(block, 0xF4)) &
                                                  high,
                                              p, end))
        return false;
    carried = claimed >> 32;
    return true;
}

// SkipWellFormedBlocks 32 bytes at a time.
[[gnu::target("avx2")]] const unsigned char*
SkipWellFormedWideBlocks(const unsigned char* p, const unsigned char* const end) noexcept {
    const unsigned char* clean = p;
    std::uint64_t carried = 0;
    for (;;) {
        if (carried == 0) {
            while (end - p >= 32 && _mm256_movemask_epi8(_mm256_loadu_si256(
                                        reinterpret_cast<const __m256i*>(p))) == 0)
                p += 32;
            clean = p;
        }
        if (end - p < 32)
            break;
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const auto high =
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(block)));
        if (high == 0 || !CheckWideUtf8Block(block, high, carried, p, end))
            break;
        p += 32;
    }
    return clean;
}
#endif

// From `p` on, a sequence at a time, ASCII runs a block or a word at a time.
std::size_t FindFromHere(const unsigned char* const first, const unsigned char* p,
                         const unsigned char* const end) noexcept {
    while (p != end) {
        // ASCII, most of any text, sixteen or eight bytes at a time; a block
        // that holds another byte is left at that byte, not at its start.
#if defined(__SSE2__)
        while (end - p >= 16) {
            const int high =
                _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
            if (high != 0) {
                p += std::countr_zero(static_cast<unsigned>(high));
                break;
            }
            p += 16;
        }
#endif
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            const std::uint64_t high = word & 0x8080808080808080u;
            if (high != 0) {
                p += std::countr_zero(high) / 8;
                break;
            }
            p += 8;
        }
        if (p == end)
            break;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const std::size_t length = DecodeUtf8(p, end).length;
        if (length == 0)
            break;
        p += length;
    }
    return static_cast<std::size_t>(p - first);
}

} // namespace

bool HasWideUtf8Steps() noexcept {
#if defined(RT_UTF8_WIDE_STEPS)
    // The processor's answer includes the system's: AVX2 counts only where
    // the system saves the wide registers.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

std::size_t FindIllFormedUtf8Stepping(std::string_view text, std::size_t width) noexcept {
    const auto* const first = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = first + text.size();
    const unsigned char* p = first;
#if defined(RT_UTF8_WIDE_STEPS)
    if (width == 32 && HasWideUtf8Steps())
        p = SkipWellFormedWideBlocks(p, end);
#endif
#if defined(__SSE2__)
    if (width == 16)
        p = SkipWellFormedBlocks(p, end);
#else
    static_cast<void>(width); // a sequence at a time, whatever the width
#endif
    return FindFromHere(first, p, end);
}

std::size_t FindIllFormedUtf8(std::string_view text) noexcept {
    // A text beyond ASCII (a document in French or German has a character
    // or two in every block) goes a block at a time up to its first block
    // that does not pass.
    return FindIllFormedUtf8Stepping(text, HasWideUtf8Steps() ? 32 : 16);
}

} // namespace rt
