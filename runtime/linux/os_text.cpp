#include "runtime/linux/os_text.h"

#include "runtime/codepage.h"
#include "runtime/os_file.h"

#include <cerrno>

namespace rt::os {
namespace {

// The well-formed UTF-8 sequences by their first byte: the length, the bits
// the first byte carries and the range of the second byte, which is narrower
// where the full range would let in overlong forms, surrogates or code
// points beyond U+10FFFF. Every further byte is 80 to BF.
struct LeadByte {
    unsigned char first, last;
    std::size_t length;
    unsigned char bits, low, high;
};
constexpr LeadByte kLeadBytes[] = {
    {0xC2, 0xDF, 2, 0x1F, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0x0F, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x0F, 0x80, 0xBF}, {0xED, 0xED, 3, 0x0F, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x0F, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x07, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x07, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x07, 0x80, 0x8F},
};

// The length of the well-formed UTF-8 sequence at the start of `bytes`, with
// its code point; 0 when the first byte starts none.
std::size_t DecodeUtf8(std::string_view bytes, char32_t& code) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (byte(0) < 0x80) {
        code = byte(0);
        return 1;
    }
    for (const LeadByte& lead : kLeadBytes) {
        if (byte(0) < lead.first || byte(0) > lead.last)
            continue;
        if (bytes.size() < lead.length || byte(1) < lead.low || byte(1) > lead.high)
            return 0;
        code = byte(0) & lead.bits;
        for (std::size_t i = 1; i < lead.length; ++i) {
            if ((byte(i) & 0xC0) != 0x80)
                return 0;
            code = (code << 6) | (byte(i) & 0x3Fu);
        }
        return lead.length;
    }
    return 0;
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
