// ruzxml check: silent for documents that load, one line per one that does
// not, and the exit code saying whether all loaded.
#include "tools/ruzxml_test_util.h"

namespace vela::test {
namespace {

using RuzxmlCheck = RuzxmlTest;

// A file of no bytes loads too; only --strict asks for a root element.
TEST_F(RuzxmlCheck, DocumentsThatLoadAreSilent) {
    Write("a.xml", "<?xml version=\"1.0\"?>\r\n<a x='1'><b>t</b><!--c--></a>");
    Write("empty.xml", "");
    ExpectRun(Run({"check", "a.xml", "empty.xml"}), 0, "", "");
}

// Lines come in the order of the arguments, and a failure does not stop the files after it:
// good.xml adds nothing, yet one bad file is enough for exit code 1. Positions are [line:column]
// counted from 1 with CR LF as one line break, so [2:2] is the "1" of "<1/>". The missing file and
// the unknown encoding have no position to report.
TEST_F(RuzxmlCheck, EachFailingFileGetsOneLineWithKindMessageAndPosition) {
    Write("good.xml", "<a/>");
    Write("tag.xml", "<a></b>");
    Write("line2.xml", "<a>\r\n<1/></a>");
    Write("encoding.xml", "<?xml version=\"1.0\" encoding=\"klingon\"?><a/>");
    ExpectRun(Run({"check", "tag.xml", "good.xml", "missing.xml", "line2.xml", "encoding.xml"}), 1,
              "",
              "tag.xml: Exception: Text \"a\" expected at [1:6]\n"
              "missing.xml: EFOpenError: Cannot open file \"" +
                  Absolute("missing.xml") + "\". " + NoSuchFileText() +
                  "\n"
                  "line2.xml: Exception: Name must start with letter or \"_\" at [2:2]\n"
                  "encoding.xml: Exception: Encoding \"klingon\" is not supported by "
                  "VidozaDUR\n");
}

// What XML calls well-formed passes either way; what only the lenient rules
// accept fails with --strict, given before or after the command.
TEST_F(RuzxmlCheck, StrictRejectsWhatIsNotWellFormed) {
    // The same six files serve both modes. Without --strict only tag.xml fails, so the other four
    // strict failures come from the stricter rules alone. The columns show where each check is
    // made: the repeated attribute is reported at the "=" after the second x, column 11, once its
    // name has been read.
    Write("good.xml", "<?xml version=\"1.0\"?>\r\n<a x='1'><b>t</b><!--c--></a>\r\n");
    Write("roots.xml", "<a/><b/>");
    Write("repeat.xml", "<a x='1' x='2'/>");
    Write("empty.xml", "");
    Write("tail.xml", "<a>1</a>\ntrailing");
    Write("tag.xml", "<a>\n\t</b>");
    const std::vector<std::string> files{"good.xml",  "roots.xml", "repeat.xml",
                                         "empty.xml", "tail.xml",  "tag.xml"};
    std::vector<std::string> args{"check"};
    args.insert(args.end(), files.begin(), files.end());
    // The lenient reader stops at the "b", column 4 after the tab, while the strict one reads the
    // whole end tag name first and reports column 5.
    ExpectRun(Run(args), 1, "", "tag.xml: Exception: Text \"a\" expected at [2:4]\n");
    const std::string strictLines =
        "roots.xml: Exception: Only one root element is allowed at [1:6]\n"
        "repeat.xml: Exception: Attribute \"x\" is repeated at [1:11]\n"
        "empty.xml: Exception: Root element expected at [1:0]\n"
        "tail.xml: Exception: Text is not allowed outside the root element at [2:1]\n"
        "tag.xml: Exception: End tag \"b\" does not match start tag \"a\" at [2:5]\n";
    args.push_back("--strict");
    ExpectRun(Run(args), 1, "", strictLines);
    args.pop_back();
    // The option moves from the end to the front, ahead of the command word, and the same lines
    // must come out.
    args.insert(args.begin(), "--strict");
    ExpectRun(Run(args), 1, "", strictLines);
    ExpectRun(Run({"check", "--strict", "good.xml"}), 0, "", "");
    // Standard input and the binary form alike: strict is a rule of text XML.
    ExpectRun(Run({"check", "--strict", "-"}, "<a/><b/>"), 1, "",
              "<stdin>: Exception: Only one root element is allowed at [1:6]\n");
    // The conversion runs without --strict, since the two roots have to load before they can be
    // stored in binary form.
    ExpectRun(Run({"binary", "roots.xml", "-o", "roots.bin"}), 0, "", "");
    ExpectRun(Run({"check", "--strict", "roots.bin"}), 0, "", "");
}

// The text after the error kind depends on the system, so the test pins only the start of the line
// and the number of lines.
TEST_F(RuzxmlCheck, AFolderIsAFileThatDoesNotLoad) {
    std::filesystem::create_directory(dir_.Path() / "sub");
    const ProgramResult result = Run({"check", "sub"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("sub: E", 0), 0u) << result.err;
    // The first line break must be the last byte, which means exactly one line. For empty text
    // both sides would be npos and agree, so the prefix check above is needed to rule that out.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
}

TEST_F(RuzxmlCheck, RunningOutOfMemoryIsAFailureLineNotACrash) {
    VELA_LINUX_ONLY("runs sh for ulimit");
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
#else
    // A 24 MiB text cannot be held twice within 32 MiB of address space.
    Write("huge.xml", "<a>" + std::string(24u << 20, 'x') + "</a>");
    // ulimit -v counts in KiB, so 32768 is 32 MiB, and it binds only this shell and what it runs.
    // The path after the script becomes $0, which avoids quoting it inside the script, and exec
    // puts the tool in the shell's place so that its own exit code is returned.
    const ProgramResult result =
        RunProgram({"/bin/sh", "-c", "ulimit -v 32768 && exec \"$0\" check huge.xml", RUZXML_PATH},
                   dir_.Path().string());
    ExpectRun(result, 1, "", "huge.xml: EOutOfMemory: Out of memory\n");
#endif
}

} // namespace
} // namespace vela::test
