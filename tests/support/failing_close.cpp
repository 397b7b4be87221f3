// Linux only: there is no close(2) to interpose on Windows, where the tests
// that use it are left out.
#if !defined(_WIN32)
#include "support/failing_close.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <string_view>
#include <unistd.h>

namespace vela::test {
namespace {

std::atomic<bool> armed{false};
std::mutex guard;
std::string failingSuffix;
int failingError = 0;
int failures = 0;

// True when the open descriptor `fd` is a file whose path ends in the armed
// suffix. Read before the descriptor goes.
bool IsFailingFile(int fd) {
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, target, sizeof target);
    if (length <= 0)
        return false;
    const std::string_view path(target, static_cast<std::size_t>(length));
    return path.size() >= failingSuffix.size() &&
           path.substr(path.size() - failingSuffix.size()) == failingSuffix;
}

} // namespace

TFailingClose::TFailingClose(const std::string& name, int error) {
    std::lock_guard<std::mutex> lock(guard);
    failingSuffix = "/" + name;
    failingError = error;
    failures = 0;
    armed = true;
}

TFailingClose::~TFailingClose() {
    armed = false;
}

int TFailingClose::Failures() const noexcept {
    std::lock_guard<std::mutex> lock(guard);
    return failures;
}

} // namespace vela::test

// Defined in the program, this close comes before the C library's for every
// caller. Nothing is changed while no TFailingClose lives; in particular no
// lock is taken, so a child between fork and exec closes as it always did.
extern "C" int close(int fd) {
    using Close = int (*)(int);
    static const Close next = reinterpret_cast<Close>(::dlsym(RTLD_NEXT, "close"));
    using namespace vela::test;
    if (!armed.load())
        return next(fd);
    bool fail;
    {
        std::lock_guard<std::mutex> lock(guard);
        fail = IsFailingFile(fd);
        if (fail)
            ++failures;
    }
    const int result = next(fd);
    if (!fail || result != 0)
        return result;
    errno = failingError;
    return -1;
}

#endif
