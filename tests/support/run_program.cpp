/*
 * Runs a child program to its end or to a time limit and gathers its exit code and output. Clock
 * stamps in such output can then be masked, so that texts from different runs compare equal.
 */
#include "support/run_program.h"

#include "runtime/child_process.h"

#include <gtest/gtest.h>

namespace vela::test {

ProgramResult RunProgram(const std::vector<std::string>& args, const std::string& workDir,
                         const std::string& input, std::chrono::milliseconds timeout) {
    rt::TChildProcess child = rt::TChildProcess::Start(args, workDir, input);
    ProgramResult result;
    if (auto code = child.WaitForExit(timeout)) {
        result.exitCode = *code;
    } else {
        ADD_FAILURE() << args[0] << " still runs after " << timeout.count() << " ms";
        // The failure recorded above does not leave the function, so the child is still stopped
        // and its output collected. If no exit code arrives within ten seconds, -1 stands in.
        child.Kill();
        result.timedOut = true;
        result.exitCode = child.WaitForExit(std::chrono::seconds(10)).value_or(-1);
    }
    result.out = child.StdOut();
    result.err = child.StdErr();
    return result;
}

namespace {

// Needs pos <= text.size(), or the unsigned subtraction wraps. "[23:59:59]" passes; "[24:00:00]"
// fails because 24 exceeds 23.
bool IsStamp(const std::string& text, std::size_t pos) {
    if (text.size() - pos < 10 || text[pos] != '[' || text[pos + 3] != ':' ||
        text[pos + 6] != ':' || text[pos + 9] != ']')
        return false;
    const int limits[] = {23, 59, 59};
    for (int i = 0; i < 3; ++i) {
        char high = text[pos + 1 + 3 * i];
        char low = text[pos + 2 + 3 * i];
        if (high < '0' || high > '9' || low < '0' || low > '9')
            return false;
        if ((high - '0') * 10 + (low - '0') > limits[i])
            return false;
    }
    return true;
}

} // namespace

std::string MaskTimeStamps(const std::string& out) {
    std::string masked = out;
    std::size_t lineStart = 0;
    while (lineStart < masked.size()) {
        // The mask is ten characters long like the stamp, so later offsets hold. Only stamps at
        // the start of a line are replaced.
        if (IsStamp(masked, lineStart))
            masked.replace(lineStart, 10, "[HH:NN:SS]");
        std::size_t end = masked.find("\r\n", lineStart);
        if (end == std::string::npos)
            break;
        lineStart = end + 2;
    }
    return masked;
}

} // namespace vela::test
