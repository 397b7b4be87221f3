#include "runtime/linux/os_text.h"

#include "runtime/codepage.h"
#include "runtime/os_file.h"
#include "runtime/utf8.h"

#include <cerrno>

namespace rt::os {

std::string OsTextToAnsi(std::string_view bytes) {
    const auto& windows1252 = *SingleByteTable(1252);
    std::u16string wide;
    wide.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const Utf8Char c = DecodeUtf8(bytes, i);
        if (c.length == 0) {
            wide.push_back(windows1252[static_cast<unsigned char>(bytes[i])]);
            ++i;
            continue;
        }
        AppendUtf16(wide, c.code);
        i += c.length;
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
