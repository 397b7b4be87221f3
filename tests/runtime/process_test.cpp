/*
 * Exercises the process layer against real processes: opening one by its id, waiting for its end,
 * keeping the command line and reading the local clock. Children are started through
 * rt::TChildProcess and then observed by id through TWatchedProcess. The command-line test
 * replaces state shared by the whole process and empties it again at its end.
 */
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
    auto gone = rt::TChildProcess::Start(vela::test::EndingProgram());
    ASSERT_EQ(gone.WaitForExit(10s), 0);
#if defined(_WIN32)
    // Held by `gone`, the ended process still opens on Windows, and its
    // first wait ends at once.
    auto held = TWatchedProcess::Open(gone.Pid());
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->WaitForEnd(0ms), WaitResult::Ended);
    const std::int32_t ids[] = {0, -5, INT_MIN, INT_MAX};
#else
    // Elsewhere a child that has ended, and whose exit WaitForExit has already collected, must no
    // longer open, so its id joins the impossible ones.
    const std::int32_t ids[] = {0, -5, INT_MIN, INT_MAX, gone.Pid()};
#endif
    for (std::int32_t id : ids) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(TWatchedProcess::Open(id).has_value());
    }
    auto self = TWatchedProcess::Open(rt::os::CurrentProcessId());
    ASSERT_TRUE(self.has_value());
    // The test's own process is certainly alive, so this wait has to run out its 10 ms.
    EXPECT_EQ(self->WaitForEnd(10ms), WaitResult::TimedOut);
}

TEST(Process, WaitEndsWhenTheProcessEnds) {
    auto child = rt::TChildProcess::Start(vela::test::WaitingProgram());
    auto watched = TWatchedProcess::Open(child.Pid());
    ASSERT_TRUE(watched.has_value());
    // Shows that the child is still running, so that the Ended below is the effect of Kill.
    EXPECT_EQ(watched->WaitForEnd(20ms), WaitResult::TimedOut);
    child.Kill();
    // Ended as soon as the process has, before anyone reaped it.
    EXPECT_EQ(watched->WaitForEnd(30s), WaitResult::Ended);
    // Ended is lasting: a second wait, even one of zero length, gives it again.
    EXPECT_EQ(watched->WaitForEnd(0ms), WaitResult::Ended);

    TWatchedProcess moved = std::move(*watched);
    EXPECT_EQ(moved.WaitForEnd(0ms), WaitResult::Ended);
    // Moving takes the process out of the source. The optional still holds a value, but a wait on
    // the emptied object inside it answers Failed, not Ended.
    EXPECT_EQ(watched->WaitForEnd(0ms), WaitResult::Failed);
}

// Arguments arrive as UTF-8 and are kept in the process code page
// (Windows-1252); a byte that starts no well-formed UTF-8 sequence is taken
// as a Windows-1252 character, and a character that code page lacks is "?".
TEST(Process, CommandLineIsKeptInTheProcessCodePage) {
    VELA_LINUX_ONLY("arguments arrive in the ANSI code page, which is the process code page");
    const struct {
        const char* name;
        std::string arg;
        std::string kept;
    } cases[] = {
        {"ASCII", "configFile=a b.xml", "configFile=a b.xml"},
        {"e acute", "caf\xC3\xA9.xml", "caf\xE9.xml"},
        {"euro sign", "\xE2\x82\xAC", "\x80"},
        {"Cyrillic", "\xD0\xB4\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5.xml", "??????.xml"},
        {"beyond the BMP", "\xF0\x9F\x98\x80!", "?!"},
        {"Windows-1252 bytes", "caf\xE9\xA0.xml", "caf\xE9\xA0.xml"},
        {"UTF-8 next to Windows-1252", "\xC3\xA9\xE9", "\xE9\xE9"},
        {"lead byte at the end", "x\xC3", "x\xC3"},
        {"overlong slash", "\xC0\xAF", "\xC0\xAF"},
        {"overlong three bytes", "\xE0\x80\xAF", "\xE0\x80\xAF"},
        {"surrogate", "\xED\xA0\x80", "\xED\xA0\x80"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},
        {"stray continuation", "\x80\xBF", "\x80\xBF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The program name goes through the same conversion as the argument, hence C3 A9 here and
        // the single byte E9 in the expected list.
        const char* argv[] = {"/bin/caf\xC3\xA9", c.arg.c_str(), nullptr};
        rt::os::InitCommandLine(2, argv);
        const std::vector<std::string> expected = {"/bin/caf\xE9", c.kept};
        EXPECT_EQ(rt::os::CommandLineArguments(), expected);
    }
    // A count of zero with a null argv is accepted and leaves nothing of the last case behind for
    // later tests.
    rt::os::InitCommandLine(0, nullptr);
    EXPECT_TRUE(rt::os::CommandLineArguments().empty());
}

TEST(Process, LocalTimeIsInRange) {
    rt::DateTimeParts now = rt::os::LocalDateTimeNow();
    // The time is not known in advance, so only ranges are checked; a leap second reported as 60
    // would fail.
    EXPECT_GE(now.year, 2000);
    EXPECT_TRUE(now.hour >= 0 && now.hour <= 23);
    EXPECT_TRUE(now.minute >= 0 && now.minute <= 59);
    EXPECT_TRUE(now.second >= 0 && now.second <= 59);
    EXPECT_EQ(rt::os::TimeSeparator(), ':');
}

} // namespace
