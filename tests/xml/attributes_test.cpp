// Attributes: the store's order and the typed readers and writers.
#include "tests/xml/xml_test_helpers.h"

#include "runtime/datetime.h"
#include "support/test_support.h"

namespace {

using namespace ruz;
using ruz::test::Object;

// Each test gets a fresh document holding one empty element. The order of the members matters: el
// is made from doc, and members are initialised in the order of their declaration.
struct AttrFixture : ::testing::Test {
    Ref<IXmlDocument> doc = NewXmlDocument();
    Ref<IXmlElement> el = doc->AddElement("el");
};

TEST_F(AttrFixture, StoreKeepsFirstSetOrder) {
    el->WriteStringAttr("b", "1");
    el->WriteStringAttr("a", "2");
    el->WriteStringAttr("c", "3");
    el->WriteIntAttr("b", 4); // replaced in place
    ASSERT_EQ(el->AttributeCount(), 3);
    EXPECT_EQ(el->AttributeNameAt(0), "b");
    EXPECT_EQ(el->AttributeKind("b"), 3);
    el->DropAttribute("a");
    el->DropAttribute("missing");
    EXPECT_EQ(el->AttributeNameAt(1), "c");
    EXPECT_EQ(el->AttributeCount(), 2);
    EXPECT_TRUE(el->HasAttribute("c"));
    EXPECT_FALSE(el->HasAttribute("a"));
    // A missing attribute reports 256, the same as a text one, so the kind cannot tell whether an
    // attribute exists; HasAttribute can.
    EXPECT_EQ(el->AttributeKind("a"), 256);
    EXPECT_EQ(el->AttributeIdAt(0), doc->NodeNameTable()->NameToId("b"));
    // Beyond the range there is no attribute: the empty name.
    EXPECT_EQ(el->AttributeIdAt(2), nullptr);
    EXPECT_EQ(el->AttributeNameAt(-1), "");
    el->DropAllAttributes();
    EXPECT_EQ(el->AttributeCount(), 0);
    EXPECT_EQ(AttributesOf(Object(el)).Capacity(), 4);
}

TEST_F(AttrFixture, ManyAttributesKeepOrderAndLookUp) {
    // Past a dozen entries the store indexes them; order and semantics stay.
    constexpr int kCount = 100000;
    Ref<IXmlNameTable> names = doc->NodeNameTable();
    std::vector<XmlNameId> ids;
    for (int i = 0; i < kCount; ++i)
        ids.push_back(names->NameToId("a" + std::to_string(i)));
    for (int i = 0; i < kCount; ++i)
        el->WriteIntAttrById(ids[i], i);
    // Every third value is rewritten as its negative. The count checked next stays at kCount only
    // if these writes find the existing entries instead of appending.
    for (int i = 0; i < kCount; i += 3)
        el->WriteIntAttrById(ids[i], -i);
    ASSERT_EQ(el->AttributeCount(), kCount);
    // Samples at a step of 1111: index 1111 is not a multiple of 3 and keeps 1111, while 3333 is
    // one and reads -3333.
    for (int i = 0; i < kCount; i += 1111) {
        EXPECT_EQ(el->AttributeIdAt(i), ids[i]);
        EXPECT_EQ(el->ReadIntAttrById(ids[i], 0), i % 3 == 0 ? -i : i);
    }
    // Drops the ids 0, 7, 14 and so on up to 133, all near the front, so nearly every remaining
    // entry changes its index and lookups must still find the right one afterwards.
    for (int i = 0; i < 20; ++i)
        el->DropAttributeById(ids[i * 7]);
    EXPECT_EQ(el->AttributeCount(), kCount - 20);
    EXPECT_FALSE(el->HasAttributeById(ids[7]));
    EXPECT_TRUE(el->HasAttributeById(ids[8]));
    EXPECT_EQ(el->AttributeIdAt(0), ids[1]);
    // 99998 leaves a remainder of 2 when divided by 3, so it was not negated. Its entry now stands
    // 20 places earlier than when it was written.
    EXPECT_EQ(el->ReadIntAttrById(ids[kCount - 2], 0), kCount - 2);
    Ref<IXmlNode> copy = el->Duplicate(false);
    EXPECT_EQ(copy->ReadIntAttrById(ids[kCount - 2], 0), kCount - 2);
    EXPECT_EQ(copy->AttributeIdAt(5), el->AttributeIdAt(5));
}

TEST_F(AttrFixture, WritersStoreTheirKinds) {
    el->WriteStringAttr("s", "x");
    el->WriteBoolAttr("b", true);
    el->WriteIntAttr("i", 7);
    el->WriteFloatAttr("f", 0.5);
    el->WriteDateTimeAttr("d", 45356.25);
    el->WriteHexAttr("h", 255, 4);
    el->WriteVariantAttr("v", rt::Variant::Int16(3));
    // A hex value is stored as text, so its kind is 256 and not 3; the number is worked out again
    // on reading. The variant keeps its own width: Int16 is kind 2, where WriteIntAttr gives 3.
    const std::pair<const char*, std::int32_t> kinds[] = {
        {"s", 256}, {"b", 11}, {"i", 3}, {"f", 5}, {"d", 7}, {"h", 256}, {"v", 2}};
    for (const auto& [name, kind] : kinds) {
        SCOPED_TRACE(name);
        EXPECT_EQ(el->AttributeKind(name), kind);
    }
    // True is held as 0xFFFF, all sixteen bits set, so a raw comparison with 1 would fail.
    EXPECT_EQ(el->ReadVariantAttr("b", rt::Variant()).BooleanRaw(), 0xFFFF);
}

TEST_F(AttrFixture, ReadersGiveTheDefaultWhenMissing) {
    EXPECT_EQ(el->ReadStringAttr("missing", "d"), "d");
    EXPECT_EQ(el->ReadIntAttr("missing", -3), -3);
    EXPECT_TRUE(el->ReadBoolAttr("missing", true));
    EXPECT_EQ(el->ReadFloatAttr("missing", 1.5), 1.5);
    EXPECT_EQ(el->ReadDateTimeAttr("missing", 2.0), 2.0);
    EXPECT_EQ(el->ReadHexAttr("missing", 9), 9);
    EXPECT_EQ(el->ReadChoiceAttr("missing", {"a"}, 5), 5);
    EXPECT_EQ(el->ReadBytesAttr("missing", {1, 2}), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(el->ReadVariantAttr("missing", rt::Variant(4)).KindCode(), 3);
    // The strict readers take no default and throw instead. Their wording differs, "not assigned"
    // for text and "not found" for a choice, and both messages are fixed here.
    EXPECT_THROW_MSG(el->ReadStringAttrStrict("missing"), rt::Exception,
                     "Attribute \"missing\" not assigned");
    EXPECT_THROW_MSG(el->ReadChoiceAttrStrict("missing", {"a"}), rt::Exception,
                     "Attribute \"missing\" not found");
}

TEST_F(AttrFixture, TextValuesReadAsTheirTypes) {
    const std::pair<const char*, const char*> texts[] = {{"int", "-42"},
                                                         {"bool", "TRUE"},
                                                         {"num", "1"},
                                                         {"hex", "1F"},
                                                         {"neg", "ffffffff"},
                                                         {"ff", "ff"},
                                                         {"float", "1.00000000000000E-0001"},
                                                         {"date", "2024-03-05T07:08:09"},
                                                         {"bytes", "a\xE9"}};
    for (const auto& [name, text] : texts)
        el->WriteStringAttr(name, text);
    EXPECT_EQ(el->ReadIntAttr("int", 0), -42);
    EXPECT_TRUE(el->ReadBoolAttr("bool", false));
    EXPECT_TRUE(el->ReadBoolAttr("num", false));
    EXPECT_EQ(el->ReadHexAttr("hex", 0), 31);
    // Eight hex digits fill 32 bits and are read as a signed number, hence -1; the two digits of
    // ff stay positive at 255.
    EXPECT_EQ(el->ReadHexAttr("neg", 0), -1);
    EXPECT_EQ(el->ReadHexAttr("ff", 0), 255);
    EXPECT_EQ(el->ReadFloatAttr("float", 0), 0.1);
    EXPECT_EQ(el->ReadBytesAttr("bytes", {}), (std::vector<std::uint8_t>{'a', 0xE9}));

    // The text is parsed to a date value, stored as one and read again, so the parts below check
    // both the parser and the typed round trip.
    el->WriteDateTimeAttr("stamp", el->ReadDateTimeAttr("date", 0));
    rt::DateTimeParts parts;
    ASSERT_TRUE(rt::TryDecodeDateTime(el->ReadDateTimeAttr("stamp", 0), parts));
    EXPECT_EQ(parts.year * 10000 + parts.month * 100 + parts.day, 20240305);
    EXPECT_EQ(parts.hour * 10000 + parts.minute * 100 + parts.second, 70809);
}

TEST_F(AttrFixture, TypedValuesReadBack) {
    el->WriteIntAttr("i", 12);
    el->WriteFloatAttr("f", 2.5);
    el->WriteBoolAttr("b", false);
    el->WriteDateTimeAttr("d", 1.5);
    // The last argument is the least number of digits, not a limit: 255 needs two and gives FF
    // despite the 1. In the next line -2 gives all eight digits of its 32-bit two's complement
    // form, FFFFFFFE.
    el->WriteHexAttr("h", 255, 1);
    el->WriteHexAttr("n", -2, 2);
    EXPECT_EQ(el->ReadFloatAttr("i", 0), 12.0);
    EXPECT_EQ(el->ReadIntAttr("f", 0), 2); // rounded half to even
    EXPECT_FALSE(el->ReadBoolAttr("b", true));
    EXPECT_EQ(el->ReadDateTimeAttr("d", 0), 1.5);
    EXPECT_EQ(el->ReadDateTimeAttr("i", 0), 12.0);
    EXPECT_EQ(el->ReadStringAttr("h", ""), "FF");
    EXPECT_EQ(el->ReadStringAttr("n", ""), "FFFFFFFE");
    EXPECT_EQ(el->ReadHexAttr("h", 0), 255);
    EXPECT_EQ(el->ReadStringAttr("i", ""), "12");
    EXPECT_EQ(el->ReadStringAttrStrict("f"), "2.5");
}

TEST_F(AttrFixture, ConversionFailuresKeepTheirMessages) {
    el->WriteStringAttr("word", "other");
    el->WriteStringAttr("date", "2024-13-01");
    el->WriteVariantAttr("null", rt::Variant::Null());
    // The default covers a missing attribute only. One that is present but cannot be converted
    // throws, whatever default is passed.
    EXPECT_THROW_MSG(el->ReadIntAttr("word", 0), rt::EConvertError,
                     "'other' is not a valid integer value");
    // The hex reader puts a $ in front of the text before converting it, and the message shows it.
    EXPECT_THROW_MSG(el->ReadHexAttr("word", 0), rt::EConvertError,
                     "'$other' is not a valid integer value");
    EXPECT_THROW_MSG(el->ReadFloatAttr("word", 0), rt::Exception,
                     "'other' is not a valid floating point value");
    EXPECT_THROW_MSG(el->ReadDateTimeAttr("date", 0), rt::EConvertError,
                     "''2024-13-01'' is not a valid date and time");
    // A bad boolean surfaces as a variant cast error rather than a conversion error, and so does
    // Null read as text, even with a default given.
    EXPECT_THROW(el->ReadBoolAttr("word", false), rt::EVariantCastError);
    EXPECT_THROW(el->ReadStringAttr("null", ""), rt::EVariantCastError);
    EXPECT_EQ(el->ReadStringAttr("word", ""), "other");
}

TEST_F(AttrFixture, ChoiceLookup) {
    const std::vector<std::string> modes{"loadDemo", "loadData"};
    el->WriteStringAttr("mode", "LOADDATA");
    // Case is ignored, so LOADDATA matches loadData, and the result is its index in the list, 1.
    EXPECT_EQ(el->ReadChoiceAttr("mode", modes, -1), 1);
    EXPECT_EQ(el->ReadChoiceAttrStrict("mode", modes), 1);
    el->WriteStringAttr("mode", "other");
    const char* message = "Incorrect value of the attribute \"mode\" at element \"el\".\r\n"
                          "Allowed values are: \r\nloadDemo\r\nloadData";
    // The default 0 is not used for a value outside the list: returning it would pass "other" off
    // as loadDemo.
    EXPECT_THROW_MSG(el->ReadChoiceAttr("mode", modes, 0), rt::Exception, message);
    EXPECT_THROW_MSG(el->ReadChoiceAttrStrictById(doc->NodeNameTable()->NameToId("mode"), modes),
                     rt::Exception, message);
    EXPECT_THROW_MSG(el->ReadChoiceAttr("mode", {}, 0), rt::Exception,
                     "Incorrect value of the attribute \"mode\" at element \"el\".\r\n"
                     "Allowed values are: \r\n");
    // In Windows-1252 these bytes are the capital and the small e with an acute accent, so
    // ignoring case reaches beyond ASCII.
    el->WriteStringAttr("accent", "\xC9T\xC9");
    EXPECT_EQ(el->ReadChoiceAttr("accent", {"x", "\xE9t\xE9"}, -1), 1);
}

// A loaded value too long to sit in a Variant lives with the nodes, and
// reads, changes, copies and frees like any other.
TEST(AttrLongValues, ALoadKeepsThemWithTheNodesAndEveryUseSeesTheText) {
    const std::string longA = "a value longer than fourteen bytes";
    const std::string longC = "another long value with & in it";
    // The document made here is gone at the end of the line; its table stays. The documents that
    // share the table live in the inner block, so they are released before its reference count is
    // checked at the end.
    Ref<IXmlNameTable> table = NewXmlDocument()->NodeNameTable();
    {
        Ref<IXmlDocument> doc = NewXmlDocument(table);
        doc->ReadFromString("<r><e a='" + longA +
                            "' b='short' c='another long value with &amp; in it'/></r>");
        Ref<IXmlNode> e = doc->DocumentElement()->FindByPath("e");
        const TXmlAttrStore attributes = AttributesOf(Object(e));
        // The 34 bytes of longA do not fit inside the Variant and the 5 of "short" do; these
        // checks make sure the rest of the test really works on heap texts.
        EXPECT_TRUE(attributes.At(0).value.InHeap());
        EXPECT_FALSE(attributes.At(1).value.InHeap());
        EXPECT_TRUE(attributes.At(2).value.InHeap());

        EXPECT_EQ(e->ReadStringAttr("a", ""), longA);
        EXPECT_EQ(e->ReadStringAttrStrict("c"), longC);
        EXPECT_EQ(e->AttributeKind("a"), 256);
        EXPECT_EQ(e->ReadVariantAttr("a", 0).StringView(), longA);
        EXPECT_EQ(e->AttributeAt(2).value.StringView(), longC);
        EXPECT_EQ(doc->DocumentElement()->FindElementByAttr("e", "c", longC), e);
        EXPECT_EQ(e->MarkupText(), "\r\n\t<e a=\"" + longA +
                                       "\" b=\"short\" c=\"another long value with "
                                       "&amp; in it\"/>");

        // Read back from the binary form, the long values are the node's again.
        Ref<IXmlDocument> fromBinary = NewXmlDocument(table);
        fromBinary->ReadFromString(doc->BinaryImage());
        Ref<IXmlNode> back = fromBinary->DocumentElement()->FindByPath("e");
        EXPECT_TRUE(AttributesOf(Object(back)).At(0).value.InHeap());
        EXPECT_EQ(back->ReadStringAttr("c", ""), longC);

        // A copy into a table of its own outlives the document it came from.
        Ref<IXmlDocument> other = NewXmlDocument();
        other->AttachChild(e);
        // doc and e are both released before the copy is read, so its text can no longer come from
        // the original nodes.
        doc = nullptr;
        e = nullptr;
        Ref<IXmlNode> copied = other->DocumentElement();
        EXPECT_EQ(copied->ReadStringAttr("a", ""), longA);

        // Removing one moves the later ones down; replacing one frees its text.
        back->DropAttribute("a");
        EXPECT_EQ(back->AttributeNameAt(1), "c");
        EXPECT_EQ(back->ReadStringAttr("c", ""), longC);
        back->WriteIntAttr("c", 5);
        EXPECT_EQ(back->ReadIntAttr("c", 0), 5);
        back->WriteStringAttr("b", longA);
        EXPECT_EQ(back->ReadStringAttr("b", ""), longA);
    }
    // Every block of the table's heap came back with the trees, the long
    // texts included: the heap no longer holds the table.
    EXPECT_EQ(RefCountOf(*table), 1);
}

} // namespace
