// How a caught failure is named where the user reads it: the entry's ERRX
// line and ruzxml's error line show the same kind and message for the same
// failure.
#pragma once

#include <exception>
#include <string_view>

namespace rt {

/// Kind name and message of a caught failure. The texts live as long as the
/// exception does.
struct FailureText {
    std::string_view kind;
    std::string_view message;
};

/// Names any exception: an error of the run time by its own class name,
/// std::bad_alloc as EOutOfMemory, std::system_error as EOSError, any other
/// std::exception as Exception with its what(), anything else as Exception
/// "Unknown exception".
FailureText DescribeFailure(const std::exception_ptr& failure) noexcept;

} // namespace rt
