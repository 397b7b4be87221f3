// Properties a fuzz target asserts about the code under test. A broken one is
// a fault: in a fuzzing run the process aborts, so that the engine keeps the
// input; the replay test installs a handler that raises instead, so that one
// bad file fails one test and the others still run.
#pragma once

#include <string>

namespace vela::fuzz {

/// Called with the full report of a broken property; must not return
/// normally (raise or end the process).
using CheckFailureHandler = void (*)(const std::string& report);

/// Installs `handler` for all later failures; nullptr restores the default,
/// which prints the report on standard error and aborts.
void SetCheckFailureHandler(CheckFailureHandler handler) noexcept;

[[noreturn]] void CheckFailed(const char* condition, const char* file, int line,
                              const std::string& detail);

} // namespace vela::fuzz

// `detail` is only evaluated when the check fails, so it may be costly.
#define VELA_FUZZ_CHECK(condition, detail)                                                         \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::vela::fuzz::CheckFailed(#condition, __FILE__, __LINE__, (detail));                   \
    } while (0)
