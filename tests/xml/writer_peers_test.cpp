// What other readers make of our files: a conforming reader turns a literal
// TAB, LF or CR in an attribute value into a blank, so the writer gives them
// as references, which every reader takes as the characters themselves.
#include "tests/xml/parser_test_helpers.h"

#include "support/run_program.h"
#include "support/test_support.h"

#include <string>

namespace {

using namespace ruz;
using vela::test::ProgramResult;
using vela::test::RunProgram;
using vela::test::TempDir;

// The value of attribute `name` of the document element, as xmllint reads it.
std::string XmllintAttribute(const std::string& file, const std::string& name) {
    const ProgramResult run = RunProgram({"xmllint", "--xpath", "string(/*/@" + name + ")", file});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // xmllint ends what it prints with a line feed of its own.
    return run.out.ends_with('\n') ? run.out.substr(0, run.out.size() - 1) : run.out;
}

TEST(WriterPeers, AttributeBlanksReadBackTheSameInXmllintAndHere) {
    VELA_LINUX_ONLY("xmllint is a Linux program");
    if (RunProgram({"xmllint", "--version"}).exitCode != 0)
        GTEST_FAIL() << "xmllint is missing: bash scripts/setup.sh installs it";
    const std::string value = "line1\nline2\ttab\r\nend\r";
    const TempDir dir;
    const std::string file = dir.File("attributes.xml");
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        Ref<IXmlDocument> doc = NewXmlDocument();
        doc->SetKeepWhitespace(keep);
        doc->InitDocument("", "", "r")->WriteStringAttr("a", value);
        doc->WriteToFile(file);
        EXPECT_EQ(XmllintAttribute(file, "a"), value);
        Ref<IXmlDocument> again = NewXmlDocument();
        again->ReadFromFile(file);
        EXPECT_EQ(again->DocumentElement()->ReadStringAttr("a", ""), value);
    }
}

} // namespace
