// Text to tree to text: what the writer produces, the parser reads back to
// the same tree, so that a second save gives the same bytes.
#include "tests/xml/writer_test_util.h"

#include "support/test_support.h"

#include <string>

namespace {

using namespace ruz;
using ruz::test::kUtf8Declaration;
using ruz::test::Saved;

Ref<IXmlDocument> Load(const std::string& text, bool keepWhitespace) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->SetKeepWhitespace(keepWhitespace);
    doc->ReadFromString(text);
    return doc;
}

// Every node kind, attributes of every kind the typed writers store, text to
// escape and characters beyond ASCII that the encodings below all hold.
Ref<IXmlDocument> EveryKind(const std::string& encoding) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    Ref<IXmlElement> root = doc->InitDocument("", encoding, "root");
    doc->AttachChildBefore(doc->MakeCommentNode(" made by a test "), root);
    // Only the XML declaration reads its pseudo-attributes back as attributes.
    doc->AttachChildBefore(doc->MakeInstruction("style", ""), root);
    root->WriteStringAttr("s", "x<y & \"z\" 'q' \x80\xA9");
    root->WriteIntAttr("i", -42);
    root->WriteFloatAttr("f", 0.1);
    root->WriteBoolAttr("b", false);
    root->WriteDateTimeAttr("d", 45356.296);
    root->WriteHexAttr("h", 255, 4);
    root->AddElement("empty");
    root->AddElement("value")->WriteNodeValue(rt::Variant(7));
    root->AddElement("text")->AddTextNode("a<b & \"c' \xA9\x80");
    // Not "]]>": its two sections would read back as two children, which lay
    // out differently from one.
    root->AddElement("cdata")->AddCDATASection("a]] <&> ]>");
    Ref<IXmlElement> mixed = root->AddElement("mixed");
    mixed->AddTextNode("before");
    mixed->AddElement("inner")->AddElement("deeper")->WriteText("x");
    mixed->AddCommentNode("between -- dashes");
    mixed->AddTextNode("after");
    return doc;
}

TEST(WriterRoundTrip, ASavedDocumentReadsBackToTheSameText) {
    for (const char* encoding : {"UTF-8", "WINDOWS-1251", "ISO-8859-15"}) {
        for (bool keep : {false, true}) {
            SCOPED_TRACE(std::string(encoding) + (keep ? " kept" : " laid out"));
            Ref<IXmlDocument> doc = EveryKind(encoding);
            doc->SetKeepWhitespace(keep);
            const std::string text = Saved(doc);
            Ref<IXmlDocument> again = Load(text, keep);
            EXPECT_EQ(Saved(again), text);
            Ref<IXmlNode> root = again->DocumentElement();
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(root->ReadStringAttr("s", ""), "x<y & \"z\" 'q' \x80\xA9");
            EXPECT_EQ(root->ReadFloatAttr("f", 0), 0.1);
            EXPECT_EQ(root->ReadHexAttr("h", 0), 255);
            EXPECT_EQ(root->FindByPath("text")->ReadText(), "a<b & \"c' \xA9\x80");
            EXPECT_EQ(root->FindByPath("mixed\\inner\\deeper")->ReadText(), "x");
        }
    }
}

TEST(WriterRoundTrip, TextReadAndWrittenAgainIsUnchanged) {
    const struct {
        bool keep;
        std::string text;
    } cases[] = {
        {false,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config>\r\n\t<a>x</a>\r\n</config>"},
        {false, "<!--c-->\r\n<r a=\"&lt;&amp;&quot;&gt;'\">\r\n\t<x/>\r\n\t<y>t&amp;</y>"
                "<![CDATA[<>]]>\r\n</r>"},
        {true, "<r a=\"1\" b=\"&lt;&amp;&quot;&gt;'&#9;&#13;&#10;\"><!--c--><x/><y>t&amp;</y>"
               "<![CDATA[<>]]> kept \r\n</r>"},
        {true, "<?xml version=\"1.1\" encoding=\"windows-1251\"?><r>\x88\xA9</r>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Saved(Load(c.text, c.keep)), c.text);
    }
}

TEST(WriterRoundTrip, CDATAHoldingTheEndMarkerComesBackInTwoSections) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->AddElement("r")->AddCDATASection("a]]>b");
    Ref<IXmlDocument> again = Load(Saved(doc), false);
    Ref<IXmlNodeList> sections = again->DocumentElement()->ChildList();
    ASSERT_EQ(sections->ItemCount(), 2);
    EXPECT_EQ(sections->ItemAt(0)->ReadText(), "a]");
    EXPECT_EQ(sections->ItemAt(1)->ReadText(), "]>b");
}

// Instruction data keeps the blanks after the target as read; writing them
// back as they are, and no more, keeps the data through any number of trips.
TEST(WriterRoundTrip, InstructionDataComesBackExactly) {
    const char* const cases[] = {"<?pi data?>",  "<?pi  data ?>", "<?pi\tdata?>",
                                 "<?pi\r\n x?>", "<?pi?>",        "<?pi ?>"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        Ref<IXmlDocument> doc = Load(text, false);
        const std::string data = doc->ChildList()->ItemAt(0)->ReadText();
        const std::string saved = Saved(doc);
        EXPECT_EQ(saved, text);
        Ref<IXmlDocument> again = Load(saved, false);
        EXPECT_EQ(again->ChildList()->ItemAt(0)->ReadText(), data);
        EXPECT_EQ(Saved(again), saved);
    }
}

// Text without a declared encoding would read back byte for byte: beyond
// ASCII, a save declares the UTF-8 it writes, and the text comes back as it
// was. ASCII alone is written as it always was.
TEST(WriterRoundTrip, UndeclaredTextBeyondAsciiComesBackAsItWas) {
    Ref<IXmlDocument> raw = NewXmlDocument();
    raw->AddElement("r")->AddTextNode("\xE9");
    const std::string text = Saved(raw);
    EXPECT_EQ(text, kUtf8Declaration + "\r\n<r>\xC3\xA9</r>");
    Ref<IXmlDocument> again = Load(text, false);
    EXPECT_EQ(again->DocumentElement()->ReadText(), "\xE9");
    EXPECT_EQ(again->ChildList()->ItemCount(), 2); // the declaration, read like any other
    raw->DocumentElement()->ClearChildren();
    raw->DocumentElement()->AddTextNode("y");
    EXPECT_EQ(Saved(raw), "\r\n<r>y</r>");
}

TEST(WriterRoundTrip, AMillionLevels) {
    constexpr int kDepth = 1000000;
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->SetKeepWhitespace(true);
    Ref<IXmlNode> node = doc;
    for (int i = 0; i < kDepth; ++i)
        node = node->AddElement("e");
    node->AddTextNode("bottom");
    node = nullptr;
    const std::string text = Saved(doc);
    Ref<IXmlDocument> again = Load(text, true);
    EXPECT_TRUE(again->MarkupText() == text);
}

} // namespace
