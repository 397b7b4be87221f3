// The platform's converter on Windows, and the choice of the process code
// page from the system's ANSI code page.
#include "runtime/os_codepage.h"

#include "runtime/codepage.h"
#include "runtime/windows/os_text.h"

#include <climits>

namespace rt::os {

std::uint16_t DefaultProcessCodePage() noexcept {
    // The tables are constant data, usable however early this runs.
    const UINT ansi = ::GetACP();
    if (ansi <= 0xFFFF && IsKnownCodePage(static_cast<std::uint16_t>(ansi)))
        return static_cast<std::uint16_t>(ansi);
    return 1252;
}

std::uint16_t AnsiProcessCodePage() noexcept {
    return DefaultProcessCodePage();
}

std::optional<std::u16string> PlatformToWide(std::uint16_t codePage, std::string_view bytes) {
    if (bytes.empty())
        return std::u16string();
    if (bytes.size() > INT_MAX / 2)
        return std::nullopt;
    const int size = static_cast<int>(bytes.size());
    const int length = ::MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
    if (length <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (::MultiByteToWideChar(codePage, 0, bytes.data(), size, wide.data(), length) != length)
        return std::nullopt;
    return std::u16string(wide.begin(), wide.end());
}

std::optional<std::string> PlatformFromWide(std::uint16_t codePage, std::u16string_view units) {
    if (units.empty())
        return std::string();
    if (units.size() > INT_MAX / 4)
        return std::nullopt;
    const std::wstring wide(units.begin(), units.end());
    const int size = static_cast<int>(wide.size());
    // No best fit: a character the code page lacks is "?", never a look-alike
    // that would name another file or say another word.
    const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int length =
        ::WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(length), '\0');
    if (::WideCharToMultiByte(codePage, flags, wide.data(), size, bytes.data(), length, nullptr,
                              nullptr) != length)
        return std::nullopt;
    return bytes;
}

namespace {

CharTables MakeCharTables() noexcept {
    CharTables tables;
    for (int c = 0; c < 256; ++c) {
        const char byte = static_cast<char>(c);
        tables.alpha[c] = ::IsCharAlphaA(byte) != FALSE;
        tables.alphaNumeric[c] = ::IsCharAlphaNumericA(byte) != FALSE;
        char lower = byte;
        char upper = byte;
        ::CharLowerBuffA(&lower, 1);
        ::CharUpperBuffA(&upper, 1);
        tables.lower[c] = static_cast<unsigned char>(lower);
        tables.upper[c] = static_cast<unsigned char>(upper);
    }
    return tables;
}

} // namespace

const CharTables* PlatformCharTables() noexcept {
    // One look-up per character afterwards, as with the run time's tables;
    // the system's classes are fixed for the life of the process.
    static const CharTables tables = MakeCharTables();
    const std::uint16_t process = ProcessCodePage();
    return ::GetACP() == process && process != CodePageUtf8 ? &tables : nullptr;
}

} // namespace rt::os
