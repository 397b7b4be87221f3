// The platform's converter on Linux: iconv, by the names glibc gives the
// code pages.
#include "runtime/os_codepage.h"

#include "runtime/codepage.h"

#include <cerrno>
#include <iconv.h>
#include <vector>

namespace rt::os {
namespace {

std::string IconvName(std::uint16_t codePage) {
    if (codePage == 65001)
        return "UTF-8";
    if (codePage >= 1250 && codePage <= 1258)
        return "CP" + std::to_string(codePage);
    if (codePage >= 28591 && codePage <= 28605)
        return "ISO-8859-" + std::to_string(codePage - 28590);
    if (codePage == 20866)
        return "KOI8-R";
    if (codePage == 21866)
        return "KOI8-U";
    return {};
}

// Converts all of `in`; false when iconv does not know a name or refuses
// any of the text.
bool Convert(const char* to, const char* from, std::string_view in, std::string& out) {
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::vector<char> buffer(in.size() * 4 + 16);
    char* source = const_cast<char*>(in.data());
    std::size_t sourceLeft = in.size();
    char* target = buffer.data();
    std::size_t targetLeft = buffer.size();
    std::size_t result = ::iconv(cd, &source, &sourceLeft, &target, &targetLeft);
    // Converters that compose characters (Hebrew, Vietnamese) hold the last
    // one back until they are told the text has ended.
    if (result != static_cast<std::size_t>(-1))
        result = ::iconv(cd, nullptr, nullptr, &target, &targetLeft);
    ::iconv_close(cd);
    if (result == static_cast<std::size_t>(-1) || sourceLeft != 0)
        return false;
    out.assign(buffer.data(), buffer.size() - targetLeft);
    return true;
}

} // namespace

std::optional<std::u16string> PlatformToWide(std::uint16_t codePage, std::string_view bytes) {
    const std::string name = IconvName(codePage);
    std::string units;
    if (name.empty() || !Convert("UTF-16LE", name.c_str(), bytes, units))
        return std::nullopt;
    std::u16string wide(units.size() / 2, u'\0');
    for (std::size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(static_cast<unsigned char>(units[2 * i]) |
                                        static_cast<unsigned char>(units[2 * i + 1]) << 8);
    return wide;
}

std::optional<std::string> PlatformFromWide(std::uint16_t codePage, std::u16string_view units) {
    const std::string name = IconvName(codePage);
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t unit : units) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    std::string out;
    if (name.empty() || !Convert(name.c_str(), "UTF-16LE", bytes, out))
        return std::nullopt;
    return out;
}

std::uint16_t DefaultProcessCodePage() noexcept {
    return CodePageUtf8;
}

std::uint16_t AnsiProcessCodePage() noexcept {
    return 1252;
}

const CharTables* PlatformCharTables() noexcept {
    return nullptr;
}

} // namespace rt::os
