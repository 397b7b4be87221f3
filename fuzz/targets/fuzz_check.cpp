/*
 * Builds one report string from a broken property and hands it to the process-wide handler, or
 * prints it and aborts when none is set.
 */
#include "fuzz/targets/fuzz_check.h"

#include <cstdio>
#include <cstdlib>

namespace vela::fuzz {
namespace {

CheckFailureHandler failureHandler = nullptr;

} // namespace

void SetCheckFailureHandler(CheckFailureHandler handler) noexcept {
    failureHandler = handler;
}

void CheckFailed(const char* condition, const char* file, int line, const std::string& detail) {
    const std::string report = std::string(file) + ":" + std::to_string(line) +
                               ": check failed: " + condition +
                               (detail.empty() ? std::string() : "\n  " + detail);
    if (failureHandler)
        failureHandler(report);
    // Also reached if a handler returns, which keeps the [[noreturn]] promise.
    std::fprintf(stderr, "%s\n", report.c_str());
    std::fflush(stderr);
    std::abort();
}

} // namespace vela::fuzz
