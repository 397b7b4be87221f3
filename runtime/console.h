// Standard output, the program's only channel for messages besides its data
// file and exit code.
#pragma once

#include <string_view>

namespace rt::os {

/// Writes the bytes unchanged to standard output, in one piece where the OS
/// allows (so a reader never sees half a line). Nothing is buffered, so
/// nothing is lost by an immediate process exit. Failures (no reader, closed
/// or invalid output) are ignored and never end the process.
void WriteStdOut(std::string_view bytes) noexcept;

} // namespace rt::os
