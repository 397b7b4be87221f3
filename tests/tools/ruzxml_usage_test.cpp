// The command line itself: help, version, and every way it can be wrong.
#include "tools/ruzxml_test_util.h"

namespace vela::test {
namespace {

using RuzxmlUsage = RuzxmlTest;

// Usage() holds what the program itself printed for --help, so comparing other runs with it shows
// only that they agree. The fragments searched for here, and the check on the first words further
// down, pin what the text says.
TEST_F(RuzxmlUsage, HelpGoesToStandardOutputWithExitCode0) {
    // It names every command and option, standard input and output, and the
    // exit codes.
    for (const char* word : {"  check FILE...",
                             "  format FILE [-o OUT] [--encoding NAME]",
                             "  binary FILE -o OUT",
                             "  dump FILE",
                             "  get FILE PATH...",
                             "--keep-whitespace",
                             "--strict",
                             "-o OUT",
                             "- for standard output",
                             "--encoding NAME",
                             "--wide",
                             "-h, --help",
                             "--version",
                             "A FILE of - is standard input",
                             "<stdin>",
                             "<stdout>",
                             "@NAME",
                             "not found",
                             "Exit codes: 0",
                             "; 1 ",
                             "; 2 "}) {
        SCOPED_TRACE(word);
        EXPECT_NE(Usage().find(word), std::string::npos) << Usage();
    }
    // rfind with a start of 0 can match only at index 0, so this asks whether the help begins with
    // these words. A failure stops the test, because the runs that follow would be compared with a
    // wrong text.
    ASSERT_EQ(Usage().rfind("Usage: ruzxml COMMAND", 0), 0u) << Usage();
    // A help option wins over the rest of the line, before or after the command. The last line
    // names check without a file, which on its own is refused with exit code 2, yet here it gives
    // the help and 0.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"-h"}, {"dump", "-h"}, {"--keep-whitespace", "--help", "check"}}) {
        SCOPED_TRACE(args.front());
        ExpectRun(Run(args), 0, Usage(), "");
    }
}

TEST_F(RuzxmlUsage, VersionLine) {
    // The literals are joined at compile time, so RUZXML_VERSION has to be defined as a string
    // literal.
    ExpectRun(Run({"--version"}), 0, "ruzxml " RUZXML_VERSION "\n", "");
}

TEST_F(RuzxmlUsage, ACommandLineThatCannotRunGivesItsReasonAndTheUsageWithExitCode2) {
    // The input exists and is well formed, so the refusals that name it come from the command line
    // and not from loading.
    Write("a.xml", "<a/>");
    // args leaves out the program's path, which Run puts in front; the empty list is thus a run
    // with no arguments at all. reason is only the part that varies, without the "ruzxml: " before
    // it and the help after it.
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
        {{"check", "--strictly", "a.xml"}, "unknown option '--strictly'"},
        {{"dump", "a.xml", "--strict"}, "option --strict does not apply to dump"},
        {{"--strict", "get", "a.xml", "a"}, "option --strict does not apply to get"},
        {{"binary", "a.xml", "-o", "out.xml", "--strict"},
         "option --strict does not apply to binary"},
        {{"check", "-x", "a.xml"}, "unknown option '-x'"},
        {{"get"}, "get needs a file and at least one path"},
        {{"get", "a.xml"}, "get needs at least one path after the file"},
        {{"get", "a.xml", "a", "-o", "out.xml"}, "option -o does not apply to get"},
        {{"check", "-", "a.xml", "-"}, "standard input (-) can be read only once"},
        {{"format", "a.xml", "--encoding"}, "option --encoding needs an encoding name"},
        {{"format", "a.xml", "--encoding", "UTF-8", "--encoding", "UTF-8"},
         "option --encoding given twice"},
        {{"dump", "a.xml", "--encoding", "UTF-8"}, "option --encoding does not apply to dump"},
        {{"binary", "a.xml", "-o", "out.xml", "--encoding", "UTF-8"},
         "option --encoding does not apply to binary"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        ExpectRun(Run(c.args), 2, "", "ruzxml: " + c.reason + "\n" + Usage());
    }
    // Nothing was written for the rejected -o.
    EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "out.xml"));
}

TEST_F(RuzxmlUsage, OptionsMayStandAnywhereAndDoubleDashEndsThem) {
    // Without the "--" used below, this name would be taken for an option because of its leading
    // dash, as -x is in the cases above.
    Write("-dash.xml", "<a/>");
    Write("a.xml", "<a/>");
    ExpectRun(Run({"--keep-whitespace", "check", "a.xml"}), 0, "", "");
    ExpectRun(Run({"check", "a.xml", "--keep-whitespace"}), 0, "", "");
    ExpectRun(Run({"check", "--", "-dash.xml", "a.xml"}), 0, "", "");
    // A lone "-" is standard input, not an option, also after "--".
    ExpectRun(Run({"check", "-"}, "<a></b>"), 1, "",
              "<stdin>: Exception: Text \"a\" expected at [1:6]\n");
    // Exit code 0 shows that the input was read: the folder has no file named "-", so opening one
    // would fail.
    ExpectRun(Run({"check", "--", "-"}, "<a/>"), 0, "", "");
}

} // namespace
} // namespace vela::test
