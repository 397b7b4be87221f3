// Freeing a tree whole: the heap counts the references held into it from
// outside its trees, and when the last reference to a root goes with that
// count at nil the tree goes with the heap's chunks, without a visit to its
// nodes. Whatever a client still holds keeps the tree node by node instead,
// and either way every block, large block and name use comes back.
#include "tests/xml/xml_test_helpers.h"

#include <gtest/gtest.h>

#include "xml/internal/heap.h"
#include "xml/internal/node.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace ruz;
using ruz::test::Object;

TXmlHeap& HeapOfDoc(const Ref<IXmlDocument>& doc) {
    return HeapOf(Object(doc));
}

// Every kind of node, long values and texts in the heap, a child array and a
// text too large for a chunk.
std::string EveryKind() {
    std::string markup = "<?xml version=\"1.0\"?><!--c--><r a='1' long='a value longer than "
                         "fourteen bytes'><?pi data?><![CDATA[x]]><big>";
    for (int i = 0; i < 300; ++i)
        markup += "<e n='" + std::to_string(i) + "'>t</e>";
    markup +=
        "</big><text>" + std::string(3000, 'x') + "</text><deep><a><b>leaf</b></a></deep></r>";
    return markup;
}

TEST(FreeWhole, TheHeapCountsWhatIsHeldFromOutsideItsTrees) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->ReadFromString("<r a='1'><e>t</e><e>u</e><f/></r>");
    TXmlHeap& heap = HeapOfDoc(doc);
    EXPECT_EQ(heap.held, 1);
    {
        Ref<IXmlElement> root = doc->DocumentElement();
        Ref<IXmlNodeList> list = root->ChildList();
        EXPECT_EQ(heap.held, 3);
        for (const Ref<IXmlNode>& child : *list)
            EXPECT_GE(heap.held, 5) << child->NameText(); // the iterator's list and the item
        Ref<IXmlNodeList> found = root->FindAllByPath("e");
        ASSERT_EQ(found->ItemCount(), 2);
        EXPECT_EQ(heap.held, 5); // a selection's items are held, the selection is not in a heap
        for (const XmlAttribute& attribute : root->Attributes())
            EXPECT_EQ(attribute.name, "a");
        Ref<IXmlNode> copy = root->Duplicate(true);
        EXPECT_EQ(heap.held, 6);

        // A child list kept past its node holds its items from outside.
        Ref<IXmlNodeList> kept = found->ItemAt(0)->ChildList();
        found = nullptr;
        EXPECT_EQ(heap.held, 5);
        root->ClearChildren();
        EXPECT_EQ(heap.held, 6); // the list's one orphaned item joins its Ref
        ASSERT_EQ(kept->ItemCount(), 1);
        EXPECT_EQ(kept->ItemAt(0)->ReadText(), "t");
    }
    EXPECT_EQ(heap.held, 1);
}

TEST(FreeWhole, ATreeNothingHoldsIntoGoesWithEveryBlockAndNameUse) {
    Ref<TXmlNameTable> table = TXmlNameTable::Create();
    const std::size_t before = XmlHeapBytes();
    {
        Ref<IXmlDocument> doc = NewXmlDocument(table);
        doc->ReadFromString(EveryKind());
        ASSERT_EQ(doc->DocumentElement()->GetChildStrict("text")->ReadText().size(), 3000u);
        EXPECT_EQ(table->HeapState().held, 1);
        EXPECT_FALSE(
            table->HeapState().HoldsForeign()); // a text load makes nothing outside the heap
        EXPECT_GT(table->NameToId("e")->uses, 0u);
    }
    EXPECT_EQ(table->HeapState().LiveBlocks(), 0);
    EXPECT_EQ(XmlHeapBytes(), before);
    for (const char* name : {"r", "a", "long", "big", "e", "n", "text", "deep", "b", "pi", "xml"})
        EXPECT_EQ(table->NameToId(name)->uses, 0u) << name;
    // The table serves the next document as a new one.
    Ref<IXmlDocument> next = NewXmlDocument(table);
    next->ReadFromString("<e n='1'/>");
    EXPECT_EQ(table->NameToId("e")->uses, 1u);
}

struct Keeper {
    const char* what;
    // What the client keeps of the document, and a look at it afterwards.
    std::function<Ref<IXmlBase>(const Ref<IXmlDocument>&)> keep;
    std::function<std::string(const Ref<IXmlBase>&)> read;
};

// Markup without the indentation, which follows a node's depth.
std::string Squeezed(std::string markup) {
    std::erase_if(markup, [](char c) { return c == '\r' || c == '\n' || c == '\t'; });
    return markup;
}

Ref<IXmlNode> AsNode(const Ref<IXmlBase>& kept) {
    return Ref<IXmlNode>(static_cast<IXmlNode*>(kept.get()));
}
Ref<IXmlNodeList> AsList(const Ref<IXmlBase>& kept) {
    return Ref<IXmlNodeList>(static_cast<IXmlNodeList*>(kept.get()));
}

TEST(FreeWhole, WhatAClientKeepsOutlivesTheDocument) {
    const Keeper keepers[] = {
        {"a leaf's text",
         [](const Ref<IXmlDocument>& doc) -> Ref<IXmlBase> {
             return doc->DocumentElement()
                 ->FindAllByPath("deep\\a\\b")
                 ->ItemAt(0)
                 ->ChildList()
                 ->ItemAt(0);
         },
         [](const Ref<IXmlBase>& kept) { return AsNode(kept)->ReadText(); }},
        {"an element deep inside",
         [](const Ref<IXmlDocument>& doc) -> Ref<IXmlBase> {
             return doc->DocumentElement()->GetChildStrict("deep");
         },
         [](const Ref<IXmlBase>& kept) { return Squeezed(AsNode(kept)->MarkupText()); }},
        {"the root's child list",
         [](const Ref<IXmlDocument>& doc) -> Ref<IXmlBase> {
             return doc->DocumentElement()->ChildList();
         },
         [](const Ref<IXmlBase>& kept) {
             return Squeezed(AsList(kept)->ItemAt(3)->MarkupText()).substr(0, 40);
         }},
        {"a selection",
         [](const Ref<IXmlDocument>& doc) -> Ref<IXmlBase> {
             return doc->DocumentElement()->FindAllByPath("big\\e");
         },
         [](const Ref<IXmlBase>& kept) {
             return Squeezed(AsList(kept)->ItemAt(299)->MarkupText());
         }},
        {"a copy in the same table",
         [](const Ref<IXmlDocument>& doc) -> Ref<IXmlBase> {
             return doc->DocumentElement()->GetChildStrict("deep")->Duplicate(true);
         },
         [](const Ref<IXmlBase>& kept) { return Squeezed(AsNode(kept)->MarkupText()); }},
        {"another document on the table",
         [](const Ref<IXmlDocument>& doc) -> Ref<IXmlBase> {
             Ref<IXmlDocument> other = NewXmlDocument(doc->NodeNameTable());
             other->ReadFromString("<other><e n='1'>kept</e></other>");
             return other;
         },
         [](const Ref<IXmlBase>& kept) { return Squeezed(AsNode(kept)->MarkupText()); }},
    };
    for (const Keeper& keeper : keepers) {
        SCOPED_TRACE(keeper.what);
        Ref<TXmlNameTable> table = TXmlNameTable::Create();
        Ref<IXmlBase> kept;
        std::string expected;
        {
            Ref<IXmlDocument> doc = NewXmlDocument(table);
            doc->ReadFromString(EveryKind());
            kept = keeper.keep(doc);
            expected = keeper.read(kept);
        }
        EXPECT_GT(table->HeapState().LiveBlocks(), 0);
        EXPECT_EQ(keeper.read(kept), expected);
        kept = nullptr;
        EXPECT_EQ(table->HeapState().LiveBlocks(), 0);
        EXPECT_EQ(table->HeapState().held, 0);
        EXPECT_EQ(table->NameToId("e")->uses, 0u);
    }
}

TEST(FreeWhole, ValuesWithBlocksOfTheirOwnAreFreedOneByOne) {
    struct Case {
        const char* what;
        std::function<rt::Variant(IXmlElement&)> set; // returns a copy sharing the value's block
    };
    const Case cases[] = {
        {"a long text attribute",
         [](IXmlElement& e) {
             e.WriteStringAttr("s", "a value longer than fourteen bytes");
             return e.ReadVariantAttr("s", rt::Variant());
         }},
        {"a wide text attribute",
         [](IXmlElement& e) {
             e.WriteVariantAttr("w", rt::Variant::WideString(u"wide"));
             return e.ReadVariantAttr("w", rt::Variant());
         }},
        {"an element's value",
         [](IXmlElement& e) {
             Ref<IXmlElement> leaf = e.AddElement("leaf");
             leaf->WriteNodeValue(rt::Variant::String("an element value beyond fourteen"));
             return leaf->ReadNodeValue();
         }},
        {"a text node's value",
         [](IXmlElement& e) {
             Ref<IXmlText> text = e.AddTextNode("t");
             text->WriteNodeValue(rt::Variant::WideString(u"a wide text node value"));
             return text->ReadNodeValue();
         }},
        {"an attribute index",
         [](IXmlElement& e) {
             for (int i = 0; i <= TXmlAttrStore::kIndexFrom; ++i)
                 e.WriteIntAttr("a" + std::to_string(i), i);
             return e.ReadVariantAttr("a3", rt::Variant());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<TXmlNameTable> table = TXmlNameTable::Create();
        rt::Variant copy;
        std::string text;
        {
            Ref<IXmlDocument> doc = NewXmlDocument(table);
            doc->ReadFromString("<r><e/></r>");
            Ref<IXmlElement> e = doc->DocumentElement()->GetChildStrict("e")->ToElement();
            copy = c.set(*e);
            text = rt::VariantToText(copy);
            EXPECT_TRUE(table->HeapState().HoldsForeign());
        }
        // Nothing leaks (the sanitizer build checks), and the copy still reads.
        EXPECT_EQ(table->HeapState().LiveBlocks(), 0);
        EXPECT_FALSE(table->HeapState().HoldsForeign());
        EXPECT_EQ(rt::VariantToText(copy), text);
    }
}

} // namespace
