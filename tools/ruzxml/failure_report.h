// How ruzxml reports a failure: one line "FILE: KIND: MESSAGE" on standard
// error, FILE as the user typed it, KIND and MESSAGE being the error's class
// name and message as the library raised them.
#pragma once

#include "runtime/failure_text.h"

#include <exception>
#include <string_view>

namespace ruzxml {

/// The names standing for standard input and standard output where a line
/// names a file.
inline constexpr std::string_view kStdInName = "<stdin>";
inline constexpr std::string_view kStdOutName = "<stdout>";

using rt::DescribeFailure;
using rt::FailureText;

/// Writes the failure's line for `file`. Never fails, also when memory has
/// run out; a line that cannot be written is lost.
void ReportFailure(std::string_view file, const std::exception_ptr& failure) noexcept;

/// Runs `step`; a failure is reported for `file` and gives false.
template <class Step>
bool Attempt(std::string_view file, Step&& step) noexcept {
    try {
        step();
        return true;
    } catch (...) {
        ReportFailure(file, std::current_exception());
        return false;
    }
}

} // namespace ruzxml
