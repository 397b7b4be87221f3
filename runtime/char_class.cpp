// Letter classes and case mappings of the process code page, as the
// platform classifies its characters: on Windows the system's own classes
// (IsCharAlphaA and its kin), elsewhere fixed tables of Windows-1252. Fixed
// tables rather than the C locale: the locale is process-wide state and
// differs between machines.
#include "runtime/codepage.h"
#include "runtime/os_codepage.h"

#include <array>

namespace rt {
namespace {

constexpr std::uint8_t kAlpha = 1;
constexpr std::uint8_t kDigit = 2;

constexpr std::array<std::uint8_t, 256> MakeClasses() {
    std::array<std::uint8_t, 256> t{};
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] = kAlpha;
    for (int c = 'a'; c <= 'z'; ++c)
        t[c] = kAlpha;
    for (int c = '0'; c <= '9'; ++c)
        t[c] = kDigit;
    for (int c : {0x83, 0x88, 0x8A, 0x8C, 0x8E, 0x9A, 0x9C, 0x9E, 0x9F, 0xAA, 0xB5, 0xBA})
        t[c] = kAlpha;
    for (int c = 0xC0; c <= 0xFF; ++c)
        if (c != 0xD7 && c != 0xF7)
            t[c] = kAlpha;
    // Superscript two, three and one count as digits, not as letters.
    t[0xB2] = t[0xB3] = t[0xB9] = kDigit;
    return t;
}

constexpr std::array<std::uint8_t, 256> MakeLower() {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = static_cast<std::uint8_t>(c);
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] = static_cast<std::uint8_t>(c + 32);
    t[0x8A] = 0x9A; // S caron
    t[0x8C] = 0x9C; // OE
    t[0x8E] = 0x9E; // Z caron
    t[0x9F] = 0xFF; // Y diaeresis
    for (int c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7)
            t[c] = static_cast<std::uint8_t>(c + 32);
    return t;
}

constexpr std::array<std::uint8_t, 256> MakeUpper() {
    std::array<std::uint8_t, 256> lower = MakeLower();
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = static_cast<std::uint8_t>(c);
    for (int c = 0; c < 256; ++c)
        if (lower[c] != c)
            t[lower[c]] = static_cast<std::uint8_t>(c);
    return t;
}

constexpr auto kClasses = MakeClasses();
constexpr auto kLower = MakeLower();
constexpr auto kUpper = MakeUpper();

const os::CharTables* Platform() noexcept {
    static const os::CharTables* const tables = os::PlatformCharTables();
    return tables;
}

const std::array<unsigned char, 256>& LowerTable() noexcept {
    const os::CharTables* platform = Platform();
    return platform ? platform->lower : kLower;
}

} // namespace

bool IsCharAlpha(unsigned char c) noexcept {
    const os::CharTables* platform = Platform();
    return platform ? platform->alpha[c] : kClasses[c] == kAlpha;
}
bool IsCharAlphaNumeric(unsigned char c) noexcept {
    const os::CharTables* platform = Platform();
    return platform ? platform->alphaNumeric[c] : kClasses[c] != 0;
}
unsigned char CharLower(unsigned char c) noexcept {
    return LowerTable()[c];
}
unsigned char CharUpper(unsigned char c) noexcept {
    const os::CharTables* platform = Platform();
    return platform ? platform->upper[c] : kUpper[c];
}

bool SameTextAnsi(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size())
        return false;
    const std::array<unsigned char, 256>& lower = LowerTable();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower[static_cast<unsigned char>(a[i])] != lower[static_cast<unsigned char>(b[i])])
            return false;
    return true;
}

} // namespace rt
