// The binary form loses nothing that the text form shows: a tree saved as
// text gives the same text after a trip through the binary form.
#include "tests/xml/binary_test_helpers.h"
#include "tests/xml/writer_test_util.h"

#include "support/test_support.h"

namespace {

using namespace ruz;
using rt::Variant;
using ruz::test::Saved;

Ref<IXmlDocument> ThroughBinary(const Ref<IXmlDocument>& doc, std::int32_t options) {
    rt::TMemoryStream stream;
    doc->WriteBinaryToStream(stream, options);
    stream.Seek(0, rt::SeekOrigin::Begin);
    Ref<IXmlDocument> back = NewXmlDocument();
    back->SetKeepWhitespace(doc->GetKeepWhitespace());
    back->ReadFromStream(stream);
    return back;
}

// Every node kind, attributes and stored values of every kind that has a
// text form, text beyond ASCII in names and values.
Ref<IXmlDocument> Typed() {
    Ref<IXmlDocument> doc = NewXmlDocument();
    Ref<IXmlElement> root = doc->InitDocument("", "WINDOWS-1252", "r\xE9sum\xE9");
    doc->AttachChildBefore(doc->MakeCommentNode(" caf\xE9 "), root);
    doc->AttachChildBefore(doc->MakeInstruction("style", "href='a.css'"), root);
    const Variant values[] = {
        Variant::Int16(-2),
        Variant::Int32(-42),
        Variant::Float32(0.5f),
        Variant(0.1),
        Variant::Currency(12345678),
        Variant::DateTime(45356.296),
        Variant::WideString(u"\u00E9t\u00E9"),
        Variant(true),
        Variant::Int8(-8),
        Variant::UInt8(200),
        Variant::UInt16(60000),
        Variant::UInt32(4000000000u),
        Variant::Int64(-9000000000LL),
        Variant::String("x<y & \"z\" \x80\xA9"),
        Variant::Bytes(std::vector<std::uint8_t>{'a', 'b'}),
    };
    int n = 0;
    for (const Variant& value : values) {
        const std::string name = "a" + std::to_string(n++);
        root->WriteVariantAttr(name, value);
        root->AddElement(name)->WriteNodeValue(value);
    }
    Ref<IXmlElement> mixed = root->AddElement("mixed");
    mixed->AddTextNode("before \xE9");
    mixed->AddCDATASection("a]]>b");
    mixed->AddElement("inner")->AddElement("deeper")->WriteText("x");
    mixed->AddCommentNode("between");
    mixed->AddInstruction("pi", "data");
    mixed->AddTextNode("after");
    return doc;
}

TEST(BinaryRoundTrip, TextThroughTheBinaryFormGivesTheSameText) {
    for (bool keep : {false, true}) {
        for (std::int32_t options : {0, 1}) {
            SCOPED_TRACE(std::to_string(options) + (keep ? " kept" : " laid out"));
            Ref<IXmlDocument> typed = Typed();
            typed->SetKeepWhitespace(keep);
            const std::string text = Saved(typed);
            // The typed tree itself, and the tree the parser makes of its text.
            EXPECT_EQ(Saved(ThroughBinary(typed, options)), text);
            Ref<IXmlDocument> parsed = NewXmlDocument();
            parsed->SetKeepWhitespace(keep);
            parsed->ReadFromString(text);
            // (Not `text` itself: an instruction's data read from text keeps
            // the blank after the target, and the writer adds one more.)
            EXPECT_EQ(Saved(ThroughBinary(parsed, options)), Saved(parsed));
        }
    }
}

TEST(BinaryRoundTrip, DeepTextThroughTheBinaryFormGivesTheSameText) {
    constexpr int kDepth = 100000;
    std::string text;
    for (int i = 0; i < kDepth; ++i)
        text += "<d>";
    text += "leaf";
    for (int i = 0; i < kDepth; ++i)
        text += "</d>";
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->SetKeepWhitespace(true);
    doc->ReadFromString(text);
    const std::string saved = Saved(doc);
    EXPECT_TRUE(Saved(ThroughBinary(doc, 0)) == saved);
}

} // namespace
