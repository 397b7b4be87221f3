#include "runtime/linux/os_text.h"

#include "runtime/codepage.h"
#include "runtime/os_file.h"

#include <cerrno>
#include <cstdint>

namespace rt::os {
namespace {

// The length of the well-formed UTF-8 sequence at the start of `bytes` and
// its code point; 0 when the first byte starts none. Overlong forms,
// surrogates and code points beyond U+10FFFF are not well-formed.
std::size_t DecodeUtf8(std::string_view bytes, char32_t& code) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (bytes.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(i);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
            return 0;
        code = (code << 6) | (next & 0x3Fu);
    }
    return length;
}

} // namespace

std::string OsTextToAnsi(std::string_view bytes) {
    const auto& windows1252 = *SingleByteTable(1252);
    std::u16string wide;
    wide.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t code = 0;
        std::size_t length = DecodeUtf8(bytes, code);
        if (length == 0) {
            wide.push_back(windows1252[static_cast<unsigned char>(bytes.front())]);
            length = 1;
        } else if (code >= 0x10000) {
            code -= 0x10000;
            wide.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            wide.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            wide.push_back(static_cast<char16_t>(code));
        }
        bytes.remove_prefix(length);
    }
    return WideToAnsi(wide);
}

bool AnsiPathToOs(std::string_view path, std::string& osPath, int& error) {
    if (path.empty() || path.find('\0') != std::string_view::npos) {
        error = ENOENT;
        return false;
    }
    // "?" is where the process code page lost a character on the way in (a
    // Cyrillic name from UTF-8 text, say): used as it stands it would name
    // another file, and report success. It cannot be told from a "?" that was
    // typed, but the host's platform allows "?" in no file name, so no path a
    // host passes holds one on purpose, and every "?" is refused alike.
    if (path.find('?') != std::string_view::npos) {
        error = kInvalidNameError;
        return false;
    }
    osPath = AnsiToUtf8(path);
    error = 0;
    return true;
}

} // namespace rt::os
