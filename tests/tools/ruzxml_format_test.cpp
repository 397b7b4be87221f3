// ruzxml format: the document written back as text XML, to standard output
// or to a file, byte for byte.
#include "tools/ruzxml_test_util.h"

namespace vela::test {
namespace {

using RuzxmlFormat = RuzxmlTest;

const char kConfig[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<config>\n"
                       "    <a>x</a>\n"
                       "</config>\n";
// The same, laid out by the writer: CR LF and one TAB per level.
const char kIndented[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                         "<config>\r\n"
                         "\t<a>x</a>\r\n"
                         "</config>";

TEST_F(RuzxmlFormat, WritesTextXmlToStandardOutputOrToTheOutputFile) {
    Write("doc.xml", kConfig);
    ExpectRun(Run({"format", "doc.xml"}), 0, kIndented, "");
    ExpectRun(Run({"format", "doc.xml", "-o", "out.xml"}), 0, "", "");
    EXPECT_EQ(Read("out.xml"), kIndented);
    // The output file may be the input itself: the document is loaded first.
    ExpectRun(Run({"format", "-o", "doc.xml", "doc.xml"}), 0, "", "");
    EXPECT_EQ(Read("doc.xml"), kIndented);
}

TEST_F(RuzxmlFormat, KeepWhitespaceKeepsTheTextAsReadAndAddsNoLayout) {
    Write("doc.xml", kConfig);
    ExpectRun(Run({"--keep-whitespace", "format", "doc.xml"}), 0, kConfig, "");
    Write("tight.xml", "<config><a>x</a></config>");
    ExpectRun(Run({"format", "tight.xml", "--keep-whitespace"}), 0, "<config><a>x</a></config>",
              "");
}

TEST_F(RuzxmlFormat, FailuresNameTheFileConcerned) {
    Write("doc.xml", kConfig);
    ExpectRun(Run({"format", "doc.xml", "-o", "no/out.xml"}), 1, "",
              "no/out.xml: EFCreateError: Cannot create file \"" + Absolute("no/out.xml") + "\". " +
                  NoSuchFolderText() + "\n");
    Write("bad.xml", "<a><b></a>");
    ExpectRun(Run({"format", "bad.xml", "-o", "out.xml"}), 1, "",
              "bad.xml: Exception: Text \"b\" expected at [1:9]\n");
    // Nothing is written for a document that did not load.
    EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "out.xml"));
}

TEST_F(RuzxmlFormat, StrictWritesWhatIsWellFormedAndNothingElse) {
    Write("doc.xml", kConfig);
    ExpectRun(Run({"format", "--strict", "doc.xml"}), 0, kIndented, "");
    Write("two.xml", "<a/><b/>");
    ExpectRun(Run({"format", "two.xml", "-o", "out.xml"}), 0, "", "");
    ExpectRun(Run({"format", "two.xml", "--strict", "-o", "strict.xml"}), 1, "",
              "two.xml: Exception: Only one root element is allowed at [1:6]\n");
    EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "strict.xml"));
}

} // namespace
} // namespace vela::test
