// Text crossing the Win32 calls. Inside the program all text is 8-bit in the
// process code page; the OS is called through its UTF-16 ("W") entry points,
// so that a path reaches the file system exactly as the process code page
// spells it, without the best-fit guesses of the 8-bit ("A") entry points.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>

namespace rt::os {

/// Process-code-page text as UTF-16 for the OS.
std::wstring AnsiToOsText(std::string_view text);
/// UTF-16 from the OS as process-code-page text; a character the code page
/// lacks becomes "?".
std::string OsTextToAnsi(std::wstring_view text);

/// A process-code-page path as the OS names it. False, with `error` set to
/// a Win32 error code or kInvalidNameError, for a path no file can have: an
/// empty one, one holding NUL, and one holding "?" (see kInvalidNameError).
bool AnsiPathToOs(std::string_view path, std::wstring& osPath, int& error);

/// The calling thread's last Win32 error as the int the run time passes on.
inline int LastError() noexcept {
    return static_cast<int>(::GetLastError());
}

} // namespace rt::os
