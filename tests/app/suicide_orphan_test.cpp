#include "app/suicide_orphan.h"

#include "runtime/child_process.h"
#include "runtime/process.h"
#include "support/test_support.h"

#include <chrono>
#include <climits>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

#if !defined(_WIN32)
// The pid of a process that has ended and been reaped.
std::int32_t GonePid() {
    auto child = rt::TChildProcess::Start(vela::test::EndingProgram());
    EXPECT_EQ(child.WaitForExit(10s), 0);
    return child.Pid();
}
#endif

TEST(SuicideOrphan, UnusableProcessIdStartsNoWatch) {
#if defined(_WIN32)
    // Windows keeps an ended process while any handle to it is open, and
    // does not say when the last one has gone: its id may still open
    // (WindowsWatchdog tests what follows).
    const std::int32_t ids[] = {0, -5, INT_MIN, INT_MAX};
#else
    const std::int32_t ids[] = {0, -5, INT_MIN, INT_MAX, GonePid()};
#endif
    for (std::int32_t id : ids) {
        SCOPED_TRACE(id);
        auto watchdog = vela::TSuicideOrphan::Create();
        std::shared_ptr<vela::ISuicideOrphan> watch = watchdog->StartWatch(id);
        EXPECT_EQ(watch.get(), watchdog.get());
        EXPECT_FALSE(watchdog->Watching());
    }
}

TEST(SuicideOrphan, DestroyingStopsARunningWatchWithinOnePeriod) {
    // Watching ourselves: the watched process cannot end during the test.
    auto watchdog = vela::TSuicideOrphan::Create();
    auto watch = watchdog->StartWatch(rt::os::CurrentProcessId());
    EXPECT_EQ(watch.get(), watchdog.get());
    ASSERT_TRUE(watchdog->Watching());
    // A second start keeps the watch that runs.
    EXPECT_EQ(watchdog->StartWatch(0).get(), watchdog.get());
    EXPECT_TRUE(watchdog->Watching());

    // Let the thread get into its wait, where a stop is noticed only when
    // the period runs out.
    std::this_thread::sleep_for(100ms);
    watchdog.reset();
    const auto start = Clock::now();
    watch.reset(); // the last reference: stops the thread and waits for it
    const auto took = Clock::now() - start;
    EXPECT_LT(took, 1500ms) << "destruction waited "
                            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                            << " ms";
}

// A process that watches a helper ends the moment the helper is killed, with
// exit code 1 and without another line.
TEST(SuicideOrphan, WatcherEndsAtOnceWhenTheWatchedProcessIsKilled) {
    auto helper = rt::TChildProcess::Start(vela::test::WaitingProgram());
    auto watcher = rt::TChildProcess::Start(
        {VELA_APP_PROBE_PATH, "mode=watch", "parentProcID=" + std::to_string(helper.Pid())});
    ASSERT_TRUE(watcher.WaitForStdOut("watching\n", 30s)) << watcher.StdOut();

    helper.Kill();
    const auto killed = Clock::now();
    const auto code = watcher.WaitForExit(30s);
    const auto reaction =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - killed);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(watcher.StdOut(), "watching\n");
    EXPECT_EQ(watcher.StdErr(), "");
    // Well below the 500 ms wait period: the watcher must not have waited
    // for the period to run out.
    EXPECT_LT(reaction, 250ms) << "reacted after " << reaction.count() << " ms";
    EXPECT_EQ(helper.WaitForExit(10s), vela::test::kKilledExitCode);
}

} // namespace
