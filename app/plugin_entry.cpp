#include "app/plugin_entry.h"

#include "app/named_params.h"
#include "app/suicide_orphan.h"
#include "cube/demo_cube_main_code.h"
#include "log/simple_logs.h"
#include "runtime/codepage.h"
#include "runtime/command_line.h"
#include "runtime/console.h"
#include "runtime/format.h"
#include "runtime/local_time.h"
#include "ruzAzuruz/exception.h"
#include "ruzAzuruz/variant.h"

namespace vela {
namespace {

// Keeps its value alive to the very end of the process: the destructor is
// never run, not even at exit.
template <class T>
class NeverDestroyed {
public:
    NeverDestroyed() : value_() {}
    ~NeverDestroyed() {}
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;
    T& Get() noexcept { return value_; }

private:
    union {
        T value_;
    };
};

// The process-wide watchdog reference, never released: the watch lasts until
// the process ends, also through the shutdown after a successful run.
// Releasing it at exit would only stall the exit by up to one wait period
// while the thread notices the stop.
std::shared_ptr<ISuicideOrphan>& ProcessWatchdog() {
    static NeverDestroyed<std::shared_ptr<ISuicideOrphan>> watchdog;
    return watchdog.Get();
}

void RunSequence() {
    std::int32_t parentProcessId = 0;
    if (!rt::TryStrToInt(GetNamedParam("parentProcID"), parentProcessId))
        parentProcessId = 0;

    std::shared_ptr<TSuicideOrphan> watchdog = TSuicideOrphan::Create();
    ProcessWatchdog() = watchdog;
    std::shared_ptr<ISuicideOrphan> watch = watchdog->StartWatch(parentProcessId);
    watchdog.reset();

    const std::string configFile = GetNamedParam("configFile");
    if (configFile.empty())
        rt::Raise<rt::Exception>("Parameter \"%s\" is missing\"", {"configFile"});

    WriteLog(TLogLevel::LOGX, "commandLine = '%s'", {CommandLineText()});

    // The row count is the builder's to report; the exit code only tells
    // success from failure.
    TVelaPluginDemoCube::Run(configFile);

    watch.reset();
}

// The failure line must come out even when memory has run out: should the
// ordinary line fail to build, the kind and message are cut to fit a buffer
// on the stack.
void LogFailure(const FailureText& failure) noexcept {
    try {
        WriteLog(TLogLevel::ERRX, "%s: %s", {failure.kind, failure.message});
        return;
    } catch (...) {
    }
    char line[256];
    std::size_t length = 0;
    auto append = [&](std::string_view text) {
        for (char c : text)
            if (length < sizeof line - 2)
                line[length++] = c;
    };
    try {
        append(TSimpleLogger::TimeStamp(rt::os::LocalDateTimeNow()));
    } catch (...) {
        append("[00:00:00]");
    }
    append(TSimpleLogger::LevelTag(TLogLevel::ERRX));
    append(failure.kind);
    append(": ");
    append(failure.message);
    line[length++] = '\r';
    line[length++] = '\n';
    rt::os::WriteStdOut(std::string_view(line, length));
}

} // namespace

int RunPlugin(int argc, const char* const* argv) noexcept {
    try {
        // Every byte the host reads (log lines, paths, the data packet) is
        // in the code page it has always been in.
        rt::UseAnsiProcessCodePage();
        rt::os::InitCommandLine(argc, argv);
        RunSequence();
        return 0;
    } catch (...) {
        std::exception_ptr failure = std::current_exception();
        LogFailure(DescribeFailure(failure));
        return 1;
    }
}

} // namespace vela
