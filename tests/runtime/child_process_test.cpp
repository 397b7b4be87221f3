#include "runtime/child_process.h"

#include "support/run_program.h"
#include "support/test_support.h"

#include <filesystem>

namespace {

using namespace std::chrono_literals;
using vela::test::RunProgram;

TEST(ChildProcess, CapturesBothOutputsAndTheExitCode) {
    VELA_LINUX_ONLY("runs sh");
    auto result = RunProgram({"sh", "-c", "printf 'out\\r\\n\\0x'; printf err >&2; exit 3"});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.out, std::string("out\r\n\0x", 7));
    EXPECT_EQ(result.err, "err");
}

TEST(ChildProcess, LargeOutputOnBothPipesDoesNotDeadlock) {
    VELA_LINUX_ONLY("runs sh");
    // More than a pipe holds, on both pipes: a reader that drains one pipe
    // after the other would wait forever.
    auto result = RunProgram({"sh", "-c",
                              "head -c 300000 /dev/zero >&2; head -c 300000 /dev/zero; "
                              "head -c 300000 /dev/zero >&2"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out.size(), 300000u);
    EXPECT_EQ(result.err.size(), 600000u);
}

TEST(ChildProcess, RunsInTheGivenDirectoryWithAnEmptyInput) {
    VELA_LINUX_ONLY("runs sh");
    vela::test::TempDir dir;
    auto result = RunProgram({"sh", "-c", "pwd; cat"}, dir.Path().string());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(std::filesystem::path(result.out.substr(0, result.out.size() - 1)),
              std::filesystem::canonical(dir.Path()));
}

TEST(ChildProcess, FeedsTheInputByteForByteWhileCollectingTheOutput) {
    VELA_LINUX_ONLY("runs sh");
    // More than a pipe holds, every byte value among it, echoed back while
    // it is fed: feeding all of it before reading any output would wait
    // forever.
    std::string input;
    for (int i = 0; i < 300000; ++i)
        input += static_cast<char>(i * 7 % 256);
    auto result = RunProgram({"sh", "-c", "cat; echo end >&2"}, {}, input);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.out == input) << result.out.size() << " bytes";
    EXPECT_EQ(result.err, "end\n");
}

TEST(ChildProcess, AChildThatLeavesItsInputUnreadEndsAsUsual) {
    VELA_LINUX_ONLY("runs sh");
    // Feeding a pipe the child has closed fails; it must neither end the
    // test program (SIGPIPE) nor hold it up.
    auto result = RunProgram({"sh", "-c", "exec 0<&-; echo done"}, {}, std::string(1 << 20, 'x'));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "done\n");
    auto head = RunProgram({"head", "-c", "3"}, {}, std::string(1 << 20, 'y'));
    EXPECT_EQ(head.exitCode, 0);
    EXPECT_EQ(head.out, "yyy");
}

TEST(ChildProcess, InputNeverReadIsDroppedWhenTheChildEnds) {
    // More than a pipe holds: the feeding waits on the child, and must stop
    // when it ends, whether it ends by itself or is killed.
    const std::string input(1 << 20, 'z');
    auto ended = RunProgram(vela::test::EndingProgram(), {}, input);
    EXPECT_EQ(ended.exitCode, 0);
    auto child = rt::TChildProcess::Start(vela::test::WaitingProgram(), {}, input);
    EXPECT_EQ(child.WaitForExit(50ms), std::nullopt);
    child.Kill();
    EXPECT_EQ(child.WaitForExit(10s), vela::test::kKilledExitCode);
}

TEST(ChildProcess, KillTimeOutAndSignalEnd) {
    auto child = rt::TChildProcess::Start(vela::test::WaitingProgram());
    EXPECT_GT(child.Pid(), 0);
    EXPECT_EQ(child.WaitForExit(50ms), std::nullopt);
    child.Kill();
    EXPECT_EQ(child.WaitForExit(10s), vela::test::kKilledExitCode);
    child.Kill(); // reaped: nothing to do, and no other process is hit

    VELA_LINUX_ONLY("signals");

    auto crashed = RunProgram({"sh", "-c", "kill -SEGV $$"});
    EXPECT_EQ(crashed.exitCode, -11);
}

TEST(ChildProcess, WaitsForExpectedOutput) {
    VELA_LINUX_ONLY("runs sh");
    auto child = rt::TChildProcess::Start({"sh", "-c", "echo ready; sleep 60"});
    EXPECT_TRUE(child.WaitForStdOut("ready\n", 30s));
    auto quiet = rt::TChildProcess::Start({"sh", "-c", "echo other"});
    EXPECT_FALSE(quiet.WaitForStdOut("ready", 30s));
    EXPECT_EQ(quiet.StdOut(), "other\n");
    // Destroying `child` kills the sleeping shell.
}

TEST(ChildProcess, ProgramThatCannotStartRaises) {
    EXPECT_THROW_MSG(rt::TChildProcess::Start({"/nonexistent/program"}), rt::Exception,
                     "Cannot start process \"/nonexistent/program\". " +
                         vela::test::NoSuchFolderText());
    EXPECT_THROW_MSG(rt::TChildProcess::Start({}), rt::Exception,
                     "Cannot start process \"\". No program given");
    vela::test::TempDir dir;
    EXPECT_THROW(rt::TChildProcess::Start(vela::test::EndingProgram(), dir.File("missing")),
                 rt::Exception);
}

TEST(ChildProcess, TimeStampsAreMaskedOnlyWhereWellFormed) {
    using vela::test::MaskTimeStamps;
    EXPECT_EQ(MaskTimeStamps("[07:05:09] a\r\n[23:59:59] b\r\n"),
              "[HH:NN:SS] a\r\n[HH:NN:SS] b\r\n");
    EXPECT_EQ(MaskTimeStamps("[24:00:00] a\r\nx [00:00:00]\n[00:00:00] c"),
              "[24:00:00] a\r\nx [00:00:00]\n[00:00:00] c");
    EXPECT_EQ(MaskTimeStamps("[07:5:09] a"), "[07:5:09] a");
}

} // namespace
