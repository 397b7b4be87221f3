// Typed values in the binary form: every kind with its exact bits, wherever
// a value is stored (attributes, texts, an element's stored value).
#include "tests/xml/binary_test_helpers.h"

#include "support/test_support.h"

namespace {

using namespace ruz;
using rt::Variant;
using ruz::test::BitsOf;
using ruz::test::DoubleOfBits;
using ruz::test::FloatOfBits;
using ruz::test::Hex;
using ruz::test::ReaderOf;
using ruz::test::ToHex;
using ruz::test::Written;

// One value and the exact bytes it must become; `what` names the case in failure output, and
// `bytes` is hexadecimal text for Hex.
struct ValueCase {
    const char* what;
    Variant value;
    const char* bytes; // the kind code and the payload
};

// Numbers are little-endian, so int32 0x12345678 gives 78 56 34 12. Kind codes are packed: small
// ones take one byte, while 81 00 stands for 0x100 and A0 11 for 0x2011. Lengths count what is
// stored: the wide string holds three UTF-16 units because U+1F600 needs a surrogate pair, and
// "caf\xE9" has length 5 because its last character becomes C3 A9 in UTF-8. Negative zero, the NaN
// payloads and the boolean 1 are there to catch any normalizing of values.
std::vector<ValueCase> ValueCases() {
    const double inf = std::numeric_limits<double>::infinity();
    return {
        {"unassigned", Variant(), "00"},
        {"null", Variant::Null(), "01"},
        {"int16", Variant::Int16(-2), "02 FE FF"},
        {"int32", Variant::Int32(0x12345678), "03 78 56 34 12"},
        {"float32", Variant::Float32(1.5f), "04 00 00 C0 3F"},
        {"float32 NaN payload", Variant::Float32(FloatOfBits(0x7FC00001)), "04 01 00 C0 7F"},
        {"float64 negative zero", Variant(-0.0), "05 00 00 00 00 00 00 00 80"},
        {"float64 NaN payload", Variant(DoubleOfBits(0x7FF8000000000123ULL)),
         "05 23 01 00 00 00 00 F8 7F"},
        {"float64 +inf", Variant(inf), "05 00 00 00 00 00 00 F0 7F"},
        {"float64 -inf", Variant(-inf), "05 00 00 00 00 00 00 F0 FF"},
        {"currency", Variant::Currency(-10000), "06 F0 D8 FF FF FF FF FF FF"},
        {"date-time", Variant::DateTime(1.5), "07 00 00 00 00 00 00 F8 3F"},
        {"date-time NaN", Variant::DateTime(DoubleOfBits(0xFFF8000000000000ULL)),
         "07 00 00 00 00 00 00 F8 FF"},
        {"wide string", Variant::WideString(u"\u00E9\U0001F600"), "08 03 E9 00 3D D8 00 DE"},
        {"wide string, lone surrogate", Variant::WideString(u"\xD800"), "08 01 00 D8"},
        {"empty wide string", Variant::WideString(u""), "08 00"},
        {"boolean true", Variant(true), "0B FF FF"},
        {"boolean false", Variant(false), "0B 00 00"},
        {"boolean 1", Variant::Boolean16(1), "0B 01 00"},
        {"int8", Variant::Int8(-1), "10 FF"},
        {"uint8", Variant::UInt8(200), "11 C8"},
        {"uint16", Variant::UInt16(0xBEEF), "12 EF BE"},
        {"uint32", Variant::UInt32(0xDEADBEEF), "13 EF BE AD DE"},
        {"int64", Variant::Int64(std::numeric_limits<std::int64_t>::min()),
         "14 00 00 00 00 00 00 00 80"},
        {"string", Variant::String("caf\xE9"), "81 00 05 63 61 66 C3 A9"},
        {"empty string", Variant::String(""), "81 00 00"},
        {"string with a zero byte", Variant::String(std::string_view("a\0b", 3)),
         "81 00 03 61 00 62"},
        {"bytes", Variant::Bytes(std::vector<std::uint8_t>{0, 1, 0xFF}), "A0 11 03 00 01 FF"},
        {"no bytes", Variant::Bytes({}), "A0 11 00"},
    };
}

// Checks the written bytes against the table first, then reads them back, so an error made alike
// in writer and reader cannot cancel out. Values are compared through BitsOf because NaN is
// unequal to itself and -0.0 equals 0.0.
TEST(BinaryValues, EveryKindIsWrittenAndReadWithItsExactBits) {
    for (const ValueCase& c : ValueCases()) {
        SCOPED_TRACE(c.what);
        for (std::int32_t options : {0, 1}) {
            // The options word has no say over values.
            const std::string written =
                Written([&](TBinXmlWriter& w) { w.WriteValue(c.value); }, options);
            EXPECT_EQ(ToHex(written), ToHex(Hex(c.bytes)));
            std::string keep;
            TStrXmlReader reader = ReaderOf(written, keep, options);
            // Starts from an assigned value so that reading "unassigned" must really clear the
            // variable.
            Variant back = Variant::Int32(7); // overwritten, whatever the kind read
            reader.ReadValue(back);
            EXPECT_EQ(BitsOf(back), BitsOf(c.value));
            // Nothing may be left over: an unread byte would be taken for the start of the next
            // item in a document.
            EXPECT_EQ(reader.BytesLeft(), 0u);
        }
    }
}

// Stores each value three times: as an attribute, as an element's stored value and as a text
// node's value. The children alternate, so case i has its element at index 2*i and its text at
// 2*i+1.
TEST(BinaryValues, EveryKindSurvivesTheDocumentInEveryPlaceAValueLives) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    Ref<IXmlElement> root = doc->AddElement("root");
    const std::vector<ValueCase> cases = ValueCases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string name = "v" + std::to_string(i);
        root->WriteVariantAttr(name, cases[i].value);
        root->AddElement(name)->WriteNodeValue(cases[i].value);
        Ref<IXmlText> text = doc->MakeTextNode("");
        // Replaces the string the node was made with, so the text node holds the typed value
        // itself.
        text->WriteNodeValue(cases[i].value);
        root->AttachChild(text);
    }
    for (std::int32_t options : {0, 1}) {
        SCOPED_TRACE(options);
        rt::TMemoryStream stream;
        doc->WriteBinaryToStream(stream, options);
        Ref<IXmlDocument> back = NewXmlDocument();
        back->ReadBinaryFromString(stream.DataString());
        Ref<IXmlNodeList> children = back->DocumentElement()->ChildList();
        // Asserted because the loop below indexes children by this layout.
        ASSERT_EQ(children->ItemCount(), static_cast<std::int32_t>(2 * cases.size()));
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].what);
            const std::string name = "v" + std::to_string(i);
            const std::string bits = BitsOf(cases[i].value);
            EXPECT_EQ(BitsOf(back->DocumentElement()->ReadVariantAttr(name, Variant::Null())),
                      bits);
            Ref<IXmlNode> element = children->ItemAt(static_cast<std::int32_t>(2 * i));
            EXPECT_EQ(element->NameText(), name);
            // Looks at the value held by the object behind the interface, so the check covers the
            // stored kind and bits and not a text made from them.
            EXPECT_EQ(BitsOf(AsElement(ruz::test::Object(element)).StoredValue()), bits);
            Ref<IXmlNode> text = children->ItemAt(static_cast<std::int32_t>(2 * i + 1));
            EXPECT_EQ(BitsOf(AsText(ruz::test::Object(text)).Value()), bits);
        }
    }
}

// An element can hold a stored value and children at once in memory, but its children win when it
// is written. `p` has the same value and no children, and keeps it.
TEST(BinaryValues, AnElementWithChildrenStoresItsValueAsUnassigned) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    Ref<IXmlElement> element = doc->AddElement("e");
    element->WriteNodeValue(Variant::Int32(5));
    element->AddTextNode("child"); // the stored value stays behind the child
    // Shows that the value is still in memory, so the 00 in the image below comes from writing and
    // not from adding the child.
    ASSERT_FALSE(AsElement(ruz::test::Object(element)).StoredValue().IsEmpty());
    Ref<IXmlElement> plain = doc->AddElement("p");
    plain->WriteNodeValue(Variant::Int32(5));

    const std::string image = doc->BinaryImage();
    // In the record of `e`, the 00 after the name is the unassigned value, followed by no
    // attributes and one child, a text whose string has length 5. In the record of `p`, 03 and
    // four bytes are the int32, followed by no attributes and no children.
    const std::string body = Hex("00 02"                                     // document
                                 "01 65 00 00 01 02 81 00 05 63 68 69 6C 64" // e: unassigned
                                 "01 70 03 05 00 00 00 00 00");              // p: int32 5
    // Compares only the tail, which leaves the header and the name table out of the check.
    EXPECT_EQ(ToHex(image.substr(image.size() - body.size())), ToHex(body));

    Ref<IXmlDocument> back = NewXmlDocument();
    back->ReadBinaryFromString(image);
    Ref<IXmlNodeList> children = back->ChildList();
    EXPECT_TRUE(AsElement(ruz::test::Object(children->ItemAt(0))).StoredValue().IsEmpty());
    EXPECT_EQ(children->ItemAt(0)->ReadText(), "child");
    EXPECT_EQ(BitsOf(children->ItemAt(1)->ReadNodeValue()), BitsOf(Variant::Int32(5)));
}

// The codes include gaps between known kinds, an array kind other than the known A0 11, and the
// five-byte packed form, where FF precedes a 32-bit number. FF 02 00 01 00 is 0x10002: cut to 16
// bits it would pass for int16, so the whole code must be compared.
TEST(BinaryValues, UnknownKindCodesAreErrors) {
    for (const char* code : {"09", "0A", "0C", "15", "80 FF", "A0 10", "FF FF FF FF FF",
                             "FF 02 00 01 00" /* 0x10002: not int16 */}) {
        SCOPED_TRACE(code);
        std::string keep;
        // Eight zero bytes follow the code, so the error must come from the kind and not from
        // running out of input.
        TStrXmlReader reader = ReaderOf(Hex(code) + Hex("00 00 00 00 00 00 00 00"), keep);
        Variant value;
        EXPECT_THROW_MSG(reader.ReadValue(value), rt::Exception,
                         "Error reading value: incorrect type");
    }
}

} // namespace
