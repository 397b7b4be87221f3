// Starting another program and collecting what it prints: for tests and
// benchmarks that must see the real bytes a program writes and the code it
// returns. The program itself never starts processes, so this is not part of
// the run-time library but a library of its own, velaChildProcess, built only
// beside tests and benchmarks (runtime/CMakeLists.txt).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

namespace child_process {
struct State;
} // namespace child_process

class TChildProcess {
public:
    /// Starts args[0] (looked up in PATH when it holds no "/", on Windows no
    /// "/" or "\\") with args[1..]
    /// as its arguments, in `workDir` when that is not empty. Its standard
    /// input is a pipe that gives `input`, byte for byte, and then ends
    /// (fed while the child's output is collected, so that neither side
    /// waits on the other; bytes the child does not read are dropped); with
    /// no input it is empty. Standard output and error are captured. Raises
    /// Exception "Cannot start process "%s". %s" when it cannot be started.
    static TChildProcess Start(const std::vector<std::string>& args,
                               const std::string& workDir = {}, const std::string& input = {});
#if defined(_WIN32)
    /// Windows only, where a program receives its command line as one text:
    /// starts `program` with `commandLine` handed over exactly as given,
    /// quoting and all (Start quotes each argument for the C run time's
    /// splitting rules). Raises as Start.
    static TChildProcess StartCommandLine(const std::string& program,
                                          const std::string& commandLine,
                                          const std::string& workDir = {});
#endif

    TChildProcess(TChildProcess&& other) noexcept;
    TChildProcess& operator=(TChildProcess&& other) noexcept;
    /// A child still running is killed and reaped: none outlives its owner.
    ~TChildProcess();

    std::int32_t Pid() const noexcept;

    /// Waits up to `timeout` for the child to end, collecting its output
    /// meanwhile. The exit code (on Linux -N when signal N ended it), nothing
    /// when the time ran out.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
    /// Collects output until standard output holds `text`; false when the
    /// child ended first or the time ran out.
    bool WaitForStdOut(std::string_view text, std::chrono::milliseconds timeout);
    /// Ends the child at once (Linux: SIGKILL; Windows: TerminateProcess with
    /// exit code 1); does nothing once it has been reaped.
    void Kill() noexcept;
    /// Closes our end of the child's standard output, so that its next write
    /// there finds a pipe without reader.
    void CloseStdOut() noexcept;

    /// What the child has written so far (all of it after WaitForExit).
    const std::string& StdOut() const noexcept;
    const std::string& StdErr() const noexcept;

private:
    explicit TChildProcess(std::unique_ptr<child_process::State> state) noexcept;
    std::unique_ptr<child_process::State> state_;
};

} // namespace rt
