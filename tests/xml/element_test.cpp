// CDATA and Base64 content of elements.
#include "tests/xml/xml_test_helpers.h"

#include "support/test_support.h"

namespace {

using namespace ruz;
using ruz::test::ChildNames;
using ruz::test::ChildTexts;

// Each test gets a fresh document with one root element, writes content through it and checks the
// resulting child nodes by name and text, so no state passes between tests.
struct ElementFixture : ::testing::Test {
    Ref<IXmlDocument> doc = NewXmlDocument();
    Ref<IXmlElement> el = doc->AddElement("el");
};

TEST_F(ElementFixture, WriteCDATATextSplitsAtEveryEnd) {
    // The cut falls after the first bracket of each "]]>", so no section contains the terminator:
    // "x]]>]]>y" becomes "x]", "]>]" and "]>y". Empty text still gives one empty section.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"", {""}},           {"plain", {"plain"}},   {"a]]>b", {"a]", "]>b"}},
        {"]]>", {"]", "]>"}}, {"]]]>", {"]]", "]>"}}, {"x]]>]]>y", {"x]", "]>]", "]>y"}},
    };
    doc->SetKeepWhitespace(true);
    for (const auto& [text, sections] : cases) {
        SCOPED_TRACE(text);
        // The element is reused, so each write must also remove the sections of the case before.
        el->WriteCDATAText(text);
        EXPECT_EQ(ChildTexts(el), sections);
        for (const std::string& name : ChildNames(el))
            EXPECT_EQ(name, "#cdata-section");
    }
}

TEST_F(ElementFixture, WriteCDATATextKeepsOtherChildren) {
    el->AddTextNode("t1");
    Ref<IXmlElement> child = el->AddElement("child");
    el->AddCDATASection("c");
    el->AddCommentNode("m");
    el->AddTextNode("t2");
    el->AddInstruction("pi", "");
    // Text and CDATA children are replaced; the others keep their order, and the new section goes
    // last.
    el->WriteCDATAText("new");
    EXPECT_EQ(ChildNames(el),
              (std::vector<std::string>{"child", "#comment", "pi", "#cdata-section"}));
    EXPECT_EQ(child->Parent(), el);
    EXPECT_EQ(el->ReadText(), "new");
}

TEST_F(ElementFixture, BinaryText) {
    const std::uint8_t zeros[5] = {};
    el->AddTextNode("old");
    Ref<IXmlElement> child = el->AddElement("kept");
    // Five bytes encode to eight characters, "AAAAAAA=", broken here after four.
    el->WriteBinaryText(zeros, 5, 4);
    EXPECT_EQ(ChildNames(el), (std::vector<std::string>{"kept", "#text"}));
    doc->SetKeepWhitespace(true);
    EXPECT_EQ(el->ReadText(), "AAAA\r\nAAA=");
    // Decoding skips the line break.
    EXPECT_EQ(el->ReadBinaryText(), std::vector<std::uint8_t>(5, 0));
    el->WriteBinaryText("abc", 3, 0);
    EXPECT_EQ(el->ReadText(), "YWJj");
    EXPECT_EQ(el->ReadBinaryText(), (std::vector<std::uint8_t>{'a', 'b', 'c'}));
}

} // namespace
