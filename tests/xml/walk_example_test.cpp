// The library's example program, examples/consumer/walk.cpp, run as its
// users run it: its output and the document it saves, byte for byte.
#include "support/run_program.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vela::test;

const std::string kShelf = VELA_TEST_DATA_DIR "/xml/walk_shelf.xml";
// The saved form of kShelf after one walk. One test compares it with the output file, another with
// the tail of standard output.
const std::string kSaved = VELA_TEST_DATA_DIR "/xml/walk_shelf_saved.xml";

// What walk lists for walk_shelf.xml, walked once before.
const std::string kListing = "shelf room=\"B2\" walks=\"1\"\n"
                             "  book id=\"b1\" year=\"1965\" lent=\"0\"\n"
                             "    title\n"
                             "    author\n"
                             "  book id=\"b2\" year=\"1815\"\n"
                             "    title\n"
                             "  box\n"
                             "7 elements, walk 2\n";

// What the program's text output becomes on the console: Windows writes
// every line feed of standard output and error as CR LF.
std::string Console(const std::string& text) {
#if defined(_WIN32)
    std::string out;
    for (char c : text) {
        // The CR goes in before every LF, even one that already follows a CR: "a\n" becomes
        // "a\r\n", and "a\r\n" becomes "a\r\r\n".
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
#else
    return text;
#endif
}

TEST(WalkExample, ListsTheElementsAndSavesTheCountedDocument) {
    TempDir dir;
    const std::string out = dir.File("shelf.xml");
    const ProgramResult run = RunProgram({WALK_EXAMPLE_PATH, kShelf, out});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, Console(kListing));
    EXPECT_EQ(run.err, "");
    // Files are compared raw, without Console, since only the standard streams get their line
    // feeds rewritten.
    EXPECT_EQ(ReadFileBytes(out), ReadFileBytes(kSaved));

    // The saved document walks on from there.
    const ProgramResult again = RunProgram({WALK_EXAMPLE_PATH, out, out});
    // The same path is input and output here, so this run also covers overwriting the document
    // that was read.
    EXPECT_EQ(again.exitCode, 0) << again.err;
    // The listing shows the count as loaded and the last line the raised one: the first run lists
    // walks="1" and ends with walk 2, so this one lists 2 and ends with walk 3.
    EXPECT_NE(again.out.find(Console("shelf room=\"B2\" walks=\"2\"\n")), std::string::npos)
        << again.out;
    EXPECT_NE(again.out.find(Console("7 elements, walk 3\n")), std::string::npos) << again.out;
}

TEST(WalkExample, WithoutAnOutputFileTheDocumentFollowsTheListing) {
    const ProgramResult run = RunProgram({WALK_EXAMPLE_PATH, kShelf});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The document passes through the same stream as the listing, so both are converted together.
    EXPECT_EQ(run.out, Console(kListing + ReadFileBytes(kSaved)));
    EXPECT_EQ(run.err, "");
}

TEST(WalkExample, AMalformedDocumentIsReportedWithItsPosition) {
    TempDir dir;
    const std::string bad = dir.File("bad.xml");
    WriteFileBytes(bad, "<shelf>\n  <book></shelf>\n");
    const ProgramResult run = RunProgram({WALK_EXAMPLE_PATH, bad});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, Console(bad + ":2:11: Text \"book\" expected at [2:11]\n"));
}

TEST(WalkExample, AMissingFileAndAWrongCommandLine) {
    TempDir dir;
    const std::string missing = dir.File("missing.xml");
    const ProgramResult run = RunProgram({WALK_EXAMPLE_PATH, missing});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    // The path appears twice, first as given on the command line, then with native separators
    // inside the error's own text.
    EXPECT_EQ(run.err, Console(missing + ": EFOpenError: Cannot open file \"" +
                               NativeSeparators(missing) + "\". " + NoSuchFileText() + "\n"));

    const ProgramResult usage = RunProgram({WALK_EXAMPLE_PATH});
    // A wrong command line exits with 2, which keeps it apart from the 1 of a document that fails.
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_EQ(usage.out, "");
    EXPECT_EQ(usage.err, Console("Usage: walk FILE [OUT]\n"));
}

TEST(WalkExample, ADocumentWithoutAnElement) {
    TempDir dir;
    const std::string empty = dir.File("empty.xml");
    WriteFileBytes(empty, "<!-- nothing here -->\n");
    const ProgramResult run = RunProgram({WALK_EXAMPLE_PATH, empty});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    // A lone comment gives no parse error, so the message has no position, unlike that of a
    // malformed document.
    EXPECT_EQ(run.err, Console(empty + ": no document element\n"));
}

} // namespace
