/*
 * Checks the text of log lines and where they end up. Most tests call the formatting functions
 * directly and compare the result after the ten-character time stamp, which changes from call to
 * call. The last test runs the probe program as its own process, since the console flag and the
 * log file are process-wide settings, and compares its real output with the file it wrote.
 */
#include "log/simple_logs.h"

#include "support/run_program.h"
#include "support/test_support.h"

#include <regex>

namespace {

using vela::TLogLevel;
using vela::TSimpleLogger;

TEST(SimpleLogs, LineIsStampTagAndMessage) {
    const std::pair<TLogLevel, const char*> levels[] = {
        {TLogLevel::DEBX, " [DEBX] "}, {TLogLevel::LOGX, " [LOGX] "}, {TLogLevel::PRGX, " [PRGX] "},
        {TLogLevel::WRNX, " [WRNX] "}, {TLogLevel::ERRX, " [ERRX] "}, {TLogLevel::VERX, " [VERX] "},
        {TLogLevel::TXTX, " [TXTX] "},
    };
    const std::regex stamp(R"(\[([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]\])");
    for (const auto& [level, tag] : levels) {
        SCOPED_TRACE(tag);
        std::string line = TSimpleLogger::FormatLine(level, "message");
        // Stamp "[HH:MM:SS]" is 10 characters, a tag with its two spaces 8, "message" 7. The check
        // stops the test, because the cuts at 10 below rely on the length.
        ASSERT_EQ(line.size(), 10u + 8u + 7u);
        EXPECT_TRUE(std::regex_match(line.substr(0, 10), stamp)) << line;
        EXPECT_EQ(line.substr(10), std::string(tag) + "message");
    }
    static_assert(sizeof(TLogLevel) == 1);
}

TEST(SimpleLogs, MessageIsFormattedOnlyWithArguments) {
    struct Case {
        const char* format;
        std::vector<rt::FormatArg> args;
        const char* message;
    };
    // Without arguments the format is copied as it is, so "%d" and "%%" survive. With arguments,
    // percent signs inside an argument are plain text and are not scanned again.
    const Case cases[] = {
        {"100% done %s %d %%", {}, "100% done %s %d %%"},
        {"commandLine = '%s'",
         {"prog \"a b\" 50%off %d %s"},
         "commandLine = 'prog \"a b\" 50%off %d %s'"},
        {"%s: %s",
         {"Exception", "Parameter \"configFile\" is missing\""},
         "Exception: Parameter \"configFile\" is missing\""},
        {"Rows: %d", {-12}, "Rows: -12"},
        {"", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        std::string line = TSimpleLogger::FormatLine(TLogLevel::LOGX, c.format, c.args);
        EXPECT_EQ(line.substr(10), std::string(" [LOGX] ") + c.message);
    }
    // Called through WriteLog to show that a format error reaches the caller that logs.
    EXPECT_THROW_MSG(vela::WriteLog(TLogLevel::LOGX, "%d", {"text"}), rt::EConvertError,
                     "Format '%d' invalid or incompatible with argument");
}

TEST(SimpleLogs, StampShowsTwoDigitsAndTheSeparator) {
    auto at = [](int hour, int minute, int second) {
        rt::DateTimeParts time;
        time.hour = hour;
        time.minute = minute;
        time.second = second;
        return TSimpleLogger::TimeStamp(time);
    };
    EXPECT_EQ(at(7, 5, 9), "[07:05:09]");
    EXPECT_EQ(at(0, 1, 0), "[00:01:00]");
    EXPECT_EQ(at(23, 59, 59), "[23:59:59]");
}

// The settings change what reaches the console and the log file; seen from
// outside, as a host and a log reader would.
TEST(SimpleLogs, HiddenProgressLinesStillReachTheLogFile) {
    vela::test::TempDir dir;
    // The space in the name also checks that the argument reaches the probe in one piece.
    const std::string logFile = dir.File("run log.txt");
    auto result = vela::test::RunProgram({VELA_APP_PROBE_PATH, "mode=log", "logFile=" + logFile});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(vela::test::MaskTimeStamps(result.out), "[HH:NN:SS] [LOGX] shown 100%\r\n"
                                                      "[HH:NN:SS] [PRGX] shown progress\r\n");
    EXPECT_EQ(vela::test::MaskTimeStamps(vela::test::ReadFileBytes(logFile)),
              "[HH:NN:SS] [PRGX] hidden progress 50%\r\n"
              "[HH:NN:SS] [LOGX] shown 100%\r\n"
              "[HH:NN:SS] [PRGX] shown progress\r\n");
}

} // namespace
