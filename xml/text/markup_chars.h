// Internal: the four characters that text and values in markup cannot hold
// as they are, for the writers that escape them (into a string, and straight
// into a saver's buffer while converting).
#pragma once

#include "xml/text/byte_words.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace ruz {

/// What each of the four becomes; empty for every other byte.
inline constexpr std::array<std::string_view, 256> kMarkupEntity = [] {
    std::array<std::string_view, 256> entity{};
    entity['"'] = "&quot;";
    entity['&'] = "&amp;";
    entity['<'] = "&lt;";
    entity['>'] = "&gt;";
    return entity;
}();

/// As kMarkupEntity, and TAB, LF and CR as character references: in an
/// attribute value a reader turns them into blanks.
inline constexpr std::array<std::string_view, 256> kAttributeEntity = [] {
    std::array<std::string_view, 256> entity = kMarkupEntity;
    entity['\t'] = "&#9;";
    entity['\n'] = "&#10;";
    entity['\r'] = "&#13;";
    return entity;
}();

/// A short form (up to seven bytes) as one word: its bytes from the lowest
/// up, its length in the top byte. Writers store the whole word, which is
/// cheaper than a copy of a varying length, and move on by the length.
constexpr std::uint64_t FormWord(std::string_view form) noexcept {
    std::uint64_t word = std::uint64_t{form.size()} << 56;
    for (std::size_t i = 0; i < form.size(); ++i)
        word |= std::uint64_t{static_cast<unsigned char>(form[i])} << (8 * i);
    return word;
}

/// Each ASCII byte escaped by `entity` (kMarkupEntity or kAttributeEntity),
/// as its FormWord: the entity, or the byte itself.
constexpr std::array<std::uint64_t, 128>
AsciiEscapeWords(const std::array<std::string_view, 256>& entity) noexcept {
    std::array<std::uint64_t, 128> words{};
    for (std::size_t c = 0; c < words.size(); ++c)
        words[c] = entity[c].empty() ? (std::uint64_t{1} << 56) | c : FormWord(entity[c]);
    return words;
}

/// Whether any of the eight bytes is '"', '&', '<' or '>'. The four pair up
/// by one bit each: '"' (0x22) and '&' (0x26) differ only in 0x04, '<'
/// (0x3C) and '>' (0x3E) only in 0x02, so setting that bit leaves one byte
/// value to look for per pair, and a byte equal to it becomes zero.
inline bool HasSpecialByte(std::uint64_t word) noexcept {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    const std::uint64_t quoteOrAmp = (word | (kOnes * 0x04)) ^ (kOnes * 0x26);
    const std::uint64_t angle = (word | (kOnes * 0x02)) ^ (kOnes * 0x3E);
    auto hasZeroByte = [](std::uint64_t x) { return ((x - kOnes) & ~x & kHighBits) != 0; };
    return hasZeroByte(quoteOrAmp) || hasZeroByte(angle);
}

/// Whether any of the eight bytes is '"', '&', '<', '>', TAB, LF or CR.
inline bool HasAttributeSpecialByte(std::uint64_t word) noexcept {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    auto hasZeroByte = [](std::uint64_t x) { return ((x - kOnes) & ~x & kHighBits) != 0; };
    return HasSpecialByte(word) || hasZeroByte(word ^ (kOnes * 0x09)) ||
           hasZeroByte(word ^ (kOnes * 0x0A)) || hasZeroByte(word ^ (kOnes * 0x0D));
}

#if defined(__SSE2__)
inline __m128i AllBytes(unsigned char byte) noexcept {
    return _mm_set1_epi8(static_cast<char>(byte));
}

/// 0xFF for each of sixteen bytes that text escapes (`attribute`: that an
/// attribute value escapes), 0 for the others. The pairs as in
/// HasSpecialByte, and TAB and CR differ only in 0x04 too.
template <bool attribute>
inline __m128i SpecialBytes16(__m128i block) noexcept {
    const __m128i special =
        _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(block, AllBytes(0x04)), AllBytes('&')),
                     _mm_cmpeq_epi8(_mm_or_si128(block, AllBytes(0x02)), AllBytes('>')));
    if constexpr (!attribute)
        return special;
    return _mm_or_si128(
        special, _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(block, AllBytes(0x04)), AllBytes('\r')),
                              _mm_cmpeq_epi8(block, AllBytes('\n'))));
}
#endif

/// Whether a short run is ASCII and holds nothing that text (`attribute`:
/// an attribute value) escapes.
template <bool attribute>
inline bool IsPlainRun(const TShortRun& run) noexcept {
#if defined(__SSE2__)
    // A byte beyond ASCII has its top bit set, as an escaped one's mark.
    const __m128i block =
        _mm_set_epi64x(static_cast<long long>(run.last), static_cast<long long>(run.first));
    return _mm_movemask_epi8(_mm_or_si128(block, SpecialBytes16<attribute>(block))) == 0;
#else
    if (!IsAsciiRun(run))
        return false;
    if constexpr (attribute)
        return !HasAttributeSpecialByte(run.first) && !HasAttributeSpecialByte(run.last);
    else
        return !HasSpecialByte(run.first) && !HasSpecialByte(run.last);
#endif
}

} // namespace ruz
