// The binary form byte for byte: whole images, packed integers, strings and
// the options word.
#include "tests/xml/binary_test_helpers.h"

#include "support/test_support.h"

namespace {

using namespace ruz;
using ruz::test::Header;
using ruz::test::Hex;
using ruz::test::ReaderOf;
using ruz::test::ToHex;
using ruz::test::Written;

// The six fixed names in bucket order: xml, #document, encoding, #comment,
// #cdata-section, #text.
constexpr std::string_view kFixedNamesUtf8 = "03 78 6D 6C"
                                             "09 23 64 6F 63 75 6D 65 6E 74"
                                             "08 65 6E 63 6F 64 69 6E 67"
                                             "08 23 63 6F 6D 6D 65 6E 74"
                                             "0E 23 63 64 61 74 61 2D 73 65 63 74 69 6F 6E"
                                             "05 23 74 65 78 74";

Ref<IXmlDocument> RootAX() {
    Ref<IXmlDocument> doc = NewXmlDocument();
    Ref<IXmlElement> root = doc->AddElement("root");
    root->WriteStringAttr("a", "1");
    root->AddTextNode("x");
    return doc;
}

TEST(BinaryFormat, WorkedExampleIsExactlyItsHundredBytes) {
    const std::string expected = Hex("3C 20 62 69 6E 61 72 79 2D 78 6D 6C 20 3E"
                                     "00 00 00 00"
                                     "08"
                                     "03 78 6D 6C"
                                     "01 61"
                                     "09 23 64 6F 63 75 6D 65 6E 74"
                                     "08 65 6E 63 6F 64 69 6E 67"
                                     "08 23 63 6F 6D 6D 65 6E 74"
                                     "04 72 6F 6F 74"
                                     "0E 23 63 64 61 74 61 2D 73 65 63 74 69 6F 6E"
                                     "05 23 74 65 78 74"
                                     "00 01"
                                     "01"
                                     "FF 04 DA E4 01"
                                     "00"
                                     "01"
                                     "61"
                                     "81 00 01 31"
                                     "01"
                                     "02"
                                     "81 00 01 78");
    ASSERT_EQ(expected.size(), 100u);
    Ref<IXmlDocument> doc = RootAX();
    EXPECT_EQ(ToHex(doc->BinaryImage()), ToHex(expected));

    // The stream form with options 0 is the same image.
    rt::TMemoryStream stream;
    doc->WriteBinaryToStream(stream, 0);
    EXPECT_EQ(ToHex(stream.DataString()), ToHex(expected));

    Ref<IXmlDocument> back = NewXmlDocument();
    back->ReadBinaryFromString(expected);
    Ref<IXmlElement> root = back->DocumentElement();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->NameText(), "root");
    EXPECT_EQ(root->ReadStringAttr("a", ""), "1");
    EXPECT_EQ(root->AttributeKind("a"), kStringValueKind);
    EXPECT_EQ(ruz::test::ChildTexts(root), (std::vector<std::string>{"x"}));
    EXPECT_EQ(ToHex(back->BinaryImage()), ToHex(expected));
}

TEST(BinaryFormat, EmptyDocumentIsTheFixedNamesAndTwoZeros) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    const std::string expected = Header() + Hex("06") + Hex(kFixedNamesUtf8) + Hex("00 00");
    EXPECT_EQ(ToHex(doc->BinaryImage()), ToHex(expected));

    Ref<IXmlDocument> back = NewXmlDocument();
    back->AddElement("gone");
    back->ReadBinaryFromString(expected);
    EXPECT_EQ(back->ChildList()->ItemCount(), 0);
    EXPECT_EQ(back->AttributeCount(), 0);
}

TEST(BinaryFormat, PackedIntegers) {
    const struct {
        std::int32_t value;
        const char* bytes;
    } cases[] = {
        {0, "00"},
        {127, "7F"},
        {128, "80 80"},
        {255, "80 FF"},
        {256, "81 00"},
        {32511, "FE FF"},
        {32512, "FF 00 7F 00 00"},
        {32767, "FF FF 7F 00 00"},
        {-1, "FF FF FF FF FF"},
        {std::numeric_limits<std::int32_t>::min(), "FF 00 00 00 80"},
        {std::numeric_limits<std::int32_t>::max(), "FF FF FF FF 7F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string written = Written([&](TBinXmlWriter& w) { w.WritePackedInt(c.value); });
        EXPECT_EQ(ToHex(written), ToHex(Hex(c.bytes)));
        std::string keep;
        TStrXmlReader reader = ReaderOf(written, keep);
        EXPECT_EQ(reader.ReadPackedInt(), c.value);
        EXPECT_EQ(reader.BytesLeft(), 0u);
    }
}

TEST(BinaryFormat, WideOptionStoresNamesAndCharacterDataAsUtf16ButValuesAsUtf8) {
    Ref<IXmlDocument> doc = RootAX();
    doc->DocumentElement()->AddCommentNode("c");
    doc->DocumentElement()->AddCDATASection("d");
    doc->DocumentElement()->AddInstruction("pi", "e");
    rt::TMemoryStream stream;
    doc->WriteBinaryToStream(stream, 1);
    const std::string image = stream.DataString();

    const std::string head = Header(1) + Hex("09 03 78 00 6D 00 6C 00"); // 9 names, xml first
    EXPECT_EQ(ToHex(image.substr(0, head.size())), ToHex(head));
    const std::string tail = Hex("61 81 00 01 31"            // a = "1": UTF-8
                                 "04 02 81 00 01 78"         // 4 children, text "x": UTF-8
                                 "05 01 63 00"               // comment "c"
                                 "03 01 64 00"               // CDATA "d"
                                 "04 9C D9 01 65 00 00 00"); // instruction pi "e"
    EXPECT_EQ(ToHex(image.substr(image.size() - tail.size())), ToHex(tail));

    // Read back through the same operation that reads the other form.
    Ref<IXmlDocument> back = NewXmlDocument();
    back->ReadBinaryFromString(image);
    Ref<IXmlElement> root = back->DocumentElement();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(ruz::test::ChildNames(root),
              (std::vector<std::string>{"#text", "#comment", "#cdata-section", "pi"}));
    EXPECT_EQ(ruz::test::ChildTexts(root), (std::vector<std::string>{"x", "c", "d", "e"}));
    EXPECT_EQ(ToHex(back->BinaryImage()), ToHex(doc->BinaryImage()));
}

TEST(BinaryFormat, OtherOptionBitsAreKeptButMeanNothing) {
    Ref<IXmlDocument> doc = RootAX();
    rt::TMemoryStream stream;
    doc->WriteBinaryToStream(stream, static_cast<std::int32_t>(0x80000002u));
    const std::string image = stream.DataString();
    EXPECT_EQ(ToHex(image.substr(14, 4)), "02 00 00 80");
    EXPECT_EQ(image.substr(18), doc->BinaryImage().substr(18));
    TStrXmlReader reader(image);
    EXPECT_EQ(reader.Options(), static_cast<std::int32_t>(0x80000002u));
}

TEST(BinaryFormat, Utf8StringsFromAndToTheProcessCodePage) {
    const struct {
        const char* text; // process code page
        const char* utf8;
    } cases[] = {
        {"", "00"},
        {"abc", "03 61 62 63"},
        {"caf\xE9", "05 63 61 66 C3 A9"},
        {"\x80", "03 E2 82 AC"}, // the euro sign
        {"\x81", "02 C2 81"},    // a byte the code page leaves undefined
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string written = Written([&](TBinXmlWriter& w) { w.WriteUtf8Str(c.text); });
        EXPECT_EQ(ToHex(written), ToHex(Hex(c.utf8)));
        std::string keep;
        TStrXmlReader reader = ReaderOf(written, keep);
        EXPECT_EQ(reader.ReadUtf8Str(), c.text);
    }

    // Every byte of the process code page survives both string forms.
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    for (std::int32_t options : {0, 1}) {
        SCOPED_TRACE(options);
        const std::string written = Written([&](TBinXmlWriter& w) { w.WriteDocStr(all); }, options);
        std::string keep;
        TStrXmlReader reader = ReaderOf(written, keep, options);
        EXPECT_EQ(ToHex(reader.ReadDocStr()), ToHex(all));
    }
}

TEST(BinaryFormat, Utf8ThatIsNotWellFormedReadsAsTheEmptyString) {
    const struct {
        const char* bytes;
        std::string text;
    } cases[] = {
        {"02 C3 41", ""},                   // a lead byte without its continuation
        {"02 41 C3", ""},                   // cut at the end
        {"01 80", ""},                      // a continuation byte without a lead
        {"02 41 FF", ""},                   // a byte no sequence starts with
        {"04 F0 9F 98 80", "?"},            // beyond 16 bits: one character
        {"03 ED A0 80", "?"},               // a surrogate's code: no character here
        {"02 C0 80", std::string(1, '\0')}, // overlong, but well-formed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::string keep;
        TStrXmlReader reader = ReaderOf(Hex(c.bytes), keep);
        EXPECT_EQ(ToHex(reader.ReadUtf8Str()), ToHex(c.text));
        EXPECT_EQ(reader.BytesLeft(), 0u);
    }
}

TEST(BinaryFormat, NamesAreWrittenBucketByBucketAndFoundByHash) {
    // "b0" and "co" share their NameHash (6418): the first interned wins.
    Ref<IXmlDocument> doc = NewXmlDocument();
    Ref<IXmlElement> root = doc->AddElement("root");
    root->AddElement("b0");
    doc->NodeNameTable()->NameToId("co"); // in the table, not in the tree
    const std::string image = doc->BinaryImage();
    // Both names are in the section, in bucket 430 in the order interned.
    EXPECT_NE(image.find(Hex("02 62 30 02 63 6F")), std::string::npos);

    // The hash reads back as the first name: the same bytes written for a
    // tree naming "co" would read back as "b0", so such a tree is refused.
    Ref<IXmlDocument> back = NewXmlDocument();
    back->ReadBinaryFromString(image);
    EXPECT_EQ(ruz::test::ChildNames(back->DocumentElement()), (std::vector<std::string>{"b0"}));
    root->WriteIntAttr("co", 1);
    EXPECT_THROW_MSG(doc->BinaryImage(), rt::Exception,
                     "Error writing binary XML: names \"b0\" and \"co\" have the same hash");
}

TEST(BinaryFormat, ReadingReplacesTheNamesAndKeepsTheFixedOnes) {
    // A section without the fixed names: they are interned again afterwards,
    // so text nodes still have their name.
    const std::string image = Header() + Hex("01 01 61") + Hex("00 02 01 61 00 00 00 02 00");
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->AddElement("old");
    doc->ReadBinaryFromString(image);
    EXPECT_EQ(ruz::test::ChildNames(doc), (std::vector<std::string>{"a", "#text"}));
    TXmlNameTable& table = TableOf(ruz::test::Object(doc));
    EXPECT_EQ(table.NameCount(), 7); // a and the six fixed names, not "old"
    EXPECT_EQ(table.IdToName(table.TextId()), "#text");
    EXPECT_EQ(table.NameToId("#text"), table.TextId());
    // The fixed names stay present after a failure inside the section, too.
    EXPECT_THROW_MSG(doc->ReadBinaryFromString(Header() + Hex("03 01 61")), rt::Exception,
                     "Error reading data");
    EXPECT_EQ(table.NameToId("#document"), table.DocumentId());
    EXPECT_EQ(doc->NameText(), "#document");
}

} // namespace
