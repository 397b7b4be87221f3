// What TChildProcess does the same way on every platform, through the
// platform's state (child_process_state.h).
#include "runtime/child_process.h"

#include "runtime/child_process_state.h"
#include "runtime/format.h"
#include "ruzAzuruz/exception.h"

namespace rt {

namespace child_process {

void RaiseStartFailure(const std::string& program, const std::string& reason) {
    Raise<Exception>("Cannot start process \"%s\". %s", {program, reason});
}

} // namespace child_process

TChildProcess::TChildProcess(std::unique_ptr<child_process::State> state) noexcept
    : state_(std::move(state)) {}
// Defined here, not in the header, because deleting a State needs its full type. A moved-from
// object holds a null state_, hence the null checks in the methods below.
TChildProcess::TChildProcess(TChildProcess&& other) noexcept = default;
// Assigning drops the state held before, and the platform's state kills and reaps a child still
// running.
TChildProcess& TChildProcess::operator=(TChildProcess&& other) noexcept = default;
TChildProcess::~TChildProcess() = default;

TChildProcess TChildProcess::Start(const std::vector<std::string>& args, const std::string& workDir,
                                   const std::string& input) {
    // Keeps the precondition of the platform's Start: at least one argument, and args[0] not
    // empty.
    if (args.empty() || args[0].empty())
        child_process::RaiseStartFailure("", "No program given");
    return TChildProcess(child_process::Start(args, workDir, input));
}

std::int32_t TChildProcess::Pid() const noexcept {
    return state_ ? state_->Pid() : -1;
}

std::optional<int> TChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
    if (!state_)
        return std::nullopt;
    // The predicate never holds, so only the child's end or the deadline stops the collecting.
    state_->Pump(child_process::State::Clock::now() + timeout, [] { return false; });
    // exitCode is 0 until the child is reaped, which would read as success.
    if (!state_->reaped)
        return std::nullopt;
    return state_->exitCode;
}

bool TChildProcess::WaitForStdOut(std::string_view text, std::chrono::milliseconds timeout) {
    if (!state_)
        return false;
    // Searches all output so far, so text that arrived earlier or in pieces is found too.
    auto found = [&] { return state_->stdOut.find(text) != std::string::npos; };
    state_->Pump(child_process::State::Clock::now() + timeout, found);
    // Pump does not tell why it stopped, so the text is looked for once more.
    return found();
}

void TChildProcess::Kill() noexcept {
    if (state_)
        state_->Kill();
}

void TChildProcess::CloseStdOut() noexcept {
    if (state_)
        state_->CloseStdOut();
}

const std::string& TChildProcess::StdOut() const noexcept {
    // Static, so the returned reference outlives the call.
    static const std::string none;
    return state_ ? state_->stdOut : none;
}

const std::string& TChildProcess::StdErr() const noexcept {
    static const std::string none;
    return state_ ? state_->stdErr : none;
}

} // namespace rt
