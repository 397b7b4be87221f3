// The program takes its configuration in the binary form as it takes text.
#include "tests/xml/xml_test_helpers.h"

#include "support/run_program.h"
#include "support/test_support.h"

namespace {

using namespace ruz;
using namespace vela::test;

// Runs the program twice, once on a text configuration and once on the same configuration in the
// binary form, and compares exit codes, both output streams and the cube file left in each folder.
TEST(BinaryProgram, ABinaryConfigurationRunsTheProgramAsItsTextDoes) {
    const std::string config = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<cubeConfig><runParam>"
                               "<dataMode>loadDemo</dataMode><dataFile>cube.xml</dataFile>"
                               "</runParam></cubeConfig>\n";
    TempDir textDir, binaryDir;
    WriteFileBytes(textDir.File("config.xml"), config);
    OpenXmlDocumentFile(textDir.File("config.xml"))
        ->WriteBinaryToFile(binaryDir.File("config.xml"), 1);
    // Asserted before the runs: if the file were still text, both runs would read the same form
    // and the comparison would prove nothing.
    ASSERT_EQ(ReadFileBytes(binaryDir.File("config.xml")).substr(0, 14), "< binary-xml >");

    // The same relative path in both folders, so that the logs can match.
    const ProgramResult text =
        RunProgram({VELA_PROGRAM_PATH, "configFile=config.xml"}, textDir.Path().string());
    const ProgramResult binary =
        RunProgram({VELA_PROGRAM_PATH, "configFile=config.xml"}, binaryDir.Path().string());
    EXPECT_EQ(text.exitCode, 0) << text.out;
    EXPECT_EQ(binary.exitCode, 0) << binary.out;
    // The runs happen at different moments, so time stamps are masked before the logs are
    // compared.
    EXPECT_EQ(MaskTimeStamps(binary.out), MaskTimeStamps(text.out));
    EXPECT_EQ(binary.err, text.err);
    // The test itself never creates cube.xml.
    EXPECT_EQ(ReadFileBytes(binaryDir.File("cube.xml")), ReadFileBytes(textDir.File("cube.xml")));
}

} // namespace
