/*
 * Starts the built program as a child process and checks its exit code and what it prints; the
 * last test calls vela::DescribeFailure directly instead. Without a usable configFile the program
 * must print one error line and exit with 1. With one, it must log its command line first, log no
 * error and exit with 0. The fixture prepares a copied configuration, its run helper puts the
 * program path before the parameters, and its check masks the time stamps before comparing.
 */
#include "app/plugin_entry.h"

#include "runtime/child_process.h"
#include "ruzAzuruz/exception.h"
#include "support/run_program.h"
#include "support/test_support.h"

#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

namespace {

using vela::test::MaskTimeStamps;
using vela::test::RunProgram;

const std::string kMissingConfig =
    "[HH:NN:SS] [ERRX] Exception: Parameter \"configFile\" is missing\"\r\n";

TEST(PluginEntry, MissingConfigFileIsTheOnlyLineAndExitCodeOne) {
    // Every entry leaves configFile empty for the look-up. Only one prefix character is dropped,
    // so "--configFile=x" names "-configFile"; a value of blanks is trimmed to nothing; and the
    // first occurrence wins, so the empty "-configFile=" hides "second".
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"configFile="},
        {"--configFile=x"},
        {"parentProcID=12"},
        {"configFile=  \t"},
        {"-configFile=", "configFile=second"},
    };
    for (const auto& params : cases) {
        std::vector<std::string> args = {VELA_PROGRAM_PATH};
        args.insert(args.end(), params.begin(), params.end());
        // front() on an empty vector is undefined, so the case without arguments needs a label of
        // its own.
        SCOPED_TRACE(params.empty() ? "no arguments" : params.front());
        auto result = RunProgram(args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(MaskTimeStamps(result.out), kMissingConfig);
        EXPECT_EQ(result.err, "");
    }
}

TEST(PluginEntry, NoReaderOnStandardOutputChangesNothingButTheLostLine) {
    auto child = rt::TChildProcess::Start({VELA_PROGRAM_PATH});
    // The run has no configFile, so its error line goes to a pipe nobody reads. The exit code must
    // still be 1, and the failed write must not be reported on standard error.
    child.CloseStdOut();
    EXPECT_EQ(child.WaitForExit(std::chrono::seconds(60)), 1);
    EXPECT_EQ(child.StdErr(), "");
}

// A run with a usable configuration, so that it succeeds whatever the
// builder does with it.
class PluginRun : public ::testing::Test {
protected:
    PluginRun() {
        config_ = dir_.File("config.xml");
        std::filesystem::copy_file(std::string(VELA_SOURCE_DIR) + "/examples/loadDemo.xml",
                                   config_);
    }

    vela::test::ProgramResult Run(const std::vector<std::string>& params) {
        std::vector<std::string> args = {VELA_PROGRAM_PATH};
        args.insert(args.end(), params.begin(), params.end());
        return RunProgram(args, dir_.Path().string());
    }

    // The first line must be the command line; the builder may add more.
    static void ExpectCommandLineFirst(const vela::test::ProgramResult& result,
                                       const std::string& commandLine) {
        const std::string masked = MaskTimeStamps(result.out);
        const std::string first = "[HH:NN:SS] [LOGX] commandLine = '" + commandLine + "'\r\n";
        // substr stops at the end of a shorter output, so a truncated line shows up as a mismatch
        // and not as an exception.
        EXPECT_EQ(masked.substr(0, first.size()), first) << masked;
        EXPECT_EQ(masked.find(" [ERRX] "), std::string::npos) << masked;
        EXPECT_EQ(result.exitCode, 0);
    }

    vela::test::TempDir dir_;
    std::string config_;
};

TEST_F(PluginRun, CommandLineIsLoggedWithQuotesAndPercentSigns) {
    auto result = Run({"parentProcID=abc", "", "configFile=" + config_, "a\tb", "100%", "%s%d"});
    // Only the empty argument and the one with a tab are expected in quotes. Both paths are
    // written bare, which holds as long as neither contains a blank.
    ExpectCommandLineFirst(result, std::string(VELA_PROGRAM_PATH) +
                                       " parentProcID=abc \"\" configFile=" + config_ +
                                       " \"a\tb\" 100% %s%d");
}

TEST_F(PluginRun, UnusableParentProcessIdNeverFailsTheRun) {
    // Not a number, empty, zero, negative, beyond 32 bits, "$" hexadecimal at and above the
    // largest signed 32-bit value, a prefix without digits, and digits followed by letters.
    const char* ids[] = {"abc",       "",          "0",  "-5",   "99999999999",
                         "$7FFFFFFF", "$FFFFFFFF", "0x", "12abc"};
    for (const char* id : ids) {
        SCOPED_TRACE(id);
        auto result = Run({std::string("parentProcID=") + id, "configFile=" + config_});
        ExpectCommandLineFirst(result, std::string(VELA_PROGRAM_PATH) + " parentProcID=" + id +
                                           " configFile=" + config_);
    }
}

TEST_F(PluginRun, ConfigFileValueIsLoggedUnchanged) {
    VELA_LINUX_ONLY("no Windows file name holds a double quote");
    // A path a host may well pass: blanks, quotes, percent signs and bytes of
    // the process code page above 127. Bytes that are not UTF-8 are taken as
    // that code page, so they name the file whose UTF-8 name holds the same
    // characters.
    const std::string odd = dir_.File("my \"cube\" 100% %s \xE9\xA0.xml");
    std::filesystem::copy_file(config_, dir_.File("my \"cube\" 100% %s \xC3\xA9\xC2\xA0.xml"));
    auto result = Run({"configFile=" + odd});
    // The blanks put the whole argument in quotes, while the quotes inside it stay unescaped.
    // Splitting this line again would therefore lose the quotes around "cube".
    ExpectCommandLineFirst(result, std::string(VELA_PROGRAM_PATH) + " \"configFile=" + odd + "\"");
}

TEST(PluginEntry, FailuresAreNamedByTheirKind) {
    struct Case {
        std::exception_ptr failure;
        const char* kind;
        const char* message;
    };
    // bad_array_new_length derives from bad_alloc and must share its kind. The last two entries
    // hold no std::exception: an int, and a null pointer, which std::rethrow_exception must not be
    // given.
    const Case cases[] = {
        {std::make_exception_ptr(rt::Exception("plain")), "Exception", "plain"},
        {std::make_exception_ptr(rt::EFOpenError("Cannot open file \"x\". No such file")),
         "EFOpenError", "Cannot open file \"x\". No such file"},
        {std::make_exception_ptr(std::bad_alloc()), "EOutOfMemory", "Out of memory"},
        {std::make_exception_ptr(std::bad_array_new_length()), "EOutOfMemory", "Out of memory"},
        {std::make_exception_ptr(std::system_error(
             std::make_error_code(std::errc::resource_unavailable_try_again), "thread")),
         "EOSError", nullptr},
        {std::make_exception_ptr(std::out_of_range("index 7")), "Exception", "index 7"},
        {std::make_exception_ptr(42), "Exception", "Unknown exception"},
        {std::exception_ptr(), "Exception", "Unknown exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        vela::FailureText text = vela::DescribeFailure(c.failure);
        EXPECT_EQ(text.kind, c.kind);
        if (c.message != nullptr) {
            EXPECT_EQ(text.message, c.message);
        } else {
            // The text of a system_error comes from the platform's library, so a null message in
            // the table asks only that there is some text.
            EXPECT_FALSE(text.message.empty());
        }
    }
}

} // namespace
