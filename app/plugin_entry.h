// The entry: the whole life of the process. Reads the two named parameters,
// starts the parent-process watchdog, logs the command line, runs the cube
// builder and turns the outcome into the exit code. The only place where
// failures are caught.
#pragma once

#include "runtime/failure_text.h"

namespace vela {

/// Runs the plugin on the arguments main() received and returns the exit
/// code: 0 after success, 1 after a failure, which is logged first as one
/// ERRX line "<kind>: <message>".
int RunPlugin(int argc, const char* const* argv) noexcept;

/// The entry names failures as the run time does (runtime/failure_text.h).
using rt::DescribeFailure;
using rt::FailureText;

} // namespace vela
