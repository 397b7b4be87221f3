// Writing trees far deeper than any call stack would hold.
#include "tests/xml/writer_test_util.h"

#include "support/test_support.h"

#include <string>

namespace {

using namespace ruz;
using ruz::test::Saved;

// A document holding a chain of `depth` elements "e"; returns the innermost.
Ref<IXmlNode> Chain(const Ref<IXmlDocument>& doc, int depth) {
    Ref<IXmlNode> node = doc;
    for (int i = 0; i < depth; ++i)
        node = node->AddElement("e");
    return node;
}

TEST(WriterDepth, AMillionLevelsWithoutAddedWhitespace) {
    constexpr int kDepth = 1000000;
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->SetKeepWhitespace(true);
    Ref<IXmlNode> innermost = Chain(doc, kDepth);
    std::string expected;
    expected.reserve(7u * kDepth);
    for (int i = 1; i < kDepth; ++i)
        expected += "<e>";
    expected += "<e/>";
    for (int i = 1; i < kDepth; ++i)
        expected += "</e>";
    EXPECT_TRUE(Saved(doc) == expected);
    EXPECT_TRUE(doc->MarkupText() == expected);
    EXPECT_EQ(innermost->MarkupText(), "<e/>");
}

// Laid out, each level indents by its depth, so the text grows with the
// square of the depth: a million levels would be a terabyte. The same walk
// is shown here at a depth whose text stays small.
TEST(WriterDepth, DeepTreesLaidOutWithTheirLevels) {
    constexpr int kDepth = 2000;
    Ref<IXmlDocument> doc = NewXmlDocument();
    Ref<IXmlNode> innermost = Chain(doc, kDepth);
    innermost->AddTextNode("x");
    std::string expected;
    for (int level = 0; level < kDepth - 1; ++level)
        expected += "\r\n" + std::string(level, '\t') + "<e>";
    expected += "\r\n" + std::string(kDepth - 1, '\t') + "<e>x</e>";
    for (int level = kDepth - 2; level >= 0; --level)
        expected += "\r\n" + std::string(level, '\t') + "</e>";
    EXPECT_TRUE(Saved(doc) == expected);
    EXPECT_TRUE(doc->MarkupText() == expected);
    EXPECT_EQ(innermost->MarkupText(), "\r\n" + std::string(kDepth - 1, '\t') + "<e>x</e>");
}

} // namespace
