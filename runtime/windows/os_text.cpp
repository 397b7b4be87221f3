#include "runtime/windows/os_text.h"

#include "runtime/codepage.h"
#include "runtime/os_file.h"

namespace rt::os {

std::wstring AnsiToOsText(std::string_view text) {
    const std::u16string wide = AnsiToWide(text);
    return std::wstring(wide.begin(), wide.end());
}

std::string OsTextToAnsi(std::wstring_view text) {
    return WideToAnsi(std::u16string(text.begin(), text.end()));
}

bool AnsiPathToOs(std::string_view path, std::wstring& osPath, int& error) {
    if (path.empty()) {
        error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    if (path.find('\0') != std::string_view::npos) {
        error = ERROR_INVALID_NAME;
        return false;
    }
    // "?" is where the process code page lost a character on the way in; it
    // is also a wildcard that no Windows file name may hold, so every "?" is
    // refused alike, with the same message as on any other platform.
    if (path.find('?') != std::string_view::npos) {
        error = kInvalidNameError;
        return false;
    }
    osPath = AnsiToOsText(path);
    error = 0;
    return true;
}

} // namespace rt::os
