// Internal: the generated tables of the single-byte code pages
// (codepage_tables.cpp, written by tools/gen_codepages.py). Only the code-page
// conversions read them; everyone else goes through runtime/codepage.h.
#pragma once

#include <array>
#include <cstdint>

namespace rt::detail {

/// One entry of a reverse index: the byte that holds a UTF-16 unit.
struct ReverseEntry {
    char16_t unit;
    std::uint8_t byte;
};

/// A single-byte code page. Bytes 0-127 are ASCII in every table (the
/// generator checks it), so the reverse index covers only the upper half.
struct SingleByteCodePage {
    std::uint16_t codePage;
    std::array<char16_t, 256> toWide;
    /// Entries in use in `upper`: fewer than 128 when bytes above 0x9F are
    /// undefined (they read as U+FFFD and hold no character to write).
    std::uint16_t upperCount;
    /// Upper-half bytes sorted by unit, one entry per unit.
    std::array<ReverseEntry, 128> upper;
    /// Bitsets by byte (bit b % 8 of element b / 8): the bytes that hold a
    /// letter, and those that hold a digit, superscript digits included.
    std::array<std::uint8_t, 32> letters;
    std::array<std::uint8_t, 32> digits;
    /// The lower- and upper-case byte of each byte from 0x80 up; a byte
    /// whose partner is not in the page maps to itself.
    std::array<std::uint8_t, 128> lowerHalf;
    std::array<std::uint8_t, 128> upperHalf;
};

extern const std::array<SingleByteCodePage, 22> kSingleByteCodePages;

} // namespace rt::detail
