// Running real programs from tests, to see the bytes and exit code a host
// would see.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace vela::test {

struct ProgramResult {
    int exitCode = -1;     ///< -N when signal N ended the program
    std::string out;       ///< everything written to standard output
    std::string err;       ///< everything written to standard error
    bool timedOut = false; ///< killed after the time-out (the test has failed)
};

/// Runs args[0] with args[1..] to its end, in `workDir` unless that is empty,
/// with `input` on its standard input (which is empty without it). A program
/// still running after `timeout` is killed and the test fails.
ProgramResult RunProgram(const std::vector<std::string>& args, const std::string& workDir = {},
                         const std::string& input = {},
                         std::chrono::milliseconds timeout = std::chrono::seconds(60));

/// `out` with every well-formed time stamp "[HH:NN:SS]" at the start of a
/// line (the start of the text, or after CR LF) replaced by the literal
/// "[HH:NN:SS]": the rest of a log can then be compared byte for byte, and a
/// malformed or missing stamp shows up in the comparison.
std::string MaskTimeStamps(const std::string& out);

} // namespace vela::test
