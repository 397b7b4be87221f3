// Child processes on Linux: posix_spawn with both output pipes read, and the
// input pipe fed, through one poll() loop, so that a child filling one pipe
// while we wait on another can never deadlock, and a pidfd that tells when
// the child has ended.
#include "runtime/child_process_state.h"
#include "runtime/linux/sig_pipe_guard.h"
#include "runtime/os_file.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace rt::child_process {
namespace {

void CloseFd(int& fd) noexcept {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Reads what is there now; closes the descriptor at the end of the pipe.
void ReadAvailable(int& fd, std::string& into) noexcept {
    char buffer[65536];
    while (fd >= 0) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            try {
                into.append(buffer, static_cast<std::size_t>(n));
            } catch (...) {
                // Out of memory for the output: keep what we have.
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            CloseFd(fd);
        return;
    }
}

// Writes what the pipe takes now of `bytes` from `done` on; closes the
// descriptor once all is written, or when the child has closed its end (the
// rest is dropped: a child need not read all its input).
void WriteAvailable(int& fd, const std::string& bytes, std::size_t& done) noexcept {
    if (fd < 0)
        return;
    os::SigPipeGuard guard;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n < 0 && errno == EPIPE)
            guard.Consume();
        break;
    }
    CloseFd(fd);
}

class SpawnSetup {
public:
    SpawnSetup() {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attributes_);
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

struct LinuxChild final : State {
    pid_t pid = -1;
    int pidfd = -1;
    int out = -1;
    int err = -1;
    int in = -1;
    std::string input;
    std::size_t inputDone = 0;

    ~LinuxChild() override {
        if (pid > 0 && !reaped) {
            ::kill(pid, SIGKILL);
            Reap(0);
        }
        CloseFd(pidfd);
        CloseFd(out);
        CloseFd(err);
        CloseFd(in);
    }

    // Collects the exit status; with WNOHANG it may find the child running.
    bool Reap(int flags) noexcept {
        int status = 0;
        pid_t done;
        do {
            done = ::waitpid(pid, &status, flags);
        } while (done < 0 && errno == EINTR);
        if (done == 0)
            return false;
        reaped = true;
        if (done < 0)
            exitCode = -1;
        else if (WIFEXITED(status))
            exitCode = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            exitCode = -WTERMSIG(status);
        else
            exitCode = -1;
        // Everything the child wrote is in the pipes by now. A grandchild that
        // kept the pipes open does not hold us up: take what is there. Input
        // it has not read is dropped.
        ReadAvailable(out, stdOut);
        ReadAvailable(err, stdErr);
        CloseFd(in);
        return true;
    }

    std::int32_t Pid() const noexcept override { return static_cast<std::int32_t>(pid); }

    void Pump(Clock::time_point deadline, const std::function<bool()>& done) override {
        while (!reaped && !done()) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return;
            pollfd fds[4];
            nfds_t count = 0;
            for (int fd : {out, err, pidfd})
                if (fd >= 0)
                    fds[count++] = pollfd{fd, POLLIN, 0};
            if (in >= 0)
                fds[count++] = pollfd{in, POLLOUT, 0};
            // Without a pidfd the end of the child is found by asking often.
            int wait = static_cast<int>(left.count());
            if (pidfd < 0 && wait > 10)
                wait = 10;
            int ready = ::poll(fds, count, wait);
            if (ready < 0 && errno != EINTR)
                return;
            WriteAvailable(in, input, inputDone);
            ReadAvailable(out, stdOut);
            ReadAvailable(err, stdErr);
            Reap(WNOHANG);
        }
    }

    void Kill() noexcept override {
        // Unreaped, the pid still names our child and no other process.
        if (pid > 0 && !reaped)
            ::kill(pid, SIGKILL);
    }

    void CloseStdOut() noexcept override { CloseFd(out); }
};

} // namespace

std::unique_ptr<State> Start(const std::vector<std::string>& args, const std::string& workDir,
                             const std::string& input) {
    auto state = std::make_unique<LinuxChild>();

    int outPipe[2];
    int errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        RaiseStartFailure(args[0], os::ErrorText(errno));
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        int error = errno;
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        RaiseStartFailure(args[0], os::ErrorText(error));
    }
    state->out = outPipe[0];
    state->err = errPipe[0];
    // The child's input: a pipe when there is something to give, else
    // nothing at all (/dev/null).
    int inPipe[2] = {-1, -1};
    if (!input.empty() && ::pipe2(inPipe, O_CLOEXEC) != 0) {
        int error = errno;
        ::close(outPipe[1]);
        ::close(errPipe[1]);
        RaiseStartFailure(args[0], os::ErrorText(error));
    }
    state->in = inPipe[1];
    state->input = input;

    SpawnSetup setup;
    ::posix_spawn_file_actions_adddup2(&setup.actions_, outPipe[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&setup.actions_, errPipe[1], STDERR_FILENO);
    if (inPipe[0] >= 0)
        ::posix_spawn_file_actions_adddup2(&setup.actions_, inPipe[0], STDIN_FILENO);
    else
        ::posix_spawn_file_actions_addopen(&setup.actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (!workDir.empty())
        ::posix_spawn_file_actions_addchdir_np(&setup.actions_, workDir.c_str());
    // The child starts with a clean signal state whatever ours is (test
    // frameworks and the console block or ignore signals).
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    ::posix_spawnattr_setsigmask(&setup.attributes_, &none);
    ::posix_spawnattr_setsigdefault(&setup.attributes_, &all);
    ::posix_spawnattr_setflags(&setup.attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    int error = args[0].find('/') == std::string::npos
                    ? ::posix_spawnp(&pid, argv[0], &setup.actions_, &setup.attributes_,
                                     argv.data(), environ)
                    : ::posix_spawn(&pid, argv[0], &setup.actions_, &setup.attributes_, argv.data(),
                                    environ);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (inPipe[0] >= 0)
        ::close(inPipe[0]);
    if (error != 0)
        RaiseStartFailure(args[0], os::ErrorText(error));
    state->pid = pid;

    ::fcntl(state->out, F_SETFL, O_NONBLOCK);
    ::fcntl(state->err, F_SETFL, O_NONBLOCK);
    if (state->in >= 0)
        ::fcntl(state->in, F_SETFL, O_NONBLOCK);
    // The child is ours and unreaped, so its pid cannot be reused yet.
    long pidfd = ::syscall(SYS_pidfd_open, pid, 0u);
    state->pidfd = pidfd < 0 ? -1 : static_cast<int>(pidfd);
    return state;
}

} // namespace rt::child_process
