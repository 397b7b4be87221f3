// Code pages: conversion of 8-bit text between the code pages that XML
// declarations may name and UTF-16, and the letter classes of the process
// code page. The conversions are stateless table look-ups, never a switch of
// the process locale (a watchdog thread runs beside the main thread).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rt {

#if defined(_WIN32)
namespace os {
std::uint16_t ChooseProcessCodePage() noexcept;
} // namespace os
/// The code page of all 8-bit text inside the program. On Windows it is the
/// system's ANSI code page (GetACP), the code page of the 8-bit text the OS
/// hands over (the command line), when it is one of the single-byte code
/// pages below; otherwise (a multi-byte or UTF-8 ANSI code page) it is
/// Windows-1252, and text from the OS is converted to it.
inline const std::uint16_t ProcessCodePage = os::ChooseProcessCodePage();
#else
/// The code page of all 8-bit text inside the program. On Linux it is fixed
/// to Windows-1252 (Western European).
inline constexpr std::uint16_t ProcessCodePage = 1252;
#endif
inline constexpr std::uint16_t CodePageUtf8 = 65001;

/// True when `codePage` is UTF-8 or one of the single-byte code pages known to
/// the run time: 1250-1258, 28591-28599, 28603, 28605, 20866 (KOI8-R) and
/// 21866 (KOI8-U).
bool IsKnownCodePage(std::uint16_t codePage) noexcept;

/// 8-bit text in `codePage` to UTF-16. Bytes a single-byte table leaves
/// undefined are the C1 controls of the same value from 0x80 to 0x9F and
/// U+FFFD above; malformed UTF-8 gives U+FFFD per bad byte. An unknown code
/// page raises EConvertError "Code page %d is not supported".
std::u16string CodePageToWide(std::uint16_t codePage, std::string_view text);
/// UTF-16 to 8-bit text in `codePage`; a character the code page lacks
/// becomes "?" (one per character, so a surrogate pair gives one "?"), never
/// a byte the table leaves undefined. For UTF-8 a lone surrogate becomes
/// U+FFFD. Unknown code pages raise as above.
std::string WideToCodePage(std::uint16_t codePage, std::u16string_view text);

/// Shorthands for the process code page.
std::u16string AnsiToWide(std::string_view text);
std::string WideToAnsi(std::u16string_view text);
/// Process-code-page text to UTF-8, one UTF-16 unit at a time (surrogates are
/// encoded on their own as three bytes each, as the data packet expects).
std::string AnsiToUtf8(std::string_view text);

// Building blocks for converting whole buffers without allocating (the XML
// parser's 16 KB blocks, the data packet). The tables live as long as the
// process.

/// The UTF-16 unit of each byte of single-byte `codePage`; nullptr for UTF-8
/// and unknown code pages.
const std::array<char16_t, 256>* SingleByteTable(std::uint16_t codePage) noexcept;
/// Each byte of single-byte `codePage` as the process-code-page byte of the
/// same character, "?" where the process code page lacks it; nullptr as above.
const std::array<char, 256>* CodePageToAnsiMap(std::uint16_t codePage) noexcept;
/// Each process-code-page byte as the byte of single-byte `codePage` holding
/// the same character, "?" where `codePage` lacks it; nullptr as above.
const std::array<char, 256>* AnsiToCodePageMap(std::uint16_t codePage) noexcept;
/// One UTF-16 unit as a process-code-page byte; "?" when the code page lacks it.
char WideCharToAnsi(char16_t unit) noexcept;
/// WideCharToAnsi of every unit, indexed by the unit: for loops that convert
/// many characters.
const std::array<char, 0x10000>& AnsiOfUnits() noexcept;
/// UTF-16 units into `out`, which has room for units.size() bytes; returns the
/// number of bytes written: one per unit, except one "?" per surrogate pair.
std::size_t WideToAnsiBuffer(std::u16string_view units, char* out) noexcept;
/// The UTF-8 form (1 to 3 bytes) of one process-code-page character.
std::string_view AnsiCharToUtf8(unsigned char c) noexcept;

/// The letter class of the process code page.
bool IsCharAlpha(unsigned char c) noexcept;
/// Letters, the digits 0-9 and the superscript digits of the process code page.
bool IsCharAlphaNumeric(unsigned char c) noexcept;
/// Lower-case mapping of one character of the process code page.
unsigned char CharLower(unsigned char c) noexcept;
/// Upper-case mapping of one character of the process code page.
unsigned char CharUpper(unsigned char c) noexcept;
/// Equality of two texts ignoring letter case by the process code page's
/// mapping (same length, and each pair of characters lower-cases alike).
bool SameTextAnsi(std::string_view a, std::string_view b) noexcept;

// Writing whole buffers of UTF-8 (the text XML saver).

/// The UTF-8 form of every process-code-page byte: element 0 is the length
/// (1 to 3), the bytes follow, unused ones zero.
const std::array<std::array<char, 4>, 256>& AnsiUtf8Table() noexcept;

} // namespace rt
