// The process's standard output and standard error at the OS level, and its
// standard input. The console log writes here and ignores failures; programs
// whose output is data use the result, so that a full disk or a reader that
// has gone is never taken for success. Bytes pass unchanged both ways: no
// line-end translation, on Windows neither (the OS calls, not the C run
// time's text mode).
#pragma once

#include <cstddef>
#include <string_view>

namespace rt::os {

enum class StdChannel { Output, Error };

/// Writes all the bytes, in one piece where the OS allows (so a reader never
/// sees half a line). Returns 0, or the OS error code of the write that
/// failed; a reader that has gone gives EPIPE and never ends the process.
int WriteStdChannel(StdChannel channel, std::string_view bytes) noexcept;

/// Reads what standard input holds now, up to `count` bytes, waiting for at
/// least one unless it has ended; `got` is how many, 0 at its end (a pipe
/// whose writer has gone is an end, not an error). Returns 0, or the OS error
/// code, `got` then 0.
int ReadStdInput(void* buffer, std::size_t count, std::size_t& got) noexcept;

} // namespace rt::os
