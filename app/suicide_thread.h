// The watchdog's thread: waits on the watched process in periods of 500 ms
// and ends the program the moment that process ends. The wait returns as
// soon as the process is gone; the period only bounds how long a stop
// request takes to be noticed.
#pragma once

#include "runtime/process.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace vela {

class TSuicideThread {
public:
    static constexpr std::chrono::milliseconds kWaitPeriod{500};

    /// Starts the thread at once. Raises std::system_error when the system
    /// has no thread to give.
    explicit TSuicideThread(rt::os::TWatchedProcess parent);
    /// Requests the stop and waits until the thread has ended.
    ~TSuicideThread();
    TSuicideThread(const TSuicideThread&) = delete;
    TSuicideThread& operator=(const TSuicideThread&) = delete;

    void RequestStop() noexcept;
    bool StopRequested() const noexcept;
    /// Returns when the thread has ended (at once if it already has).
    void WaitFor() noexcept;

private:
    void Execute() noexcept;

    rt::os::TWatchedProcess parent_;
    std::atomic<bool> stopRequested_{false};
    // Last: the thread starts only once the members it reads exist.
    std::thread thread_;
};

} // namespace vela
