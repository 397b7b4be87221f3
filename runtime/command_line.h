// The program's command line. main() hands its arguments in once; they are
// converted to the process code page there and kept, so any part of the
// program can look a parameter up without argv being passed around.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rt::os {

/// Keeps the arguments main() received, converted from the OS's text to the
/// process code page (on Linux: UTF-8, a byte that is not UTF-8 taken as
/// Windows-1252, a character the code page lacks as "?"; on Windows: the
/// ANSI code page, which is the process code page). Called first thing
/// in main(), before another thread runs; a later call replaces them.
void InitCommandLine(int argc, const char* const* argv);

/// The arguments kept by InitCommandLine, argument 0 being the program path
/// as it was started. Empty before InitCommandLine.
const std::vector<std::string>& CommandLineArguments() noexcept;

/// The same arguments exactly as main() received them, unconverted (on
/// Linux the bytes the shell passed, UTF-8 by convention; on Windows the
/// ANSI code page's text): for showing a file name back to the user as it
/// was typed, where the converted one may have lost characters. Empty
/// before InitCommandLine.
const std::vector<std::string>& CommandLineArgumentsAsTyped() noexcept;

/// The command line as one text, as the OS keeps it for the process: the
/// program path and every argument with the quoting as typed (on Windows,
/// GetCommandLineA), in the process code page. Nothing where the OS hands a
/// program its arguments already split and keeps no such text (Linux).
std::optional<std::string> RawCommandLine();

} // namespace rt::os
