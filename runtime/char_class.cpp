// Letter classes and case mappings of the process code page, as the
// platform classifies its characters: on Windows the system's own classes
// (IsCharAlphaA and its kin) when the process code page is the system's
// single-byte one, elsewhere the generated tables of each code page (Unicode's
// letters and digits). Tables rather than the C locale: the locale is
// process-wide state and differs between machines.
#include "runtime/codepage.h"
#include "runtime/codepage_tables.h"
#include "runtime/os_codepage.h"

#include <array>
#include <mutex>

namespace rt {
namespace {

using detail::kSingleByteCodePages;
using detail::SingleByteCodePage;

bool InSet(const std::array<std::uint8_t, 32>& set, unsigned char c) noexcept {
    return (set[c / 8] >> (c % 8)) & 1;
}

// The classes of one code page, laid out as the platform's are.
os::CharTables MakeTables(const SingleByteCodePage* page) noexcept {
    os::CharTables tables;
    for (int c = 0; c < 256; ++c) {
        const auto byte = static_cast<unsigned char>(c);
        if (!page) {
            // UTF-8: any byte beyond ASCII is part of a character beyond it,
            // a letter as far as names go; case is ASCII's alone.
            const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
            tables.alpha[c] = letter;
            tables.alphaNumeric[c] = letter || (c >= '0' && c <= '9');
        } else {
            tables.alpha[c] = InSet(page->letters, byte);
            tables.alphaNumeric[c] = tables.alpha[c] || InSet(page->digits, byte);
        }
        tables.lower[c] = tables.upper[c] = byte;
        if (c >= 'A' && c <= 'Z')
            tables.lower[c] = static_cast<unsigned char>(c + 32);
        if (c >= 'a' && c <= 'z')
            tables.upper[c] = static_cast<unsigned char>(c - 32);
        if (page && c >= 0x80) {
            tables.lower[c] = page->lowerHalf[c - 0x80];
            tables.upper[c] = page->upperHalf[c - 0x80];
        }
    }
    return tables;
}

// The tables of the process code page as it stands: each code page's made
// once, on first use.
const os::CharTables& Tables() noexcept {
    const std::uint16_t codePage = ProcessCodePage();
    if (const os::CharTables* platform = os::PlatformCharTables())
        return *platform;
    static std::array<std::once_flag, kSingleByteCodePages.size() + 1> made;
    static std::array<const os::CharTables*, kSingleByteCodePages.size() + 1> tables{};
    std::size_t index = kSingleByteCodePages.size(); // UTF-8's slot
    const SingleByteCodePage* page = nullptr;
    for (std::size_t i = 0; i < kSingleByteCodePages.size(); ++i)
        if (kSingleByteCodePages[i].codePage == codePage) {
            index = i;
            page = &kSingleByteCodePages[i];
        }
    std::call_once(made[index], [&] { tables[index] = new os::CharTables(MakeTables(page)); });
    return *tables[index];
}

} // namespace

bool IsCharAlpha(unsigned char c) noexcept {
    return Tables().alpha[c];
}
bool IsCharAlphaNumeric(unsigned char c) noexcept {
    return Tables().alphaNumeric[c];
}
void LetterClasses(std::array<bool, 256>& alpha, std::array<bool, 256>& alphaNumeric) noexcept {
    const os::CharTables& tables = Tables();
    alpha = tables.alpha;
    alphaNumeric = tables.alphaNumeric;
}
unsigned char CharLower(unsigned char c) noexcept {
    return Tables().lower[c];
}
unsigned char CharUpper(unsigned char c) noexcept {
    return Tables().upper[c];
}

bool SameTextAnsi(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size())
        return false;
    const std::array<unsigned char, 256>& lower = Tables().lower;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower[static_cast<unsigned char>(a[i])] != lower[static_cast<unsigned char>(b[i])])
            return false;
    return true;
}

} // namespace rt
