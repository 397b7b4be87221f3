// A document nested a million levels deep goes through every command that
// does not list it: loading, the binary form and text XML, both ways.
#include "tools/ruzxml_test_util.h"

namespace vela::test {
namespace {

using RuzxmlDeep = RuzxmlTest;

TEST_F(RuzxmlDeep, AMillionLevelsLoadConvertAndWriteBack) {
    constexpr std::size_t kDepth = 1'000'000;
    std::string opening;
    std::string closing;
    for (std::size_t i = 0; i < kDepth - 1; ++i) {
        opening += "<e>";
        closing += "</e>";
    }
    Write("deep.xml", opening + "<e></e>" + closing);
    ExpectRun(Run({"check", "deep.xml"}), 0, "", "");
    ExpectRun(Run({"binary", "deep.xml", "-o", "deep.bin"}), 0, "", "");
    ExpectRun(Run({"--keep-whitespace", "format", "deep.bin", "-o", "back.xml"}), 0, "", "");
    // The innermost element has no content, so it comes back in its short form.
    EXPECT_TRUE(Read("back.xml") == opening + "<e/>" + closing);
}

} // namespace
} // namespace vela::test
