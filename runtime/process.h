// Other processes as the watchdog sees them, and ending this one.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace rt::os {

enum class WaitResult { Ended, TimedOut, Failed };

/// Another process, opened only to learn when it ends. Owns its OS handle.
class TWatchedProcess {
public:
    /// Opens the process for waiting. Nothing for an id that is 0, negative,
    /// of no process, or of one this process cannot see; no error is raised.
    static std::optional<TWatchedProcess> Open(std::int32_t processId) noexcept;

    TWatchedProcess(TWatchedProcess&& other) noexcept;
    TWatchedProcess& operator=(TWatchedProcess&& other) noexcept;
    TWatchedProcess(const TWatchedProcess&) = delete;
    TWatchedProcess& operator=(const TWatchedProcess&) = delete;
    ~TWatchedProcess();

    /// Returns as soon as the process has ended, or after `timeout`.
    WaitResult WaitForEnd(std::chrono::milliseconds timeout) noexcept;

private:
    explicit TWatchedProcess(std::intptr_t handle) noexcept : handle_(handle) {}
    std::intptr_t handle_;
};

/// The id of this process.
std::int32_t CurrentProcessId() noexcept;

/// Ends this process at once with `exitCode`: no clean-up, no destructors,
/// no flush; every thread stops where it is.
[[noreturn]] void ExitProcessNow(int exitCode) noexcept;

} // namespace rt::os
