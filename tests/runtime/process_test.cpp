#include "runtime/child_process.h"
#include "runtime/command_line.h"
#include "runtime/local_time.h"
#include "runtime/process.h"

#include "support/test_support.h"

#include <climits>

namespace {

using namespace std::chrono_literals;
using rt::os::TWatchedProcess;
using rt::os::WaitResult;

TEST(Process, OnlyVisibleLivingProcessesOpen) {
    auto gone = rt::TChildProcess::Start({"true"});
    ASSERT_EQ(gone.WaitForExit(10s), 0);
    const std::int32_t ids[] = {0, -5, INT_MIN, INT_MAX, gone.Pid()};
    for (std::int32_t id : ids) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(TWatchedProcess::Open(id).has_value());
    }
    auto self = TWatchedProcess::Open(rt::os::CurrentProcessId());
    ASSERT_TRUE(self.has_value());
    EXPECT_EQ(self->WaitForEnd(10ms), WaitResult::TimedOut);
}

TEST(Process, WaitEndsWhenTheProcessEnds) {
    auto child = rt::TChildProcess::Start({"sleep", "60"});
    auto watched = TWatchedProcess::Open(child.Pid());
    ASSERT_TRUE(watched.has_value());
    EXPECT_EQ(watched->WaitForEnd(20ms), WaitResult::TimedOut);
    child.Kill();
    // Ended as soon as the process has, before anyone reaped it.
    EXPECT_EQ(watched->WaitForEnd(30s), WaitResult::Ended);
    EXPECT_EQ(watched->WaitForEnd(0ms), WaitResult::Ended);

    TWatchedProcess moved = std::move(*watched);
    EXPECT_EQ(moved.WaitForEnd(0ms), WaitResult::Ended);
    EXPECT_EQ(watched->WaitForEnd(0ms), WaitResult::Failed);
}

TEST(Process, CommandLineStartsWithThisProgram) {
    auto args = rt::os::CommandLineArguments();
    ASSERT_FALSE(args.empty());
    EXPECT_NE(args[0].find("test_runtime"), std::string::npos) << args[0];
}

TEST(Process, LocalTimeIsInRange) {
    rt::DateTimeParts now = rt::os::LocalDateTimeNow();
    EXPECT_GE(now.year, 2000);
    EXPECT_TRUE(now.hour >= 0 && now.hour <= 23);
    EXPECT_TRUE(now.minute >= 0 && now.minute <= 59);
    EXPECT_TRUE(now.second >= 0 && now.second <= 59);
    EXPECT_EQ(rt::os::TimeSeparator(), ':');
}

} // namespace
