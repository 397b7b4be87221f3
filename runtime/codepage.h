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

inline constexpr std::uint16_t CodePageUtf8 = 65001;

/// The code page of all 8-bit text inside the process: UTF-8 (65001) or one
/// of the single-byte code pages below. Unless set, it is chosen on first
/// use: on Windows the system's ANSI code page (GetACP) when it is UTF-8 or
/// one of the single-byte code pages, otherwise Windows-1252, and text from
/// the OS is converted to it; elsewhere UTF-8.
std::uint16_t ProcessCodePage() noexcept;
/// Sets the process code page. Text already held keeps its bytes, so this
/// belongs before the first text is made, at the start of the program.
/// Raises EConvertError "Code page %d is not supported" for any code page
/// IsKnownCodePage refuses.
void SetProcessCodePage(std::uint16_t codePage);
/// Sets the process code page the way the platform's own 8-bit text is
/// encoded for programs that were never told otherwise: the ANSI code page
/// on Windows (as by default), Windows-1252 elsewhere. For a program whose
/// bytes (log lines, paths, data) must stay as they were before UTF-8
/// became the default.
void UseAnsiProcessCodePage();
/// Whether the process code page is UTF-8: 8-bit text holds UTF-8, and a
/// character may take up to four bytes.
inline bool ProcessCodePageIsUtf8() noexcept {
    return ProcessCodePage() == 65001;
}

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

/// Shorthands for the process code page. With UTF-8, malformed bytes read
/// as U+FFFD, one per byte, and a lone surrogate is written as U+FFFD.
std::u16string AnsiToWide(std::string_view text);
std::string WideToAnsi(std::u16string_view text);
/// Process-code-page text to UTF-8. From a single-byte code page one UTF-16
/// unit at a time (the data packet expects it so); from UTF-8 the text as it
/// is, each byte that is not part of a well-formed sequence as "?".
std::string AnsiToUtf8(std::string_view text);

/// The UTF-8 form of a code point up to U+10FFFF (surrogates excluded)
/// into `out` (room for 4 bytes); returns its length.
std::size_t CharToUtf8(char32_t code, char* out) noexcept;
/// One character as process-code-page text into `out` (room for 4 bytes);
/// returns the bytes written: "?" for a character the code page lacks, a
/// surrogate, or a number beyond U+10FFFF.
std::size_t CharToAnsi(char32_t code, char* out) noexcept;

// Building blocks for converting whole buffers without allocating (the XML
// parser's 16 KB blocks, the data packet). The tables live as long as the
// process. The ones "of the process code page" exist only while it is a
// single-byte one: with UTF-8 they are null, and callers convert by
// character.

/// The UTF-16 unit of each byte of single-byte `codePage`; nullptr for UTF-8
/// and unknown code pages.
const std::array<char16_t, 256>* SingleByteTable(std::uint16_t codePage) noexcept;
/// The UTF-8 form of every byte of single-byte `codePage` (element 0 the
/// length, 1 to 3, the bytes after it); nullptr for UTF-8 and unknown code
/// pages.
const std::array<std::array<char, 4>, 256>* Utf8FormsOf(std::uint16_t codePage) noexcept;
/// Each byte of single-byte `codePage` as the process-code-page byte of the
/// same character, "?" where the process code page lacks it; nullptr as
/// above, and while the process code page is UTF-8.
const std::array<char, 256>* CodePageToAnsiMap(std::uint16_t codePage) noexcept;
/// Each process-code-page byte as the byte of single-byte `codePage` holding
/// the same character, "?" where `codePage` lacks it; nullptr as above.
const std::array<char, 256>* AnsiToCodePageMap(std::uint16_t codePage) noexcept;
/// The byte of single-byte `codePage` that holds `unit`, or -1 when it holds
/// none (UTF-8 and unknown code pages included).
int ByteOfUnit(std::uint16_t codePage, char16_t unit) noexcept;
/// One UTF-16 unit as a byte of the single-byte process code page; "?" when
/// the code page lacks it. Not for UTF-8.
char WideCharToAnsi(char16_t unit) noexcept;
/// WideCharToAnsi of every unit, indexed by the unit: for loops that convert
/// many characters. Not for UTF-8.
const std::array<char, 0x10000>& AnsiOfUnits() noexcept;
/// UTF-16 units into `out`, which has room for units.size() bytes (three
/// times as many when the process code page is UTF-8); returns the number
/// of bytes written. For a single-byte code page one per unit, except one
/// "?" per surrogate pair.
std::size_t WideToAnsiBuffer(std::u16string_view units, char* out) noexcept;
/// The UTF-8 form (1 to 3 bytes) of one character of the single-byte
/// process code page. Not for UTF-8.
std::string_view AnsiCharToUtf8(unsigned char c) noexcept;

/// The letter class of the process code page. With UTF-8 every byte from
/// 0x80 up counts as a letter: each is part of a character beyond ASCII,
/// and names may hold any of those.
bool IsCharAlpha(unsigned char c) noexcept;
/// Letters, the digits 0-9 and the superscript digits of the process code page.
bool IsCharAlphaNumeric(unsigned char c) noexcept;
/// The two classes above of every byte at once (a table made for a code
/// page asks for them all).
void LetterClasses(std::array<bool, 256>& alpha, std::array<bool, 256>& alphaNumeric) noexcept;
/// Lower-case mapping of one character of the process code page (ASCII
/// only, with UTF-8).
unsigned char CharLower(unsigned char c) noexcept;
/// Upper-case mapping of one character of the process code page (ASCII
/// only, with UTF-8).
unsigned char CharUpper(unsigned char c) noexcept;
/// Equality of two texts ignoring letter case by the process code page's
/// mapping (same length, and each pair of characters lower-cases alike).
bool SameTextAnsi(std::string_view a, std::string_view b) noexcept;

// Writing whole buffers of UTF-8 (the text XML saver).

/// The UTF-8 form of every byte of the single-byte process code page:
/// element 0 is the length (1 to 3), the bytes follow, unused ones zero.
/// Not for UTF-8.
const std::array<std::array<char, 4>, 256>& AnsiUtf8Table() noexcept;

/// The length of the well-formed UTF-8 sequence at `p` (p < end), or 0
/// when the bytes there start none (as rt::DecodeUtf8).
std::size_t Utf8SequenceLength(const unsigned char* p, const unsigned char* end) noexcept;
/// The offset of the first byte of `text` that is not part of a well-formed
/// UTF-8 sequence, or text.size() when there is none. A sequence that the
/// end of `text` cuts counts as not well-formed.
std::size_t FindIllFormedUtf8(std::string_view text) noexcept;
/// FindIllFormedUtf8 with its first pass going `width` bytes a step: 16
/// (with SSE2), 32 (where HasWideUtf8Steps()), any other width a sequence
/// at a time only; the answer is the same. FindIllFormedUtf8 takes the
/// widest the processor has; tests take each.
std::size_t FindIllFormedUtf8Stepping(std::string_view text, std::size_t width) noexcept;
/// Whether the processor and the system have the 32-byte steps.
bool HasWideUtf8Steps() noexcept;

} // namespace rt
