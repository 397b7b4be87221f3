// Watching and ending processes on Linux. A pidfd names one process for good:
// unlike a bare pid it cannot come to mean another process once the id is
// reused, and poll() reports the moment that process ends.
#include "runtime/process.h"

#include <cerrno>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace rt::os {

std::optional<TWatchedProcess> TWatchedProcess::Open(std::int32_t processId) noexcept {
    if (processId <= 0)
        return std::nullopt;
    long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(processId), 0u);
    if (fd < 0)
        return std::nullopt;
    // The pidfd is close-on-exec already: it is never inherited.
    return TWatchedProcess(static_cast<std::intptr_t>(fd));
}

TWatchedProcess::TWatchedProcess(TWatchedProcess&& other) noexcept : handle_(other.handle_) {
    other.handle_ = -1;
}

TWatchedProcess& TWatchedProcess::operator=(TWatchedProcess&& other) noexcept {
    if (this != &other) {
        if (handle_ >= 0)
            ::close(static_cast<int>(handle_));
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

TWatchedProcess::~TWatchedProcess() {
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
}

WaitResult TWatchedProcess::WaitForEnd(std::chrono::milliseconds timeout) noexcept {
    if (handle_ < 0)
        return WaitResult::Failed;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd watched{static_cast<int>(handle_), POLLIN, 0};
        int ready = ::poll(&watched, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (ready > 0)
            return (watched.revents & POLLIN) ? WaitResult::Ended : WaitResult::Failed;
        if (ready == 0)
            return WaitResult::TimedOut;
        if (errno != EINTR)
            return WaitResult::Failed;
    }
}

std::int32_t CurrentProcessId() noexcept {
    return static_cast<std::int32_t>(::getpid());
}

void ExitProcessNow(int exitCode) noexcept {
    ::_exit(exitCode);
}

} // namespace rt::os
