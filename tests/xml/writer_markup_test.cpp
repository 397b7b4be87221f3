// The markup of every node class, in the string form (MarkupText) and the
// streamed form (WriteToStream), in both layout modes.
#include "tests/xml/writer_test_util.h"

#include "runtime/codepage.h"
#include "support/test_support.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace ruz;
using ruz::test::DefaultKeepWhitespaceScope;
using ruz::test::kUtf8Declaration;
using ruz::test::Saved;

// The apostrophe, control characters and bytes from 0x80 up pass through unchanged. An ampersand
// is escaped even where it already begins an entity, so "&amp;" grows to "&amp;amp;". The last
// case gives its lengths, 4 bytes in and 8 out, because a plain literal would end at the embedded
// NUL and leave the "&" behind it untested.
TEST(EscapeMarkup, ReplacesTheFourMarkupCharactersOnly) {
    const struct {
        std::string text, escaped;
    } cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"a<b & \"c'", "a&lt;b &amp; &quot;c'"},
        {"<<>>", "&lt;&lt;&gt;&gt;"},
        {"&amp;", "&amp;amp;"},
        {"'\t\r\n\x01\x80\xff", "'\t\r\n\x01\x80\xff"},
        {std::string("a\0b&", 4), std::string("a\0b&amp;", 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(EscapeMarkup(c.text), c.escaped);
    }
}

// Text is searched for the four characters many bytes at a time: each must
// be found at every offset of a longer text, between bytes that differ from
// one of the four in a single bit (which a careless word test mistakes for
// it), in both forms of the writer.
TEST(EscapeMarkup, FindsEachCharacterAtEveryOffset) {
    // None of these bytes is itself one of the four, so fillers are expected back unchanged. For
    // "&" (0x26), for instance, 0x24, 0x27, 0x2E and 0xA6 each differ in one bit. There is no TAB,
    // CR or LF either, which an attribute value would write as references while text would not.
    const std::string neighbours = "\x20\x24\x27\x3D\x3F\xA2\xA6\xBC\xBE\x2E\x1C\x62";
    const struct {
        char c;
        const char* entity;
    } specials[] = {{'"', "&quot;"}, {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}};
    for (const auto& special : specials) {
        // Lengths up to 19 let the character fall on every byte of two eight-byte runs and of the
        // three bytes left over.
        for (std::size_t length = 1; length <= 19; ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                SCOPED_TRACE(std::string(1, special.c) + " at " + std::to_string(at) + " of " +
                             std::to_string(length));
                std::string text, escaped;
                for (std::size_t i = 0; i < length; ++i) {
                    // Adding the length shifts the pattern, so one offset meets different fillers
                    // as the text grows: at i = 0, length 5 picks index 5 (0xA2) and length 19
                    // picks 19 % 12 = 7 (0xBC).
                    const char filler = neighbours[(i + length) % neighbours.size()];
                    text += i == at ? special.c : filler;
                    escaped += i == at ? std::string(special.entity) : std::string(1, filler);
                }
                EXPECT_EQ(EscapeMarkup(text), escaped);
                // Doubled, the text holds the character twice, at `at` and at `at + length`, so a
                // search that stopped after its first find would fail here.
                EXPECT_EQ(EscapeMarkup(text + text), escaped + escaped);

                // With whitespace kept, no line breaks are added, and the expected text can be one
                // plain concatenation. The same value is stored as attribute and as text, so both
                // paths must escape it alike.
                Ref<IXmlDocument> doc = NewXmlDocument();
                doc->SetKeepWhitespace(true);
                Ref<IXmlElement> root = doc->AddElement("r");
                root->WriteStringAttr("a", text);
                root->AddTextNode(text);
                const std::string expected = "<r a=\"" + escaped + "\">" + escaped + "</r>";
                EXPECT_EQ(doc->MarkupText(), expected);
                // Beyond ASCII, a save declares the UTF-8 it is written in.
                const bool ascii = std::all_of(expected.begin(), expected.end(),
                                               [](char c) { return (c & 0x80) == 0; });
                // MarkupText keeps the bytes of the process code page, while the save converts
                // them. At length 1 the text is the special character alone, so no declaration is
                // expected; length 5 with `at` = 1 starts with 0xA2 and needs one.
                EXPECT_EQ(Saved(doc),
                          (ascii ? std::string() : kUtf8Declaration) + rt::AnsiToUtf8(expected));
            }
        }
    }
}

// A document whose root `r` holds the nodes under test.
struct MarkupFixture : ::testing::Test {
    // `doc` must stay declared before `root`, whose initializer uses it: members are initialized
    // in declaration order. Each test gets a fixture of its own, so a layout mode set in one does
    // not reach the next.
    Ref<IXmlDocument> doc = NewXmlDocument();
    Ref<IXmlElement> root = doc->AddElement("r");
};

TEST_F(MarkupFixture, LeafNodesAreWrittenAsTheyAreInBothForms) {
    doc->SetKeepWhitespace(true);
    const struct {
        const char* label;
        std::function<Ref<IXmlNode>(IXmlNode&)> add;
        std::string markup;
    } cases[] = {
        {"escaped text", [](IXmlNode& r) { return Ref<IXmlNode>(r.AddTextNode("a<b & \"c'")); },
         "a&lt;b &amp; &quot;c'"},
        {"control characters in text",
         [](IXmlNode& r) { return Ref<IXmlNode>(r.AddTextNode("x\t\r\ny")); }, "x\t\r\ny"},
        {"typed text value",
         [](IXmlNode& r) {
             // The node starts empty and then takes a typed value, so its markup shows how the
             // writer formats a float: 15 significant digits and a four-digit exponent.
             Ref<IXmlText> text = r.AddTextNode("");
             text->WriteNodeValue(rt::Variant(2.5));
             return Ref<IXmlNode>(text);
         },
         "2.50000000000000E+0000"},
        {"CDATA", [](IXmlNode& r) { return Ref<IXmlNode>(r.AddCDATASection("a<&b")); },
         "<![CDATA[a<&b]]>"},
        {"empty CDATA", [](IXmlNode& r) { return Ref<IXmlNode>(r.AddCDATASection("")); },
         "<![CDATA[]]>"},
        {"CDATA split once", [](IXmlNode& r) { return Ref<IXmlNode>(r.AddCDATASection("a]]>b")); },
         "<![CDATA[a]]]><![CDATA[]>b]]>"},
        {"CDATA split twice",
         [](IXmlNode& r) { return Ref<IXmlNode>(r.AddCDATASection("]]>]]>")); },
         "<![CDATA[]]]><![CDATA[]>]]]><![CDATA[]>]]>"},
        {"comment with --", [](IXmlNode& r) { return Ref<IXmlNode>(r.AddCommentNode("a--b<&")); },
         "<!--a--b<&-->"},
        {"instruction with data read after a blank",
         [](IXmlNode& r) { return Ref<IXmlNode>(r.AddInstruction("pi", " data")); }, "<?pi data?>"},
        {"instruction with data set without a blank",
         [](IXmlNode& r) { return Ref<IXmlNode>(r.AddInstruction("pi", "data")); }, "<?pi data?>"},
        {"instruction with attributes",
         [](IXmlNode& r) {
             // Attributes are written only while the data is empty, hence the "" here; the case
             // after this one gives data as well, and its attribute does not appear.
             Ref<IXmlProcessingInstruction> pi = r.AddInstruction("pi", "");
             pi->WriteStringAttr("a", "1");
             pi->WriteStringAttr("b", "x&");
             return Ref<IXmlNode>(pi);
         },
         "<?pi a=\"1\" b=\"x&amp;\"?>"},
        {"data wins over attributes",
         [](IXmlNode& r) {
             Ref<IXmlProcessingInstruction> pi = r.AddInstruction("pi", "d");
             pi->WriteStringAttr("a", "1");
             return Ref<IXmlNode>(pi);
         },
         "<?pi d?>"},
        {"bare instruction", [](IXmlNode& r) { return Ref<IXmlNode>(r.AddInstruction("pi", "")); },
         "<?pi?>"},
    };
    // The CDATA cases show the split falling inside the end marker: "a]]>b" becomes one section
    // holding "a]" and another holding "]>b", so neither contains "]]>" itself.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The root must be emptied for each case, since the expected save has the new node as its
        // only child.
        root->ClearChildren();
        Ref<IXmlNode> node = c.add(*root);
        EXPECT_EQ(node->MarkupText(), c.markup);
        // A single child that is no element closes its parent right behind it.
        EXPECT_EQ(Saved(doc), "<r>" + c.markup + "</r>");
    }
}

TEST_F(MarkupFixture, ChildlessElementsByTheirStoredValue) {
    doc->SetKeepWhitespace(true);
    const struct {
        const char* label;
        std::function<void(IXmlElement&)> set;
        std::string streamed, string;
    } cases[] = {
        {"no value", [](IXmlElement&) {}, "<a/>", "<a/>"},
        // Only the streamed form tells an empty string from no value.
        {"empty string", [](IXmlElement& a) { a.WriteText(""); }, "<a></a>", "<a/>"},
        {"escaped text", [](IXmlElement& a) { a.WriteText("x<\"y\">"); },
         "<a>x&lt;&quot;y&quot;&gt;</a>", "<a>x&lt;&quot;y&quot;&gt;</a>"},
        {"integer", [](IXmlElement& a) { a.WriteNodeValue(rt::Variant(-5)); }, "<a>-5</a>",
         "<a>-5</a>"},
        {"null", [](IXmlElement& a) { a.WriteNodeValue(rt::Variant::Null()); }, "<a>{{null}}</a>",
         "<a>{{null}}</a>"},
        {"boolean", [](IXmlElement& a) { a.WriteNodeValue(rt::Variant(true)); }, "<a>1</a>",
         "<a>1</a>"},
        {"bytes",
         [](IXmlElement& a) {
             // Bytes are written as Base64: the three bytes of "abc" give the four characters
             // "YWJj", with no padding.
             const std::uint8_t bytes[] = {'a', 'b', 'c'};
             a.WriteNodeValue(rt::Variant::Bytes(bytes));
         },
         "<a>YWJj</a>", "<a>YWJj</a>"},
    };
    // The table has two expected columns because of the empty string: the string form closes the
    // tag whenever there is no inner text, while the streamed form still sees that a value was
    // stored.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        root->ClearChildren();
        Ref<IXmlElement> a = root->AddElement("a");
        c.set(*a);
        EXPECT_EQ(a->MarkupText(), c.string);
        EXPECT_EQ(Saved(doc), "<r>" + c.streamed + "</r>");
    }
}

TEST_F(MarkupFixture, AttributesInStorageOrderEscapedBetweenDoubleQuotes) {
    Ref<IXmlElement> a = root->AddElement("a");
    a->WriteStringAttr("s", "first");
    a->WriteIntAttr("i", -3);
    a->WriteFloatAttr("f", 0.1);
    a->WriteBoolAttr("b", true);
    a->WriteStringAttr("e", "");
    // Writing "s" a second time replaces its value but keeps its place, so it still comes first in
    // the expected text.
    a->WriteStringAttr("s", "q\"<>&'\t\r\n");
    // TAB, CR and LF as references: a reader makes a blank of each literal one.
    const std::string expected = "<a s=\"q&quot;&lt;&gt;&amp;'&#9;&#13;&#10;\" i=\"-3\" "
                                 "f=\"1.00000000000000E-0001\" b=\"1\" e=\"\"/>";
    // Whitespace is not yet kept here, so the element brings its own line break and one tab, being
    // one level below the root.
    EXPECT_EQ(a->MarkupText(), "\r\n\t" + expected);
    doc->SetKeepWhitespace(true);
    EXPECT_EQ(Saved(doc), "<r>" + expected + "</r>");
}

// Where the two forms differ: the streamed one puts an end tag on its own
// line by the number and kind of children, the string form by the line
// breaks in the inner text.
TEST_F(MarkupFixture, EndTagLinesInBothFormsAndModes) {
    const struct {
        const char* label;
        std::function<void(IXmlElement&)> fill;
        std::string streamed, string, streamedKeep, stringKeep;
    } cases[] = {
        {"one text child", [](IXmlElement& a) { a.AddTextNode("x"); }, "\r\n\t<a>x</a>",
         "\r\n\t<a>x</a>", "<a>x</a>", "<a>x</a>"},
        {"two text children",
         [](IXmlElement& a) {
             // Two children make the streamed form move the end tag to its own line. The string
             // form sees only the inner text "xy", which has no line break, and leaves the tag
             // where it is.
             a.AddTextNode("x");
             a.AddTextNode("y");
         },
         "\r\n\t<a>xy\r\n\t</a>", "\r\n\t<a>xy</a>", "<a>xy</a>", "<a>xy</a>"},
        {"text and element",
         [](IXmlElement& a) {
             // Here both forms agree: there are two children, and the line break in front of <b/>
             // is part of the inner text.
             a.AddTextNode("x");
             a.AddElement("b");
         },
         "\r\n\t<a>x\r\n\t\t<b/>\r\n\t</a>", "\r\n\t<a>x\r\n\t\t<b/>\r\n\t</a>", "<a>x<b/></a>",
         "<a>x<b/></a>"},
        {"one element child", [](IXmlElement& a) { a.AddElement("b")->AddTextNode("y"); },
         "\r\n\t<a>\r\n\t\t<b>y</b>\r\n\t</a>", "\r\n\t<a>\r\n\t\t<b>y</b>\r\n\t</a>",
         "<a><b>y</b></a>", "<a><b>y</b></a>"},
        {"text ending in CR LF", [](IXmlElement& a) { a.AddTextNode("x\r\n"); },
         "\r\n\t<a>x\r\n</a>", "\r\n\t<a>x\r\n\t</a>", "<a>x\r\n</a>", "<a>x\r\n</a>"},
        {"text with an inner LF", [](IXmlElement& a) { a.AddTextNode("x\ny"); },
         "\r\n\t<a>x\ny</a>", "\r\n\t<a>x\ny\r\n\t</a>", "<a>x\ny</a>", "<a>x\ny</a>"},
        {"one empty text child", [](IXmlElement& a) { a.AddTextNode(""); }, "\r\n\t<a></a>",
         "\r\n\t<a/>", "<a></a>", "<a/>"},
        {"comment child", [](IXmlElement& a) { a.AddCommentNode("c"); }, "\r\n\t<a><!--c--></a>",
         "\r\n\t<a><!--c--></a>", "<a><!--c--></a>", "<a><!--c--></a>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        root->ClearChildren();
        Ref<IXmlElement> a = root->AddElement("a");
        c.fill(*a);
        // Both modes are checked on the same tree, so the layout has to be chosen at writing and
        // not fixed when nodes are added.
        doc->SetKeepWhitespace(false);
        EXPECT_EQ(a->MarkupText(), c.string);
        // The root's own end tag gets a line in either form, because its single child is an
        // element and that child's markup begins with a line break.
        EXPECT_EQ(doc->MarkupText(), "\r\n<r>" + c.string + "\r\n</r>");
        EXPECT_EQ(Saved(doc), "\r\n<r>" + c.streamed + "\r\n</r>");
        doc->SetKeepWhitespace(true);
        EXPECT_EQ(a->MarkupText(), c.stringKeep);
        EXPECT_EQ(doc->MarkupText(), "<r>" + c.stringKeep + "</r>");
        EXPECT_EQ(Saved(doc), "<r>" + c.streamedKeep + "</r>");
    }
}

TEST(Markup, NodesOutsideADocumentCountTheirAncestorsAndFollowTheDefault) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->SetKeepWhitespace(true); // not theirs: they are not in it
    Ref<IXmlElement> a = doc->MakeElement("a");
    Ref<IXmlElement> b = a->AddElement("b");
    b->AddElement("c");
    EXPECT_EQ(a->MarkupText(), "\r\n<a>\r\n\t<b>\r\n\t\t<c/>\r\n\t</b>\r\n</a>");
    // Written on its own, `b` still has the one tab that its parent `a` gives it.
    EXPECT_EQ(b->MarkupText(), "\r\n\t<b>\r\n\t\t<c/>\r\n\t</b>");
    // The tree was built before the default changed, yet its output follows the new one: the
    // default is consulted at writing.
    DefaultKeepWhitespaceScope keep(true);
    EXPECT_EQ(a->MarkupText(), "<a><b><c/></b></a>");
}

// Levels count from the nearest document, and the layout follows it: a
// document hung into a tree starts both afresh.
TEST(Markup, ADocumentInsideATreeStartsItsOwnLevelsAndLayout) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->SetKeepWhitespace(true);
    Ref<IXmlElement> root = doc->AddElement("r");
    Ref<IXmlDocument> inner = NewXmlDocument(doc->NodeNameTable());
    inner->AddElement("x")->AddElement("y");
    root->AttachChild(inner);
    // The document hangs in the tree as one child; its own children are not moved up into `root`.
    ASSERT_EQ(root->ChildList()->ItemCount(), 1);
    // <x> starts at level 0 with no tab although it lies below <r>, and <y> has one. The outer
    // document keeps whitespace, so </r> follows </x> directly.
    const std::string expected = "<r>\r\n<x>\r\n\t<y/>\r\n</x></r>";
    EXPECT_EQ(root->MarkupText(), expected);
    EXPECT_EQ(Saved(doc), expected);
    EXPECT_EQ(root->ChildList()->MarkupText(), "\r\n<x>\r\n\t<y/>\r\n</x>");
}

TEST(Markup, DocumentsAndListsJoinTheirItems) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    // A comment adds no line break of its own, so the output starts with it and the first break
    // belongs to <r>.
    doc->AddCommentNode("top");
    Ref<IXmlElement> root = doc->AddElement("r");
    root->AddElement("a")->WriteText("1");
    // The text between the two elements stays right behind the first </a>; the break after it
    // comes from the second <a>.
    root->AddTextNode("t");
    root->AddElement("a")->AddElement("b");
    EXPECT_EQ(doc->MarkupText(), "<!--top-->\r\n<r>\r\n\t<a>1</a>t\r\n\t<a>\r\n\t\t<b/>\r\n\t</a>"
                                 "\r\n</r>");
    EXPECT_EQ(root->ChildList()->MarkupText(), "\r\n\t<a>1</a>t\r\n\t<a>\r\n\t\t<b/>\r\n\t</a>");
    // A selection writes each item at its own level.
    Ref<IXmlNodeList> found = doc->FindAllByPath("r\\a");
    ASSERT_EQ(found->ItemCount(), 2);
    // The text "t" is not part of the selection and drops out, while both elements keep the single
    // tab of their place in the tree.
    EXPECT_EQ(found->MarkupText(), "\r\n\t<a>1</a>\r\n\t<a>\r\n\t\t<b/>\r\n\t</a>");
    EXPECT_EQ(doc->ChildList()->MarkupText(), doc->MarkupText());
    // An empty document gives an empty string, with neither a declaration nor a line break.
    EXPECT_EQ(NewXmlDocument()->MarkupText(), "");
}

} // namespace
