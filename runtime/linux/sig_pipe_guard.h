// Writing to a pipe whose reader has gone raises SIGPIPE, which would kill
// the process; a lost write must be an error the caller sees instead. The
// guard blocks the signal on this thread for the write, and a SIGPIPE the
// write caused is taken back, so the process-wide disposition (inherited by
// children) stays untouched.
#pragma once

#include <cerrno>
#include <csignal>
#include <pthread.h>

namespace rt::os {

class SigPipeGuard {
public:
    SigPipeGuard() noexcept {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
        sigset_t pending;
        sigemptyset(&pending);
        wasPending_ = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    }
    ~SigPipeGuard() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    SigPipeGuard(const SigPipeGuard&) = delete;
    SigPipeGuard& operator=(const SigPipeGuard&) = delete;

    /// Called after a write failed with EPIPE: takes back the signal it
    /// raised (one that was pending before is left alone).
    void Consume() noexcept {
        if (wasPending_)
            return;
        timespec zero{};
        while (::sigtimedwait(&pipe_, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }

private:
    sigset_t pipe_;
    sigset_t old_;
    bool wasPending_ = false;
};

} // namespace rt::os
