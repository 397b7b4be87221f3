// The command line itself: help, version, and every way it can be wrong.
#include "tools/ruzxml_test_util.h"

namespace vela::test {
namespace {

using RuzxmlUsage = RuzxmlTest;

TEST_F(RuzxmlUsage, HelpGoesToStandardOutputWithExitCode0) {
    ASSERT_EQ(Usage().rfind("Usage: ruzxml COMMAND", 0), 0u) << Usage();
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"-h"}, {"dump", "-h"}, {"--keep-whitespace", "--help", "check"}}) {
        SCOPED_TRACE(args.front());
        ExpectRun(Run(args), 0, Usage(), "");
    }
}

TEST_F(RuzxmlUsage, VersionLine) {
    ExpectRun(Run({"--version"}), 0, "ruzxml " RUZXML_VERSION "\n", "");
}

TEST_F(RuzxmlUsage, ACommandLineThatCannotRunGivesItsReasonAndTheUsageWithExitCode2) {
    Write("a.xml", "<a/>");
    const struct {
        std::vector<std::string> args;
        std::string reason;
    } cases[] = {
        {{}, "no command given"},
        {{"--keep-whitespace"}, "no command given"},
        {{"validate", "a.xml"}, "unknown command 'validate'"},
        {{"check"}, "check needs at least one file"},
        {{"format"}, "format needs a file"},
        {{"dump", "a.xml", "a.xml"}, "dump takes one file, not 2"},
        {{"binary", "a.xml"}, "binary needs an output file: -o OUT"},
        {{"dump", "a.xml", "-o", "out.xml"}, "option -o does not apply to dump"},
        {{"check", "a.xml", "-o", "out.xml"}, "option -o does not apply to check"},
        {{"format", "a.xml", "--wide"}, "option --wide does not apply to format"},
        {{"format", "a.xml", "-o"}, "option -o needs a file name"},
        {{"binary", "a.xml", "-o", "x", "-o", "y"}, "option -o given twice"},
        {{"check", "--strict", "a.xml"}, "unknown option '--strict'"},
        {{"check", "-x", "a.xml"}, "unknown option '-x'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        ExpectRun(Run(c.args), 2, "", "ruzxml: " + c.reason + "\n" + Usage());
    }
    // Nothing was written for the rejected -o.
    EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "out.xml"));
}

TEST_F(RuzxmlUsage, OptionsMayStandAnywhereAndDoubleDashEndsThem) {
    Write("-dash.xml", "<a/>");
    Write("a.xml", "<a/>");
    ExpectRun(Run({"--keep-whitespace", "check", "a.xml"}), 0, "", "");
    ExpectRun(Run({"check", "a.xml", "--keep-whitespace"}), 0, "", "");
    ExpectRun(Run({"check", "--", "-dash.xml", "a.xml"}), 0, "", "");
    // A lone "-" is a file name, not an option.
    ExpectRun(Run({"check", "-"}), 1, "",
              "-: EFOpenError: Cannot open file \"" + Absolute("-") + "\". " + NoSuchFileText() +
                  "\n");
}

} // namespace
} // namespace vela::test
