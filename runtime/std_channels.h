// The process's standard output and standard error at the OS level. The
// console log writes here and ignores failures; programs whose output is
// data use the result, so that a full disk or a reader that has gone is never
// taken for success.
#pragma once

#include <string_view>

namespace rt::os {

enum class StdChannel { Output, Error };

/// Writes all the bytes, in one piece where the OS allows (so a reader never
/// sees half a line). Returns 0, or the OS error code of the write that
/// failed; a reader that has gone gives EPIPE and never ends the process.
int WriteStdChannel(StdChannel channel, std::string_view bytes) noexcept;

} // namespace rt::os
