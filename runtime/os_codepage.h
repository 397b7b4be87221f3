// The platform's own code-page converter, beside the run time's tables. The
// program converts with the tables (codepage.h), so that its bytes are the
// same on every platform; the converter is the reference the tables are
// checked against on each platform, and the OS's way into its 8-bit text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rt::os {

/// The process code page when none was set: on Windows the system's ANSI
/// code page when the run time knows it (UTF-8 included), else
/// Windows-1252; on Linux UTF-8, the encoding of its file names and
/// terminals.
std::uint16_t DefaultProcessCodePage() noexcept;
/// What UseAnsiProcessCodePage sets: the default on Windows, Windows-1252 on
/// Linux.
std::uint16_t AnsiProcessCodePage() noexcept;

/// 8-bit text in `codePage` to UTF-16 by the platform's converter (Windows:
/// MultiByteToWideChar; Linux: iconv). Nothing when the platform does not
/// know the code page or refuses the text.
std::optional<std::u16string> PlatformToWide(std::uint16_t codePage, std::string_view bytes);
/// UTF-16 to 8-bit text in `codePage` by the platform's converter (Windows:
/// WideCharToMultiByte, "?" for a character the code page lacks, no best-fit
/// guesses; Linux: iconv, which refuses such text). Nothing as above.
std::optional<std::string> PlatformFromWide(std::uint16_t codePage, std::u16string_view units);

/// The platform's letter classes and case mappings of each byte of the
/// process code page.
struct CharTables {
    std::array<bool, 256> alpha{};
    std::array<bool, 256> alphaNumeric{};
    std::array<unsigned char, 256> lower{};
    std::array<unsigned char, 256> upper{};
};
/// On Windows the tables of IsCharAlphaA, IsCharAlphaNumericA, CharLowerBuffA
/// and CharUpperBuffA, made on first use, when the process code page is the
/// single-byte ANSI code page they classify. Nothing otherwise, and nothing
/// on Linux, where the run time's own tables of each code page stand in.
const CharTables* PlatformCharTables() noexcept;

} // namespace rt::os
