// The heap behind a name table's nodes: blocks are reused, and the heap
// lives exactly as long as its last block, whatever goes first.
#include "tests/xml/xml_test_helpers.h"

#include <gtest/gtest.h>

#include "xml/internal/heap.h"
#include "xml/internal/node.h"

#include <vector>

namespace {

using namespace ruz;
using ruz::test::Object;

TEST(NodeHeap, FreedBlocksAreReusedBySize) {
    Ref<TXmlNameTable> table = TXmlNameTable::Create();
    TXmlHeap& heap = table->Heap();
    void* a = heap.Allocate(40);
    void* b = heap.Allocate(2000); // beyond the pooled sizes
    EXPECT_EQ(heap.LiveBlocks(), 2);
    EXPECT_EQ(RefCountOf(*table), 2); // ours and the heap's
    heap.Free(a, 40);
    void* c = heap.Allocate(36); // rounds to the same size as 40
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(c, a);
#endif
    heap.Free(c, 36);
    EXPECT_EQ(heap.LiveBlocks(), 1);
    heap.Free(b, 2000); // the last block takes the heap and its reference
    EXPECT_EQ(RefCountOf(*table), 1);
}

TEST(NodeHeap, ATreeGivesBackEveryBlock) {
    Ref<TXmlNameTable> table = TXmlNameTable::Create();
    {
        Ref<IXmlDocument> doc = NewXmlDocument(Ref<IXmlNameTable>(table.get()));
        doc->ReadFromString("<r a='1' b='2'><x c='3'>text</x><!--c--><?pi d?><![CDATA[z]]></r>");
        for (int i = 0; i < 5000; ++i) // several chunks
            doc->DocumentElement()->AddElement("e")->WriteIntAttr("n", i);
        EXPECT_GT(HeapOf(Object(doc)).LiveBlocks(), 10000);
    }
    // Every block went back, and the heap with them.
    EXPECT_EQ(RefCountOf(*table), 1);
}

TEST(NodeHeap, ANodeKeepsItsTableThroughItsHeap) {
    Ref<TXmlElement> element;
    {
        Ref<TXmlNameTable> home = TXmlNameTable::Create();
        element = TXmlElement::Create(home.get(), home->NameToId("e"));
        SetAttribute(*element, home->NameToId("a"), rt::Variant("made at home"));
    }
    // No client holds the table any more; the heap holds it for the node,
    // and the node's attributes and children grow in that heap.
    TXmlNameTable& table = TableOf(*element);
    EXPECT_EQ(NameView(element->NameId()), "e");
    for (int i = 0; i < 100; ++i)
        SetAttribute(*element, table.NameToId("a" + std::to_string(i)), rt::Variant(i));
    ObtainChildren(*element);
    EXPECT_EQ(AttributesOf(*element).Count(), 101);
    EXPECT_EQ(HeapOf(*element).LiveBlocks(), 3); // node, attribute array, child list
    element = nullptr; // the heap and the table go with the last block (leak checks see it)
}

TEST(NodeHeap, ACopyIntoAnotherTableLivesThereWithItsNamesInterned) {
    Ref<IXmlDocument> source = NewXmlDocument();
    source->ReadFromString("<r a='1'><c b='2'>text</c><?pi data?></r>");
    Ref<TXmlNameTable> other = TXmlNameTable::Create();
    const IXmlNode& root = ruz::test::Object(source->DocumentElement());
    Ref<IXmlNode> copy = DuplicateInto(root, *other, true);
    EXPECT_EQ(&TableOf(*copy), other.get());
    EXPECT_EQ(&HeapOf(*copy), &other->Heap());
    EXPECT_EQ(copy->NameId(), other->NameToId("r"));
    EXPECT_EQ(AttributesOf(*copy).At(0).id, other->NameToId("a"));
    const IXmlNode& child = *ChildrenOf(*copy).Item(0);
    EXPECT_EQ(&TableOf(child), other.get());
    EXPECT_EQ(AttributesOf(child).At(0).id, other->NameToId("b"));
    EXPECT_EQ(ChildrenOf(*copy).Item(1)->NameId(), other->NameToId("pi"));
    EXPECT_EQ(NodeRef(copy.get())->MarkupText(), source->DocumentElement()->MarkupText());
}

TEST(NodeHeap, AChildListHeldByAClientKeepsTheHeap) {
    Ref<IXmlNodeList> list;
    {
        Ref<IXmlDocument> doc = NewXmlDocument();
        doc->ReadFromString("<r><a/><b/></r>");
        list = doc->DocumentElement()->ChildList();
    }
    ASSERT_EQ(list->ItemCount(), 2);
    EXPECT_EQ(list->ItemAt(1)->NameText(), "b");
}

} // namespace

namespace {

// A parsed text longer than a Variant holds inline lives in the heap; every
// way of reading, copying, saving and replacing it sees the same value.
TEST(NodeHeap, LongParsedTextsBehaveAsStringValues) {
    const std::string longText = "a text well beyond fourteen bytes & more";
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->ReadFromString("<r><t>a text well beyond fourteen bytes &amp; more</t><s>short</s></r>");
    Ref<IXmlNode> text = doc->DocumentElement()->FindByPath("t")->ChildList()->ItemAt(0);
    EXPECT_EQ(text->ValueKind(), 256);
    EXPECT_EQ(rt::VariantToText(text->ReadNodeValue()), longText);
    EXPECT_EQ(text->ReadText(), longText);
    EXPECT_EQ(text->MarkupText(), "a text well beyond fourteen bytes &amp; more");
    EXPECT_EQ(text->Duplicate(false)->ReadText(), longText);

    Ref<IXmlDocument> back = NewXmlDocument();
    back->ReadBinaryFromString(doc->BinaryImage());
    EXPECT_EQ(back->DocumentElement()->FindByPath("t")->ReadText(), longText);

    text->WriteNodeValue(rt::Variant(42));
    EXPECT_EQ(text->ValueKind(), 3);
    EXPECT_EQ(text->ReadText(), "42");
    text->WriteText(longText + longText);
    EXPECT_EQ(text->ReadText(), longText + longText);
}

} // namespace

namespace {

// The large regions of a freed document serve the next one with whatever
// they held: a reload must read only what it wrote, before and after the
// kept regions are given back.
TEST(NodeHeap, ALargeDocumentLoadsTheSameOnReusedRegions) {
    std::string markup = "<r>";
    for (int i = 0; i < 60000; ++i) // several megabytes of nodes
        markup += "<e n='" + std::to_string(i) + "' s='a value longer than fourteen'>text " +
                  std::to_string(i) + " beyond fourteen bytes</e>";
    markup += "</r>";
    std::string first;
    for (int round = 0; round < 3; ++round) {
        if (round == 2)
            TrimXmlMemory();
        Ref<IXmlDocument> doc = NewXmlDocument();
        doc->ReadFromString(markup);
        const std::string saved = doc->MarkupText();
        if (round == 0)
            first = saved;
        EXPECT_EQ(saved, first) << "round " << round;
        EXPECT_EQ(doc->DocumentElement()->ChildList()->ItemCount(), 60000);
    }
}

} // namespace
