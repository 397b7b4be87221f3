#include "app/named_params.h"

#include "support/test_support.h"

namespace {

using Args = std::vector<std::string>;

TEST(NamedParams, CommandLineLookupFollowsTheHostRules) {
    struct Case {
        std::string commandLine;
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        // The accepted forms of one parameter.
        {"prog configFile=x", "configFile", "x"},
        {"prog -configFile=x", "configFile", "x"},
        {"prog /configFile=x", "configFile", "x"},
        {"prog CONFIGFILE=x", "configFile", "x"},
        {"prog configfile=x", "CONFIGFILE", "x"},
        {"prog configFile=x", " configFile\t", "x"},
        // Only one prefix character is dropped.
        {"prog --configFile=x", "configFile", ""},
        {"prog -/configFile=x", "configFile", ""},
        // A bare name matches and its value is the whole argument.
        {"prog configFile", "configFile", "configFile"},
        {"prog -configFile", "configFile", "-configFile"},
        {"prog configFile = x", "configFile", "configFile"},
        // Quotes: dropped, blanks inside kept, names and values trimmed.
        {"prog \"configFile = C:\\My files\\cube.xml\"", "configFile", "C:\\My files\\cube.xml"},
        {"prog configFile=\"C:\\My files\\cube.xml\"", "configFile", "C:\\My files\\cube.xml"},
        {"prog \"configFile=a b", "configFile", "a b"},
        {"prog configFile=a\\\"b c\"", "configFile", "a\\b c"},
        {"prog \"configFile=\t x \x01\"", "configFile", "x"},
        // Bytes from 128 up are characters, never blanks, and do not fold.
        {"prog configFile=\xA0x\xE9\xA0", "configFile", "\xA0x\xE9\xA0"},
        {"prog \xE9t\xE9=1", "\xC9T\xC9", ""},
        {"prog \xE9t\xE9=1", "\xE9t\xE9", "1"},
        // Values keep further "=", the first occurrence wins, no prefix match.
        {"prog configFile=a=b", "configFile", "a=b"},
        {"prog configFile=first /CONFIGFILE=second", "configFile", "first"},
        {"prog configFileX=1 configFil=2", "configFile", ""},
        {"prog \"\" configFile=x \"\"", "configFile", "x"},
        {"prog configFile=", "configFile", ""},
        {"prog configFile= parentProcID=12", "configFile", ""},
        {"prog parentProcID=12", "parentProcID", "12"},
        {"prog parentProcID=12", "configFile", ""},
        // Argument 0 is the program path, never a parameter.
        {"configFile=x", "configFile", ""},
        {"configFile=x other", "configFile", ""},
        {"", "configFile", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("command line [" + c.commandLine + "], name [" + c.name + "]");
        EXPECT_EQ(vela::FindNamedParam(vela::SplitCommandLine(c.commandLine), c.name), c.expected);
    }
}

TEST(NamedParams, SplittingFollowsTheCommandLineRules) {
    struct Case {
        std::string text;
        Args expected;
    };
    const Case cases[] = {
        {"", {}},
        {" \t\x01 ", {}},
        {"a  b\tc\nd", {"a", "b", "c", "d"}},
        {"  lead trail  ", {"lead", "trail"}},
        {"\"\" a \"\"", {"a"}},
        {"\"\"\"\"x", {"x"}},
        {"\"\"\"x y\"", {"x y"}},
        {"a\"\"b", {"ab"}},
        {"\"a b\"c\" d\"", {"a bc d"}},
        {"x \"open to the end", {"x", "open to the end"}},
        {"C:\\dir\\ \\\"q\"", {"C:\\dir\\", "\\q"}},
        {"\xE9\xA0 \x80", {"\xE9\xA0", "\x80"}},
        {std::string("a b\0c d", 7), {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.text + "]");
        EXPECT_EQ(vela::SplitCommandLine(c.text), c.expected);
    }
}

TEST(NamedParams, JoinedCommandLineQuotesWhatWouldSplitAndSplitsBack) {
    const Args args = {"/opt/vela/prog", "configFile=/tmp/my cube.xml",
                       "tab\there",      "new\nline",
                       "100%",           "x=y=z",
                       "\xE9\xA0",       "C:\\dir\\"};
    const std::string joined = vela::JoinCommandLine(args);
    EXPECT_EQ(joined, "/opt/vela/prog \"configFile=/tmp/my cube.xml\" \"tab\there\" "
                      "\"new\nline\" 100% x=y=z \xE9\xA0 C:\\dir\\");
    EXPECT_EQ(vela::SplitCommandLine(joined), args);

    // An empty argument is shown as a shell user would type it; the splitting
    // rules drop it, which loses no parameter.
    EXPECT_EQ(vela::JoinCommandLine({"prog", "", "a"}), "prog \"\" a");
    EXPECT_EQ(vela::JoinCommandLine({}), "");
}

} // namespace
