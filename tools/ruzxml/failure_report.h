// How ruzxml reports a failure: one line "FILE: KIND: MESSAGE" on standard
// error, KIND and MESSAGE being the error's class name and message as the
// library raised them.
#pragma once

#include <exception>
#include <string_view>

namespace ruzxml {

/// The name standing for standard output where a line names a file.
inline constexpr std::string_view kStdOutName = "<stdout>";

/// Kind name and message of a caught failure. The texts live as long as the
/// exception does.
struct FailureText {
    std::string_view kind;
    std::string_view message;
};

/// An error of the run time by its own class name, std::bad_alloc as
/// EOutOfMemory, any other std::exception as Exception with its what(),
/// anything else as Exception "Unknown exception".
FailureText DescribeFailure(const std::exception_ptr& failure) noexcept;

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
