// A test-only program that puts parts of the plugin run into a process of
// their own, where the tests can watch its real output and exit code.
//
//   mode=watch parentProcID=<pid>   watches <pid>, prints "watching" (or
//                                   "idle" when no watch started), then waits
//                                   20 s and prints "parent still alive".
//   mode=log logFile=<path>         logs a few lines with PRGX lines hidden
//                                   from the console and a log file set.
#include "app/named_params.h"
#include "app/suicide_orphan.h"
#include "log/simple_logs.h"
#include "runtime/command_line.h"
#include "runtime/console.h"
#include "runtime/file_stream.h"
#include "ruzAzuruz/variant.h"

#include <chrono>
#include <thread>

namespace {

int Watch() {
    std::int32_t parent = 0;
    // Without a valid id the watch stays idle (0).
    static_cast<void>(rt::TryStrToInt(vela::GetNamedParam("parentProcID"), parent));
    auto watchdog = vela::TSuicideOrphan::Create();
    auto watch = watchdog->StartWatch(parent);
    rt::os::WriteStdOut(watchdog->Watching() ? "watching\n" : "idle\n");
    std::this_thread::sleep_for(std::chrono::seconds(20));
    rt::os::WriteStdOut("parent still alive\n");
    return 0;
}

int Log() {
    rt::TFileStream file = rt::TFileStream::Create(vela::GetNamedParam("logFile"));
    vela::LogFileStream = &file;
    vela::ShowProgressLines = false;
    vela::WriteLog(vela::TLogLevel::PRGX, "hidden progress 50%");
    vela::WriteLog(vela::TLogLevel::LOGX, "shown %s", {"100%"});
    vela::ShowProgressLines = true;
    vela::WriteLog(vela::TLogLevel::PRGX, "shown progress");
    vela::LogFileStream = nullptr;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    rt::os::InitCommandLine(argc, argv);
    std::string mode = vela::GetNamedParam("mode");
    if (mode == "watch")
        return Watch();
    if (mode == "log")
        return Log();
    return 2;
}
