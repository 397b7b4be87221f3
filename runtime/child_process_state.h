// The two halves of a child process: the platform's (linux/child_process.cpp,
// windows/child_process.cpp) starts the child and moves its bytes, the
// shared one (child_process.cpp) answers the questions of TChildProcess
// through it.
#pragma once

#include "runtime/child_process.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rt::child_process {

struct State {
    using Clock = std::chrono::steady_clock;

    bool reaped = false;
    /// Valid once reaped.
    int exitCode = 0;
    std::string stdOut;
    std::string stdErr;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    /// The platform's state kills and reaps a child still running.
    virtual ~State() = default;

    virtual std::int32_t Pid() const noexcept = 0;
    /// Collects output until `done` holds, the child has been reaped or the
    /// deadline has passed.
    virtual void Pump(Clock::time_point deadline, const std::function<bool()>& done) = 0;
    /// Ends the child at once unless it has been reaped.
    virtual void Kill() noexcept = 0;
    virtual void CloseStdOut() noexcept = 0;
};

/// The platform starts args[0] with args[1..] (not empty, args[0] not
/// empty), as TChildProcess::Start describes.
std::unique_ptr<State> Start(const std::vector<std::string>& args, const std::string& workDir,
                             const std::string& input);

/// Raises Exception "Cannot start process "<program>". <reason>".
[[noreturn]] void RaiseStartFailure(const std::string& program, const std::string& reason);

} // namespace rt::child_process
