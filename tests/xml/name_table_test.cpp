#include "tests/xml/xml_test_helpers.h"

#include "support/test_support.h"

#include <set>

namespace {

using ruz::IXmlDocument;
using ruz::IXmlElement;
using ruz::NameHash;
using ruz::NewXmlDocument;
using ruz::Ref;
using ruz::TXmlNameTable;
using ruz::XmlNameId;
using ruz::test::Object;

// Exact values are pinned, so a change to the hash function shows up here first. The empty name
// hashes to 0 and "a" to its character code, 97.
TEST(NameTable, NameHashOfTheExamples) {
    const std::pair<const char*, std::uint32_t> cases[] = {{"", 0u},         {"a", 97u},
                                                           {"ab", 6275u},    {"#text", 621370216u},
                                                           {"xml", 514065u}, {"root", 31775236u}};
    for (const auto& [name, hash] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(NameHash(name), hash);
    }
}

TEST(NameTable, NewTableHoldsTheSixFixedNamesInSixBuckets) {
    auto table = TXmlNameTable::Create();
    EXPECT_EQ(table->BucketCount(), 499u);
    EXPECT_EQ(table->NameCount(), 6);
    const std::pair<XmlNameId, const char*> fixed[] = {
        {table->TextId(), "#text"},       {table->CDATASectionId(), "#cdata-section"},
        {table->CommentId(), "#comment"}, {table->DocumentId(), "#document"},
        {table->XmlId(), "xml"},          {table->EncodingId(), "encoding"}};
    // A set drops repeats, so six entries at the end mean no two fixed names share a bucket. For
    // example, "#text" hashes to 621370216 and falls in bucket 446, while "xml" hashes to 514065
    // and falls in bucket 95.
    std::set<std::uint32_t> buckets;
    for (const auto& [id, name] : fixed) {
        SCOPED_TRACE(name);
        EXPECT_EQ(table->IdToName(id), name);
        EXPECT_EQ(table->NameToId(name), id);
        buckets.insert(NameHash(name) % 499);
    }
    EXPECT_EQ(buckets.size(), 6u);
    // The NameToId calls in the loop asked for names already present, so they must not have added
    // any.
    EXPECT_EQ(table->NameCount(), 6);
}

TEST(NameTable, EqualNamesShareAnIdAndCaseMatters) {
    auto table = TXmlNameTable::Create();
    XmlNameId upper = table->NameToId("Name");
    XmlNameId lower = table->NameToId("name");
    EXPECT_NE(upper, lower);
    // The lookup goes by the characters, not by their address: a temporary string finds the id
    // made from a literal.
    EXPECT_EQ(table->NameToId(std::string("Name")), upper);
    EXPECT_EQ(table->IdToName(upper), "Name");
    EXPECT_EQ(table->HashOfId(lower), NameHash("name"));
}

// The null id and the empty name stand for each other in both directions, and the hash of null is
// 0, the same as NameHash(""). Asking for the empty name must leave the count at the six fixed
// names.
TEST(NameTable, TheEmptyNameIsTheNullIdAndIsNotInterned) {
    auto table = TXmlNameTable::Create();
    EXPECT_EQ(table->NameToId(""), nullptr);
    EXPECT_EQ(table->IdToName(nullptr), "");
    EXPECT_EQ(table->HashOfId(nullptr), 0u);
    EXPECT_EQ(table->NameCount(), 6);
}

TEST(NameTable, NamesOfEqualHashAreToldApartAndTheFirstAnswersForTheHash) {
    // NameHash is weak: two-character names that collide are easy to find.
    std::string first, second;
    // The break leaves only the innermost loop; the test of second in the two outer conditions
    // ends the rest of the search. Each candidate pair shares the character a, first in x and last
    // in y.
    for (int a = 33; a < 127 && second.empty(); ++a)
        for (int b = 33; b < 127 && second.empty(); ++b)
            for (int c = 33; c < 127; ++c) {
                std::string x{char(a), char(b)}, y{char(c), char(a)};
                if (x != y && NameHash(x) == NameHash(y)) {
                    first = x;
                    second = y;
                    break;
                }
            }
    ASSERT_FALSE(second.empty());
    auto table = TXmlNameTable::Create();
    // The order of these two calls matters: the name interned first is the one IdOfHash must
    // return for the shared hash.
    XmlNameId one = table->NameToId(first);
    XmlNameId two = table->NameToId(second);
    EXPECT_NE(one, two);
    EXPECT_EQ(table->NameToId(second), two);
    // The same answers from the bucket scan, from the index built later, and
    // for names interned once the index exists.
    EXPECT_EQ(table->IdOfHash(NameHash(first)), one);
    // This relies on no name in the table hashing to 12345; an unknown hash gives null rather than
    // some neighbour from the same bucket.
    EXPECT_EQ(table->IdOfHash(12345u), nullptr);
    table->IndexHashes();
    EXPECT_EQ(table->IdOfHash(NameHash(first)), one);
    EXPECT_EQ(table->IdOfHash(12345u), nullptr);
    // A fixed name was interned long before the index was built, so finding it shows that the
    // index takes in the existing names.
    EXPECT_EQ(table->IdOfHash(NameHash("#text")), table->TextId());
    auto bucket = table->Bucket(NameHash(first) % 499);
    // Exactly two entries also means that no fixed name falls in this bucket. It is an ASSERT
    // because the next lines index the bucket directly.
    ASSERT_EQ(bucket.size(), 2u);
    EXPECT_EQ(bucket[0], one);
    EXPECT_EQ(bucket[1], two);
    for (int i = 0; i < 1000; ++i) // past a growth of the index
        table->NameToId("m" + std::to_string(i));
    EXPECT_EQ(table->IdOfHash(NameHash(first)), one);
    EXPECT_EQ(table->IdOfHash(NameHash("m999"))->View(), "m999");
}

TEST(NameTable, ManyNamesKeepTheirIdsAndBucketOrder) {
    auto table = TXmlNameTable::Create();
    std::vector<XmlNameId> ids;
    for (int i = 0; i < 100000; ++i)
        ids.push_back(table->NameToId("n" + std::to_string(i)));
    // The 100000 names made here plus the six fixed ones.
    EXPECT_EQ(table->NameCount(), 100006);
    for (int i = 0; i < 100000; i += 997) {
        const std::string name = "n" + std::to_string(i);
        EXPECT_EQ(table->NameToId(name), ids[i]);
        // Only the first letter is compared because two of these names may share a hash, and
        // IdOfHash then answers with the earlier one. The exact id is checked through NameToId
        // instead.
        EXPECT_EQ(table->IdOfHash(NameHash(name))->View().substr(0, 1), "n");
    }
    // Within a bucket, names stand in the order they were interned.
    std::size_t total = 0;
    for (std::uint32_t k = 0; k < table->BucketCount(); ++k) {
        auto bucket = table->Bucket(k);
        total += bucket.size();
        for (std::size_t j = 1; j < bucket.size(); ++j) {
            // Fixed names begin with other letters and carry no number, so pairs containing one
            // are skipped before std::stoi would throw on their text.
            if (bucket[j - 1]->View()[0] != 'n' || bucket[j]->View()[0] != 'n')
                continue;
            // The number after the "n" is the order of interning, so it must rise from one
            // neighbour to the next.
            ASSERT_LT(std::stoi(std::string(bucket[j - 1]->View().substr(1))),
                      std::stoi(std::string(bucket[j]->View().substr(1))));
        }
    }
    // The bucket sizes add up to the name count, so no name is missing from the buckets or listed
    // twice.
    EXPECT_EQ(total, 100006u);
}

TEST(NameTable, ClearNamesThenRestoreKeepsOldIdsReadable) {
    auto table = TXmlNameTable::Create();
    XmlNameId old = table->NameToId("kept");
    XmlNameId oldText = table->TextId();
    table->ClearNames();
    EXPECT_EQ(table->NameCount(), 0);
    table->NameToId("encoding"); // a fixed name read back is found, not added twice
    // "encoding" is already back, so restoring adds the other five and the count is 6, not 7.
    table->RestoreFixedNames();
    EXPECT_EQ(table->NameCount(), 6);
    EXPECT_EQ(table->IdToName(table->EncodingId()), "encoding");
    // "kept" is not among the six counted names at this point, yet its id still reads, because
    // clearing leaves the record in place.
    EXPECT_EQ(table->IdToName(old), "kept");
    // The same text comes back with its old record.
    EXPECT_EQ(table->TextId(), oldText);
    EXPECT_EQ(table->NameToId("kept"), old);
    EXPECT_EQ(table->NameCount(), 7);
    // Six fixed records and "kept" make 7: refilling the table after the clear created no second
    // record for any of them.
    EXPECT_EQ(table->RecordCount(), 7u);
}

TEST(NameTable, BinaryReloadsIntoOneDocumentReuseTheNameRecords) {
    // Every binary load empties the table and interns the image's names; a
    // table that made new records each time would grow without bound.
    Ref<IXmlDocument> source = NewXmlDocument();
    Ref<IXmlElement> root = source->AddElement("root");
    for (int i = 0; i < 1000; ++i)
        root->AddElement("name" + std::to_string(i));
    const std::string image = source->BinaryImage();

    Ref<IXmlDocument> doc = NewXmlDocument();
    TXmlNameTable& table = TableOf(Object(doc));
    doc->ReadBinaryFromString(image);
    // Measured after the first load, which brings in the image's names; the later loads must add
    // nothing to it.
    const std::size_t records = table.RecordCount();
    // 1000 child names, "root" and the six fixed names.
    EXPECT_EQ(table.NameCount(), 1007);
    for (int i = 0; i < 200; ++i)
        doc->ReadBinaryFromString(image);
    EXPECT_EQ(table.RecordCount(), records);
    EXPECT_EQ(table.NameCount(), 1007);
    EXPECT_EQ(doc->DocumentElement()->ChildList()->ItemAt(999)->NameText(), "name999");
    // The hash lookup has to follow the refilled table too, not answer from its state before a
    // reload.
    EXPECT_EQ(table.IdOfHash(NameHash("name5")), table.NameToId("name5"));
}

TEST(NameTable, ThroughTheInterface) {
    ruz::Ref<ruz::IXmlNameTable> table = ruz::NewXmlNameTable();
    XmlNameId id = table->NameToId("cube");
    EXPECT_EQ(table->IdToName(id), "cube");
    EXPECT_EQ(table->NameToId(""), nullptr);
}

} // namespace

// The table of a document that went is kept for the next new one: that one
// must be what a new table is, whatever the last one held.
TEST(NameTable, ATableKeptFromTheLastDocumentIsAsANewOne) {
    const std::string first = "<?xml version=\"1.0\"?><a x='1'><b>t</b><c y='2'/></a>";
    const std::string second = "<?xml version=\"1.0\"?><c y='3' z='4'><a>u</a><d/></c>";
    const auto load = [](const std::string& text) {
        Ref<IXmlDocument> doc = NewXmlDocument();
        doc->ReadFromString(text);
        return doc;
    };
    TXmlNameTable::DropSpare();
    const Ref<IXmlDocument> fresh = load(second);
    const std::string image = fresh->BinaryImage();
    const std::int32_t names = TableOf(*fresh).NameCount();
    for (const std::string& before : {first, second}) {
        SCOPED_TRACE(before);
        TXmlNameTable::DropSpare();
        const TXmlNameTable* kept = &TableOf(*load(before));
        const Ref<IXmlDocument> doc = load(second);
        const TXmlNameTable& table = TableOf(*doc);
        EXPECT_EQ(&table, kept);
        EXPECT_EQ(table.NameCount(), names);
        EXPECT_EQ(doc->BinaryImage(), image);
        EXPECT_EQ(doc->MarkupText(), fresh->MarkupText());
        EXPECT_EQ(table.IdToName(table.TextId()), "#text");
        EXPECT_EQ(table.IdOfHash(NameHash("d")), doc->NodeNameTable()->NameToId("d"));
    }
}

// What is kept is bounded: only a table whose names fit in its own room,
// and no more than one; trimming the library's memory gives it back.
TEST(NameTable, OnlyATableThatHoldsNothingOutsideItselfIsKept) {
    const auto records = [] { return TableOf(*NewXmlDocument()).RecordCount(); };
    TXmlNameTable::DropSpare();
    {
        Ref<IXmlDocument> doc = NewXmlDocument();
        doc->ReadFromString("<a><b/><c/></a>");
    }
    EXPECT_EQ(records(), 6u + 3u);
    {
        std::string many = "<r>";
        for (int i = 0; i < 100; ++i)
            many += "<n" + std::to_string(i) + "/>";
        Ref<IXmlDocument> doc = NewXmlDocument();
        doc->ReadFromString(many + "</r>");
    }
    EXPECT_EQ(records(), 6u);
    {
        Ref<IXmlDocument> doc = NewXmlDocument();
        doc->ReadFromString("<a><b/><c/></a>");
    }
    ruz::TrimXmlMemory();
    EXPECT_EQ(records(), 6u);
}
