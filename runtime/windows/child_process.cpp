// Child processes on Windows: CreateProcessW with both output pipes drained
// by turns while we wait on the process handle, so that a child filling one
// pipe while we wait on the other can never deadlock. The input pipe, which
// an anonymous pipe cannot write without blocking, is fed by a thread of its
// own.
#include "runtime/child_process_state.h"
#include "runtime/file_stream.h"
#include "runtime/windows/os_text.h"

#include <algorithm>

namespace rt::child_process {
namespace {

// How often output is collected while nothing else happens.
constexpr DWORD kPollMillis = 5;

void CloseOsHandle(HANDLE& handle) noexcept {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
        ::CloseHandle(handle);
    handle = nullptr;
}

// Reads what is in the pipe now; closes our end once the writers are gone.
void ReadAvailable(HANDLE& pipe, std::string& into) noexcept {
    char buffer[65536];
    while (pipe != nullptr) {
        DWORD available = 0;
        if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
            CloseOsHandle(pipe);
            return;
        }
        if (available == 0)
            return;
        DWORD done = 0;
        if (!::ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &done, nullptr) ||
            done == 0) {
            CloseOsHandle(pipe);
            return;
        }
        try {
            into.append(buffer, done);
        } catch (...) {
            // Out of memory for the output: keep what we have.
        }
    }
}

// One argument as the C run time of the child splits it back: quoted when it
// is empty or holds a blank, tab or quote; a quote is escaped with a
// backslash, and so are the backslashes before a quote or the closing quote.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line.push_back(L'"');
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line.push_back(c);
    }
    line.append(backslashes * 2, L'\\');
    line.push_back(L'"');
}

// Writes the child's input into the pipe and closes it, from a thread of its
// own: the write blocks while the pipe is full. It ends early when the child
// has closed its end (a child need not read all its input).
struct InputFeeder {
    HANDLE pipe = nullptr;
    std::string bytes;

    static DWORD WINAPI Run(LPVOID context) {
        auto* feeder = static_cast<InputFeeder*>(context);
        std::string_view rest = feeder->bytes;
        while (!rest.empty()) {
            constexpr std::size_t kMaxChunk = std::size_t(1) << 20;
            DWORD done = 0;
            if (!::WriteFile(feeder->pipe, rest.data(),
                             static_cast<DWORD>(std::min(rest.size(), kMaxChunk)), &done,
                             nullptr) ||
                done == 0)
                break;
            rest.remove_prefix(done);
        }
        CloseOsHandle(feeder->pipe);
        return 0;
    }
};

struct WindowsChild final : State {
    HANDLE process = nullptr;
    DWORD pid = 0;
    HANDLE out = nullptr;
    HANDLE err = nullptr;
    InputFeeder feeder;
    HANDLE feederThread = nullptr;

    ~WindowsChild() override {
        if (process != nullptr && !reaped) {
            ::TerminateProcess(process, 1);
            ::WaitForSingleObject(process, INFINITE);
        }
        if (feederThread != nullptr) {
            // The child's end of the pipe went with it, so a write still
            // waiting fails; one that waits on a grandchild holding the pipe
            // is cut short.
            ::CancelSynchronousIo(feederThread);
            ::WaitForSingleObject(feederThread, INFINITE);
            CloseOsHandle(feederThread);
        }
        CloseOsHandle(feeder.pipe);
        CloseOsHandle(process);
        CloseOsHandle(out);
        CloseOsHandle(err);
    }

    bool Reap(DWORD millis) noexcept {
        if (reaped)
            return true;
        if (::WaitForSingleObject(process, millis) != WAIT_OBJECT_0)
            return false;
        DWORD code = 0;
        exitCode = ::GetExitCodeProcess(process, &code) ? static_cast<int>(code) : -1;
        reaped = true;
        // Everything the child wrote is in the pipes by now. A grandchild that
        // kept the pipes open does not hold us up: take what is there.
        ReadAvailable(out, stdOut);
        ReadAvailable(err, stdErr);
        return true;
    }

    std::int32_t Pid() const noexcept override { return static_cast<std::int32_t>(pid); }

    void Pump(Clock::time_point deadline, const std::function<bool()>& done) override {
        for (;;) {
            ReadAvailable(out, stdOut);
            ReadAvailable(err, stdErr);
            if (reaped || done())
                return;
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return;
            const DWORD wait =
                left.count() < kPollMillis ? static_cast<DWORD>(left.count()) : kPollMillis;
            if (Reap(wait))
                return;
        }
    }

    void Kill() noexcept override {
        // The handle keeps the process object: its id names no other process.
        // Exit code 1, as when a user ends a process from the task list.
        if (process != nullptr && !reaped)
            ::TerminateProcess(process, 1);
    }

    void CloseStdOut() noexcept override { CloseOsHandle(out); }
};

// Starts `program` with `commandLine` as given (see StartCommandLine), its
// input fed from `input` (see Start).
std::unique_ptr<State> StartWithCommandLine(const std::string& program,
                                            const std::string& commandLine,
                                            const std::string& workDir,
                                            const std::string& input = {}) {
    auto state = std::make_unique<WindowsChild>();

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE outWrite = nullptr;
    HANDLE errWrite = nullptr;
    if (!::CreatePipe(&state->out, &outWrite, &inherit, 0))
        RaiseStartFailure(program, OsErrorMessage(os::LastError()));
    if (!::CreatePipe(&state->err, &errWrite, &inherit, 0)) {
        const int error = os::LastError();
        CloseOsHandle(outWrite);
        RaiseStartFailure(program, OsErrorMessage(error));
    }
    // Our ends stay ours: a child holding them would keep the pipes open.
    ::SetHandleInformation(state->out, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(state->err, HANDLE_FLAG_INHERIT, 0);
    // The child's input: a pipe when there is something to give, else the
    // null device.
    HANDLE inRead = nullptr;
    if (input.empty()) {
        inRead = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
    } else if (::CreatePipe(&inRead, &state->feeder.pipe, &inherit, 0)) {
        ::SetHandleInformation(state->feeder.pipe, HANDLE_FLAG_INHERIT, 0);
        state->feeder.bytes = input;
    } else {
        const int error = os::LastError();
        CloseOsHandle(outWrite);
        CloseOsHandle(errWrite);
        RaiseStartFailure(program, OsErrorMessage(error));
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;

    // A program named with a folder is started from that file; a bare name
    // is looked up as the OS looks up commands (beside us, then PATH).
    const std::wstring application = os::AnsiToOsText(program);
    const bool bare = program.find_first_of("/\\") == std::string::npos;
    std::wstring mutableLine = os::AnsiToOsText(commandLine);
    const std::wstring folder = os::AnsiToOsText(workDir);
    // Detached: the child gets no console of its own. Its output goes to our
    // pipes anyway, and a console host started for it could outlive a child
    // we end and keep the pipes of whoever started us open.
    PROCESS_INFORMATION info{};
    const BOOL started = ::CreateProcessW(
        bare ? nullptr : application.c_str(), mutableLine.data(), nullptr, nullptr, TRUE,
        DETACHED_PROCESS, nullptr, workDir.empty() ? nullptr : folder.c_str(), &startup, &info);
    const int error = started ? 0 : os::LastError();
    CloseOsHandle(outWrite);
    CloseOsHandle(errWrite);
    CloseOsHandle(inRead);
    if (!started)
        RaiseStartFailure(program, OsErrorMessage(error));
    ::CloseHandle(info.hThread);
    state->process = info.hProcess;
    state->pid = info.dwProcessId;
    if (state->feeder.pipe != nullptr) {
        state->feederThread =
            ::CreateThread(nullptr, 0, &InputFeeder::Run, &state->feeder, 0, nullptr);
        // Without the thread the child reads an empty input.
        if (state->feederThread == nullptr)
            CloseOsHandle(state->feeder.pipe);
    }
    return state;
}

} // namespace

std::unique_ptr<State> Start(const std::vector<std::string>& args, const std::string& workDir,
                             const std::string& input) {
    std::wstring line;
    for (const std::string& arg : args) {
        if (!line.empty())
            line.push_back(L' ');
        AppendQuoted(line, os::AnsiToOsText(arg));
    }
    return StartWithCommandLine(args[0], os::OsTextToAnsi(line), workDir, input);
}

} // namespace rt::child_process

namespace rt {

TChildProcess TChildProcess::StartCommandLine(const std::string& program,
                                              const std::string& commandLine,
                                              const std::string& workDir) {
    if (program.empty())
        child_process::RaiseStartFailure("", "No program given");
    return TChildProcess(child_process::StartWithCommandLine(program, commandLine, workDir));
}

} // namespace rt
