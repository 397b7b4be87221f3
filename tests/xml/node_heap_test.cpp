// The heap behind a name table's nodes: blocks are reused, and the heap
// lives exactly as long as its last block, whatever goes first.
#include "tests/xml/xml_test_helpers.h"

#include <gtest/gtest.h>

#include "xml/internal/node.h"
#include "xml/internal/node_heap.h"

#include <vector>

namespace {

using namespace ruz;

TEST(NodeHeap, FreedBlocksAreReusedBySize) {
    Ref<TXmlNameTable> table = TXmlNameTable::Create();
    TXmlHeap& heap = table->Heap();
    void* a = heap.Allocate(40);
    void* b = heap.Allocate(2000); // beyond the pooled sizes
    EXPECT_EQ(heap.LiveBlocks(), 2);
    heap.Free(a, 40);
    void* c = heap.Allocate(36); // rounds to the same size as 40
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(c, a);
#endif
    heap.Free(c, 36);
    heap.Free(b, 2000);
    EXPECT_EQ(heap.LiveBlocks(), 0);
}

TEST(NodeHeap, ATreeGivesBackEveryBlock) {
    Ref<TXmlNameTable> table = TXmlNameTable::Create();
    {
        Ref<IXmlDocument> doc = NewXmlDocument(Ref<IXmlNameTable>(table.get()));
        doc->ReadFromString("<r a='1' b='2'><x c='3'>text</x><!--c--><?pi d?><![CDATA[z]]></r>");
        for (int i = 0; i < 5000; ++i) // several chunks
            doc->DocumentElement()->AddElement("e")->WriteIntAttr("n", i);
        EXPECT_GT(table->Heap().LiveBlocks(), 10000);
    }
    EXPECT_EQ(table->Heap().LiveBlocks(), 0);
}

TEST(NodeHeap, ANodeKeepsItsHeapAfterItsTableIsGone) {
    Ref<TXmlNameTable> other = TXmlNameTable::Create();
    Ref<TXmlElement> element;
    {
        Ref<TXmlNameTable> home = TXmlNameTable::Create();
        element = TXmlElement::Create(home.get(), home->NameToId("e"));
        element->SetAttribute(home->NameToId("a"), rt::Variant("made at home"));
        element->MoveToNameTable(*other);
    }
    // The table that made the node is gone; its heap still holds the node,
    // its attributes, and what they grow into.
    EXPECT_EQ(&element->NameTable(), other.get());
    for (int i = 0; i < 100; ++i)
        element->SetAttribute(other->NameToId("a" + std::to_string(i)), rt::Variant(i));
    element->ObtainChildList();
    EXPECT_EQ(element->Attributes().Count(), 101);
    EXPECT_EQ(element->Heap().LiveBlocks(), 3); // node, attribute array, child list
    element = nullptr; // frees the heap with its last block (leak checks see it)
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
