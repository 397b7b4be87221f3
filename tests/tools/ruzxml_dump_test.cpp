// ruzxml dump: the exact listing lines, byte for byte.
#include "tools/ruzxml_test_util.h"

#include "runtime/child_process.h"

namespace vela::test {
namespace {

using RuzxmlDump = RuzxmlTest;

// Every kind of node a text document can hold.
const char kEveryKind[] = "<?xml version=\"1.0\"?>\n"
                          "<?style  href=\"a.css\"?>\n"
                          "<!-- note -->\n"
                          "<root id='7' q=\"say &quot;hi&quot;\">\n"
                          "  <item>one &amp; two</item>\n"
                          "  <![CDATA[ raw <b>\n]]>\n"
                          "  <empty/>\n"
                          "</root>\n";

// The blank texts between elements are dropped, but the instruction's data keeps both blanks
// before href. The XML declaration is listed as an instruction with empty data and its version as
// an attribute. Line breaks inside a value are escaped, so each node stays on one line.
TEST_F(RuzxmlDump, EveryNodeKind) {
    Write("doc.xml", kEveryKind);
    ExpectRun(Run({"dump", "doc.xml"}), 0,
              "pi xml \"\"\n"
              "  @version 256 \"1.0\"\n"
              "pi style \"  href=\\\"a.css\\\"\"\n"
              "comment \" note \"\n"
              "element root\n"
              "  @id 256 \"7\"\n"
              "  @q 256 \"say \\\"hi\\\"\"\n"
              "  element item\n"
              "    text 256 \"one & two\"\n"
              "  cdata \" raw <b>\\n\"\n"
              "  element empty\n",
              "");
}

TEST_F(RuzxmlDump, KeepWhitespaceListsTheBlankTextsToo) {
    Write("doc.xml", "<a>\n\t<b> x </b>\n</a>");
    ExpectRun(Run({"--keep-whitespace", "dump", "doc.xml"}), 0,
              "element a\n"
              "  text 256 \"\\n\\t\"\n"
              "  element b\n"
              "    text 256 \" x \"\n"
              "  text 256 \"\\n\"\n",
              "");
    // Without the option the blank texts go and the remaining text is trimmed as well: " x "
    // becomes "x".
    ExpectRun(Run({"dump", "doc.xml"}), 0,
              "element a\n"
              "  element b\n"
              "    text 256 \"x\"\n",
              "");
}

TEST_F(RuzxmlDump, QuotedTextsEscapeSpecialAndNonAsciiBytes) {
    // No declaration: the bytes are read raw, so in a single-byte code page
    // every byte arrives as it is; in UTF-8 a byte that is not UTF-8 is "?".
    Write("doc.xml", std::string("<a t=\"&#9;&#13;&#10;\\&#1;&#31;&#127;~\">\xe9\xff\xc3\xa9</a>"));
    ExpectRun(Run({"--code-page", "windows-1252", "dump", "doc.xml"}), 0,
              "element a\n"
              "  @t 256 \"\\t\\r\\n\\\\\\x01\\x1f\\x7f~\"\n"
              "  text 256 \"\\xe9\\xff\\xc3\\xa9\"\n",
              "");
    // E9 would start a three-byte sequence, but FF cannot continue it, so both become "?"; C3 A9
    // is valid and is kept, though still listed as escapes. The option stands after the command
    // here and before it above, and both places must work.
    ExpectRun(Run({"dump", "--code-page", "UTF-8", "doc.xml"}), 0,
              "element a\n"
              "  @t 256 \"\\t\\r\\n\\\\\\x01\\x1f\\x7f~\"\n"
              "  text 256 \"??\\xc3\\xa9\"\n",
              "");
}

// The b element is complete before the text ends at column 14, yet standard output must stay
// empty: nothing is listed until the whole document has loaded.
TEST_F(RuzxmlDump, APartlyLoadedDocumentIsNotListed) {
    Write("doc.xml", "<a><b>x</b><c>");
    ExpectRun(Run({"dump", "doc.xml"}), 1, "",
              "doc.xml: Exception: Character \"/\" expected at [1:14]\n");
}

TEST_F(RuzxmlDump, DeepTreeListsEveryLevel) {
    constexpr int kDepth = 2000;
    std::string xml;
    std::string expected;
    for (int i = 0; i < kDepth; ++i) {
        xml += "<e>";
        // Level i is indented by 2 * i blanks, so the last of the 2000 lines starts with 3998 and
        // the whole listing is about 4 MB.
        expected += std::string(2 * static_cast<std::size_t>(i), ' ') + "element e\n";
    }
    for (int i = 0; i < kDepth; ++i)
        xml += "</e>";
    Write("deep.xml", xml);
    const ProgramResult result = Run({"dump", "deep.xml"});
    EXPECT_EQ(result.exitCode, 0);
    // Compared inside EXPECT_TRUE so that a failure prints a size and not two texts of that
    // length.
    EXPECT_TRUE(result.out == expected) << result.out.size() << " bytes";
    EXPECT_EQ(result.err, "");
}

TEST_F(RuzxmlDump, AReaderThatHasGoneIsAWriteFailure) {
    // A listing larger than a pipe holds, so that it cannot all be written
    // before the reader goes.
    std::string xml = "<a>";
    // Each b gives 29 bytes of listing, 12 for the element line and 17 for its text, so 20000 of
    // them make about 580 KB.
    for (int i = 0; i < 20000; ++i)
        xml += "<b>x</b>";
    Write("doc.xml", xml + "</a>");
    // The child is started directly because RunProgram collects the output to its end, while this
    // test has to drop the reading end early.
    rt::TChildProcess child =
        rt::TChildProcess::Start({RUZXML_PATH, "dump", "doc.xml"}, dir_.Path().string());
    // This must come before the wait: with the pipe open and unread, the child would block once it
    // was full and never exit.
    child.CloseStdOut();
    // Exit code 1, not a negative signal number, shows that the broken pipe reached the tool as a
    // write error it could report.
    EXPECT_EQ(child.WaitForExit(std::chrono::seconds(60)), 1);
    EXPECT_EQ(child.StdErr(), "<stdout>: EWriteError: Stream write error\n");
}

} // namespace
} // namespace vela::test
