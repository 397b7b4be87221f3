// Standard input, output and error on Linux.
#include "runtime/std_channels.h"

#include "runtime/linux/sig_pipe_guard.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace rt::os {
namespace {

// A channel left non-blocking by whoever started us: wait until it is
// ready, as a blocking call would. False when even the wait fails.
bool WaitUntilReady(int fd, short events) noexcept {
    pollfd channel{fd, events, 0};
    return ::poll(&channel, 1, -1) >= 0 || errno == EINTR;
}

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
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitUntilReady(fd, POLLOUT))
            continue;
        if (n == 0)
            return EIO;
        int error = errno;
        if (error == EPIPE)
            guard.Consume();
        return error;
    }
    return 0;
}

int ReadStdInput(void* buffer, std::size_t count, std::size_t& got) noexcept {
    got = 0;
    for (;;) {
        ssize_t n = ::read(STDIN_FILENO, buffer, count);
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return 0;
        }
        if (errno == EINTR)
            continue;
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitUntilReady(STDIN_FILENO, POLLIN))
            continue;
        return errno;
    }
}

} // namespace rt::os
