// The command line on Linux. The kernel keeps the arguments of every process
// readable at /proc/self/cmdline, each one ended by a NUL byte, so nothing
// has to be recorded at start-up and no code needs argv from main().
#include "runtime/command_line.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace rt::os {

std::vector<std::string> CommandLineArguments() {
    int fd;
    do {
        fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return {};
    // The size is bounded by the kernel's limit on argument space.
    std::string bytes;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);

    // Every argument ends with a NUL, so "a\0\0" holds "a" and an empty one.
    std::vector<std::string> args;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\0', start);
        if (end == std::string::npos)
            end = bytes.size();
        args.emplace_back(bytes, start, end - start);
        start = end + 1;
    }
    return args;
}

} // namespace rt::os
