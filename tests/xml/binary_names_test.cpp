// Names in the binary form on tables that documents share: an image always
// reads back as the tree it was written from, a name that would read back
// as another is refused before a byte is written, and the names of earlier
// loads go once nothing uses them.
#include "tests/xml/binary_test_helpers.h"

#include "support/test_support.h"
#include "xml/internal/name_table.h"

#include <string>
#include <vector>

namespace {

using namespace ruz;
using ruz::test::Hex;
using ruz::test::Object;

// What a document reads back as from its own image, through a string and
// through a stream with wide names.
void ExpectReadsBack(const Ref<IXmlDocument>& doc) {
    Ref<IXmlDocument> back = NewXmlDocument();
    back->ReadBinaryFromString(doc->BinaryImage());
    EXPECT_EQ(back->MarkupText(), doc->MarkupText());
    rt::TMemoryStream stream;
    doc->WriteBinaryToStream(stream, 1);
    Ref<IXmlDocument> wide = NewXmlDocument();
    wide->ReadBinaryFromString(stream.DataString());
    EXPECT_EQ(wide->MarkupText(), doc->MarkupText());
}

TEST(BinaryNames, AnImageReadsBackAfterALoadIntoAnotherDocumentOfItsTable) {
    Ref<IXmlDocument> a = NewXmlDocument();
    a->ReadFromString("<r a='v'>x<?pi d?></r>");
    const std::string markup = a->MarkupText();
    Ref<IXmlDocument> other = NewXmlDocument();
    other->ReadFromString("<other o='1'/>");
    // The load clears the table's names; a's nodes still use theirs.
    Ref<IXmlDocument> b = NewXmlDocument(a->NodeNameTable());
    b->ReadFromString(other->BinaryImage());
    ASSERT_EQ(a->MarkupText(), markup);
    ExpectReadsBack(a);
    ExpectReadsBack(b);
    // A copy of a cleared name's node made on the table reads back too.
    b->DocumentElement()->AttachChild(a->DocumentElement()->Duplicate(true));
    ExpectReadsBack(b);
}

TEST(BinaryNames, NamesOfOneHashAreRefusedBeforeAByteIsWritten) {
    ASSERT_EQ(NameHash("b-"), NameHash("cl"));
    const std::string kFirstB =
        "Error writing binary XML: names \"b-\" and \"cl\" have the same hash";
    const std::string kFirstC =
        "Error writing binary XML: names \"cl\" and \"b-\" have the same hash";
    const struct {
        const char* what;
        std::vector<std::string> before; // interned on the table before the load
        const char* markup;
        std::string refusal; // empty: written and read back
    } cases[] = {
        {"both in the tree", {}, "<e b-='1' cl='2'/>", kFirstB},
        {"the first only in the table", {"b-"}, "<cl/>", kFirstB},
        {"the tree uses both, the table has the other first", {"cl"}, "<cl b-='x'/>", kFirstC},
        {"the tree uses only the first", {"b-", "cl"}, "<b-/>", ""},
        {"no name of the tree shares its hash", {"cl"}, "<e x='1'>t</e>", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<IXmlNameTable> table = NewXmlNameTable();
        for (const std::string& name : c.before)
            table->NameToId(name);
        Ref<IXmlDocument> doc = NewXmlDocument(table);
        doc->ReadFromString(c.markup);
        if (c.refusal.empty()) {
            ExpectReadsBack(doc);
            continue;
        }
        const std::string& message = c.refusal;
        EXPECT_THROW_MSG(doc->BinaryImage(), rt::Exception, message);
        rt::TMemoryStream stream;
        EXPECT_THROW_MSG(doc->WriteBinaryToStream(stream, 0), rt::Exception, message);
        EXPECT_EQ(stream.DataString(), "");
        vela::test::TempDir dir;
        const std::string path = dir.File("kept.bin");
        vela::test::WriteFileBytes(path, "as it was");
        EXPECT_THROW_MSG(doc->WriteBinaryToFile(path, 0), rt::Exception, message);
        EXPECT_EQ(vela::test::ReadFileBytes(path), "as it was");
    }
}

// An image naming `count` elements no earlier image named.
std::string ImageWithNewNames(int round, int count) {
    Ref<IXmlDocument> source = NewXmlDocument();
    Ref<IXmlElement> root = source->AddElement("root");
    for (int i = 0; i < count; ++i)
        root->AddElement("n" + std::to_string(round) + "_" + std::to_string(i))
            ->WriteStringAttr("a" + std::to_string(round), "v");
    return source->BinaryImage();
}

TEST(BinaryNames, NamesOfEarlierLoadsGoOnceNothingUsesThem) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    const TXmlNameTable& table = TableOf(Object(doc));
    doc->ReadBinaryFromString(ImageWithNewNames(0, 1000));
    // A node the host keeps keeps its names, and they read as before.
    Ref<IXmlNode> kept = doc->DocumentElement()->ChildList()->ItemAt(5);
    for (int round = 1; round < 40; ++round)
        doc->ReadBinaryFromString(ImageWithNewNames(round, 1000));
    EXPECT_LE(table.RecordCount(), 1000u + 2 + 6 + 2);
    EXPECT_EQ(kept->NameText(), "n0_5");
    EXPECT_EQ(kept->AttributeNameAt(0), "a0");
    EXPECT_EQ(doc->DocumentElement()->ChildList()->ItemAt(999)->NameText(), "n39_999");
    kept = nullptr;
    const std::size_t withKept = table.RecordCount();
    doc->ReadBinaryFromString(ImageWithNewNames(40, 1000));
    EXPECT_EQ(table.RecordCount(), withKept - 2);
    EXPECT_EQ(table.NameCount(), 1000 + 2 + 6);
}

// A document loaded anew from the image it came from, the usual reload,
// reads every name back to the record it had, ids and hash look-ups
// included; the names of the next image still replace them.
TEST(BinaryNames, AnImageLoadedAgainKeepsItsNamesAsTheyWere) {
    const std::string image = ImageWithNewNames(0, 50);
    Ref<IXmlDocument> doc = NewXmlDocument();
    TXmlNameTable& table = TableOf(Object(doc));
    doc->ReadBinaryFromString(image);
    const XmlNameId id = table.NameToId("n0_7");
    const std::uint32_t hash = id->hash;
    const std::size_t records = table.RecordCount();
    for (int round = 0; round < 3; ++round) {
        doc->ReadBinaryFromString(image);
        EXPECT_EQ(table.NameToId("n0_7"), id);
        EXPECT_EQ(table.IdOfHash(hash), id);
        EXPECT_TRUE(table.HoldsName(id));
        EXPECT_EQ(table.RecordCount(), records);
        EXPECT_EQ(table.NameCount(), 50 + 2 + 6);
        EXPECT_EQ(doc->BinaryImage(), image);
    }
    doc->ReadBinaryFromString(ImageWithNewNames(1, 50));
    EXPECT_EQ(table.RecordCount(), records); // as many went as came
    EXPECT_EQ(table.IdOfHash(hash), nullptr);
    EXPECT_EQ(doc->DocumentElement()->ChildList()->ItemAt(7)->NameText(), "n1_7");
}

TEST(BinaryNames, AnUnknownKindIsNamedAtAnyLength) {
    for (const char* body : {"00 01 06", "00 02 06 00", "00 7F 00"}) {
        SCOPED_TRACE(body);
        Ref<IXmlDocument> doc = NewXmlDocument();
        EXPECT_THROW_MSG(doc->ReadBinaryFromString(ruz::test::Header() + Hex("00") + Hex(body)),
                         rt::Exception, "Error reading binary XML: incorrect node-type");
    }
}

} // namespace
