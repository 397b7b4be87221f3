// The entry: the whole life of the process. Reads the two named parameters,
// starts the parent-process watchdog, logs the command line, runs the cube
// builder and turns the outcome into the exit code. The only place where
// failures are caught.
#pragma once

#include <exception>
#include <string_view>

namespace vela {

/// Runs the plugin and returns the exit code: 0 after success, 1 after a
/// failure, which is logged first as one ERRX line "<kind>: <message>".
int RunPlugin() noexcept;

/// Kind name and message of a caught failure, as the ERRX line shows them.
/// The texts live as long as the exception does.
struct FailureText {
    std::string_view kind;
    std::string_view message;
};

/// Names any exception: an error of the run time by its own class name,
/// std::bad_alloc as EOutOfMemory, std::system_error as EOSError, any other
/// std::exception as Exception with its what(), anything else as Exception
/// "Unknown exception".
FailureText DescribeFailure(const std::exception_ptr& failure) noexcept;

} // namespace vela
