// Text crossing the Linux system calls. Arguments, file names and the current
// folder are bytes to Linux, UTF-8 by convention; inside the program all text
// is in the process code page. The conversion happens here, where the text
// crosses, and nowhere else.
#pragma once

#include <string>
#include <string_view>

namespace rt::os {

/// Bytes from the OS as process-code-page text. Well-formed UTF-8 sequences
/// are decoded; a byte that starts none is taken as a Windows-1252 character,
/// so text from a program that writes that code page still arrives. A
/// character the process code page lacks becomes "?".
std::string OsTextToAnsi(std::string_view bytes);

/// A process-code-page path as Linux names it (UTF-8). False, with `error`
/// set, for a path no file can have: an empty one, one holding NUL, and one
/// holding "?" (see kInvalidNameError).
bool AnsiPathToOs(std::string_view path, std::string& osPath, int& error);

} // namespace rt::os
