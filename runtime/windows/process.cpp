// Watching and ending processes on Windows. The handle names one process for
// good: its id cannot come to mean another process while we hold it.
#include "runtime/process.h"

#include "runtime/windows/os_text.h"

namespace rt::os {

std::optional<TWatchedProcess> TWatchedProcess::Open(std::int32_t processId) noexcept {
    if (processId <= 0)
        return std::nullopt;
    // SYNCHRONIZE only: enough to wait on the process, and granted to us for
    // processes we may not otherwise touch. Not inheritable.
    HANDLE handle = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(processId));
    if (handle == nullptr)
        return std::nullopt;
    return TWatchedProcess(reinterpret_cast<std::intptr_t>(handle));
}

TWatchedProcess::TWatchedProcess(TWatchedProcess&& other) noexcept : handle_(other.handle_) {
    other.handle_ = 0;
}

TWatchedProcess& TWatchedProcess::operator=(TWatchedProcess&& other) noexcept {
    if (this != &other) {
        if (handle_ != 0)
            ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
        handle_ = other.handle_;
        other.handle_ = 0;
    }
    return *this;
}

TWatchedProcess::~TWatchedProcess() {
    if (handle_ != 0)
        ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

WaitResult TWatchedProcess::WaitForEnd(std::chrono::milliseconds timeout) noexcept {
    if (handle_ == 0)
        return WaitResult::Failed;
    const auto count = timeout.count();
    const DWORD millis = count <= 0          ? 0
                         : count >= INFINITE ? INFINITE - 1
                                             : static_cast<DWORD>(count);
    switch (::WaitForSingleObject(reinterpret_cast<HANDLE>(handle_), millis)) {
    case WAIT_OBJECT_0:
        return WaitResult::Ended;
    case WAIT_TIMEOUT:
        return WaitResult::TimedOut;
    default:
        return WaitResult::Failed;
    }
}

std::int32_t CurrentProcessId() noexcept {
    return static_cast<std::int32_t>(::GetCurrentProcessId());
}

void ExitProcessNow(int exitCode) noexcept {
    ::ExitProcess(static_cast<UINT>(exitCode));
}

} // namespace rt::os
