// Standard output and error on Linux.
#include "runtime/std_channels.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace rt::os {
namespace {

// Writing to a pipe whose reader has gone raises SIGPIPE, which would kill
// the process; a lost write must be an error the caller sees instead. The
// signal is blocked on this thread for the write and a SIGPIPE it caused is
// taken back, so the process-wide disposition (inherited by children) stays
// untouched.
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

} // namespace

int WriteStdChannel(StdChannel channel, std::string_view bytes) noexcept {
    const int fd = channel == StdChannel::Output ? STDOUT_FILENO : STDERR_FILENO;
    SigPipeGuard guard;
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // An output left non-blocking by whoever started us: wait until
            // the reader makes room, as a blocking write would.
            pollfd out{fd, POLLOUT, 0};
            if (::poll(&out, 1, -1) >= 0 || errno == EINTR)
                continue;
        }
        if (n == 0)
            return EIO;
        int error = errno;
        if (error == EPIPE)
            guard.Consume();
        return error;
    }
    return 0;
}

} // namespace rt::os
