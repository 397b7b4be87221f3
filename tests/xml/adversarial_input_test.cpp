// Hostile documents: the shapes that break XML libraries (depth, breadth,
// numbers without end, constructs without end, cut input). Each must load
// or fail with the library's own error, in time and memory in proportion to
// its size.
#include "tests/xml/binary_test_helpers.h"
#include "tests/xml/parser_test_helpers.h"
#include "tests/xml/writer_test_util.h"

#include "support/test_support.h"

#include <string>
#include <vector>

namespace {

using namespace ruz;
using ruz::test::ErrorOf;
using ruz::test::LoadXml;
using ruz::test::Object;
using ruz::test::Saved;

// The text of the last node at the top of the document.
std::string LastTopText(const Ref<IXmlDocument>& doc) {
    Ref<IXmlNodeList> top = doc->ChildList();
    return top->ItemAt(top->ItemCount() - 1)->ReadText();
}

// Throws when loading fails with anything but the library's own error
// (which the test then reports); a crash ends the test program.
bool LoadsOrFailsCleanly(const std::string& text) {
    try {
        LoadXml(text);
        return true;
    } catch (const rt::Exception&) {
        return false;
    }
}

TEST(AdversarialInput, AMillionLevelsThroughEveryForm) {
    constexpr int kDepth = 1000000;
    std::string text;
    text.reserve(kDepth * 9 + 8);
    for (int i = 0; i < kDepth; ++i)
        text += "<e>";
    text += "x";
    for (int i = 0; i < kDepth; ++i)
        text += "</e>";

    // Kept whitespace keeps the writer from laying the text out: indented,
    // a million levels would be a terabyte of tabs.
    Ref<IXmlDocument> loaded = LoadXml(text, true);
    const std::string image = loaded->BinaryImage();
    Ref<IXmlDocument> fromBinary = NewXmlDocument();
    fromBinary->SetKeepWhitespace(true);
    fromBinary->ReadBinaryFromString(image);
    EXPECT_TRUE(Saved(fromBinary) == text);
    EXPECT_TRUE(fromBinary->MarkupText() == loaded->MarkupText());

    Ref<IXmlNode> copy = fromBinary->DocumentElement()->Duplicate(true);
    int depth = 1;
    for (const IXmlNode* node = &Object(copy);
         ChildCount(*node) == 1 && IsElement(*ChildrenOf(*node).Item(0));
         node = ChildrenOf(*node).Item(0))
        ++depth;
    EXPECT_EQ(depth, kDepth);
    // Freeing the four trees is the last part of the test: it must not
    // recurse either.
}

TEST(AdversarialInput, WideElementsAndManyNamesLoad) {
    // One element with 100,000 attributes, then 300,000 distinct element
    // names: the attribute store and the name table must stay near linear
    // (the benchmarks show the growth; here they must simply finish).
    constexpr int kAttributes = 100000;
    std::string wide = "<a";
    for (int i = 0; i < kAttributes; ++i)
        wide += " n" + std::to_string(i) + "='" + std::to_string(i) + "'";
    wide += "/>";
    Ref<IXmlDocument> doc = LoadXml(wide);
    Ref<IXmlElement> a = doc->DocumentElement();
    ASSERT_EQ(a->AttributeCount(), kAttributes);
    EXPECT_EQ(a->ReadIntAttr("n99999", -1), 99999);
    EXPECT_EQ(a->ReadIntAttr("n0", -1), 0);
    EXPECT_EQ(a->AttributeNameAt(54321), "n54321");

    constexpr int kNames = 300000;
    std::string many = "<r>";
    for (int i = 0; i < kNames; ++i)
        many += "<e" + std::to_string(i) + "/>";
    many += "</r>";
    doc = LoadXml(many);
    Ref<IXmlElement> r = doc->DocumentElement();
    ASSERT_EQ(r->ChildList()->ItemCount(), kNames);
    EXPECT_EQ(r->ChildList()->ItemAt(kNames - 1)->NameText(), "e299999");
    Ref<IXmlDocument> back = NewXmlDocument();
    back->ReadBinaryFromString(doc->BinaryImage());
    EXPECT_TRUE(back->MarkupText() == doc->MarkupText());
}

TEST(AdversarialInput, CharacterReferencesOfAnyLength) {
    const std::string digits(100000, '9');
    const std::string hex(100000, 'f');
    const std::string zeros(100000, '0');
    struct Case {
        std::string text;
        std::string value;
    } const cases[] = {
        // Numbers beyond the Unicode range name no character, however long.
        {"<a>&#" + digits + ";</a>", "?"},
        {"<a>&#x" + hex + ";</a>", "?"},
        {"<a b='&#" + digits + ";'/>", "?"},
        // 2^64 + 65 is not 65: nothing wraps around.
        {"<a>&#18446744073709551681;</a>", "?"},
        {"<a>&#x" + std::string(1000, '0') + "41;</a>", "A"},
        // Leading zeros do not count, however many.
        {"<a>&#" + zeros + "65;</a>", "A"},
        {"<a>&#x" + zeros + "20AC;</a>", "\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        Ref<IXmlElement> a = LoadXml(c.text)->DocumentElement();
        EXPECT_EQ(a->HasAttribute("b") ? a->ReadStringAttr("b", "") : a->ReadText(), c.value);
    }
}

TEST(AdversarialInput, EveryPrefixOfARichDocumentLoadsOrFails) {
    const std::string text = Saved(ruz::test::RichDocument());
    std::vector<std::size_t> loaded;
    for (std::size_t size = 0; size <= text.size(); ++size) {
        if (LoadsOrFailsCleanly(text.substr(0, size)))
            loaded.push_back(size);
    }
    // The whole text loads; a prefix that cuts into the root element never
    // passes for a document. (A "<" that ends the input outside any element
    // starts nothing and is passed over.)
    ASSERT_FALSE(loaded.empty());
    EXPECT_EQ(loaded.back(), text.size());
    const std::size_t rootStart = text.find("<root"), rootEnd = text.rfind("</root>");
    for (std::size_t size : loaded)
        EXPECT_TRUE(size <= rootStart + 1 || size >= rootEnd + 7) << size;
}

TEST(AdversarialInput, UnterminatedConstructsOfAHundredThousandBytes) {
    const std::string body(100000, 'x');
    const std::string cases[][2] = {
        {"<!--" + body, R"("-->" expected at [1:100004])"},
        {"<![CDATA[" + body, R"("]]>" expected at [1:100009])"},
        {"<!DOCTYPE " + body, R"(">" expected at [1:100010])"},
        {"<?pi " + body, R"("?>" expected at [1:100005])"},
        {"<a b='" + body, R"("'" expected at [1:100006])"},
        {"<a b=\"" + body, R"(""" expected at [1:100006])"},
        {"<a>" + body, R"(Character "/" expected at [1:100003])"},
        {"<" + body, "Incomplete definition of the element"},
        {"<a>&" + body, R"(Character ";" expected at [1:100004])"},
        {"<a>&#" + std::string(100000, '1'), R"(Character ";" expected at [1:100005])"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text.substr(0, 12));
        EXPECT_EQ(ErrorOf([&] { LoadXml(text); }), message);
    }
}

TEST(AdversarialInput, AUtf8CharacterCutByTheEndOfTheInput) {
    // With a declaration the text is decoded from UTF-8 and the cut
    // character is dropped; without one the bytes are taken as they stand.
    const std::string declared = "<?xml version=\"1.0\"?>";
    const std::string cuts[] = {"\xC3", "\xE2\x82", "\xF0\x9F\x98"};
    for (const std::string& cut : cuts) {
        SCOPED_TRACE(ruz::test::ToHex(cut));
        EXPECT_EQ(ErrorOf([&] { LoadXml(declared + "<a>x" + cut); }),
                  R"(Character "/" expected at [1:25])");
        Ref<IXmlDocument> doc = LoadXml(declared + "<a/>x" + cut);
        EXPECT_EQ(LastTopText(doc), "x");
        doc = LoadXml("<a/>x" + cut);
        EXPECT_EQ(LastTopText(doc), "x" + cut);
    }
}

} // namespace
