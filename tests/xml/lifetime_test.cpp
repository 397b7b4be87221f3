// Who keeps whom alive: parents and owners are links, not references.
#include "tests/xml/xml_test_helpers.h"

#include "support/test_support.h"

#include <type_traits>

namespace {

using namespace ruz;

// A client holds objects only through Ref: it can neither destroy, copy nor
// release an interface object by hand.
static_assert(!std::is_destructible_v<IXmlNode>);
static_assert(!std::is_destructible_v<IXmlDocument>);
static_assert(!std::is_copy_constructible_v<IXmlElement>);
static_assert(!std::is_copy_assignable_v<IXmlNodeList>);
template <class T>
concept CanCountByHand = requires(T* object) {
    object->Release();
}
|| requires(T* object) {
    object->AddRef();
};
static_assert(!CanCountByHand<IXmlNode>);
static_assert(!CanCountByHand<IXmlNameTable>);
static_assert(std::is_convertible_v<Ref<IXmlElement>, Ref<IXmlNode>>);
static_assert(!std::is_convertible_v<Ref<IXmlNode>, Ref<IXmlElement>>);
static_assert(!std::is_convertible_v<IXmlNode*, Ref<IXmlNode>>); // taking a reference is explicit

// What a client holds is the library's object itself: each kind's class
// derives from the public one, and nothing has a virtual table to carry.
static_assert(std::is_base_of_v<IXmlElement, TXmlElement> &&
              std::is_base_of_v<IXmlText, TXmlText> &&
              std::is_base_of_v<IXmlCDATASection, TXmlCDATASection> &&
              std::is_base_of_v<IXmlComment, TXmlComment> &&
              std::is_base_of_v<IXmlProcessingInstruction, TXmlProcessingInstruction> &&
              std::is_base_of_v<IXmlDocument, TXmlDocument> &&
              std::is_base_of_v<IXmlNodeList, TXmlNodeList> &&
              std::is_base_of_v<IXmlNameTable, TXmlNameTable>);
static_assert(!std::is_polymorphic_v<IXmlNode> && !std::is_polymorphic_v<TXmlElement>);

TEST(Lifetime, ClientsHoldTheObjectsTheTreeHolds) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->ReadFromString("<?pi d?><r>t<![CDATA[c]]><!--m--><e/></r>");
    Ref<IXmlElement> root = doc->DocumentElement();
    Ref<IXmlNodeList> children = root->ChildList();
    // The list a client holds is the one the node keeps, and each item it
    // hands out is the node in the slot, its kind read from the object.
    EXPECT_EQ(ChildListOf(*root), &ListOf(*children));
    EXPECT_EQ(children->BaseObject(), children.get());
    const XmlNodeKind kinds[] = {kTextNode, kCDATASectionNode, kCommentNode, kElementNode};
    ASSERT_EQ(children->ItemCount(), 4);
    for (std::int32_t i = 0; i < children->ItemCount(); ++i) {
        Ref<IXmlNode> item = children->ItemAt(i);
        EXPECT_EQ(item.get(), ListOf(*children).Item(i));
        EXPECT_EQ(item->NodeKind(), kinds[i]);
        EXPECT_EQ(static_cast<std::int32_t>(ClassOf(*item)), static_cast<std::int32_t>(kinds[i]));
        EXPECT_EQ(ParentOf(*item), root.get());
    }
    // Narrowing gives the same object, of the kind's own class.
    Ref<IXmlElement> element = children->ItemAt(3)->ToElement();
    EXPECT_EQ(&AsElement(*element), static_cast<IXmlNode*>(element.get()));
    EXPECT_EQ(AsElement(*element).Name(), element->NameId());
    Ref<IXmlNode> instruction = doc->ChildList()->ItemAt(0);
    EXPECT_EQ(AsInstruction(*instruction).Target(), instruction->NameId());
    EXPECT_EQ(doc->NodeNameTable().get(), &TableOf(*doc));
    EXPECT_EQ(&TableOf(*doc), &HeapOf(*root).Table());
}

TEST(Lifetime, AChildOutlivesItsParentWithoutLinks) {
    Ref<IXmlElement> child;
    {
        Ref<IXmlDocument> doc = NewXmlDocument();
        child = doc->AddElement("root")->AddElement("child");
        EXPECT_EQ(child->Document(), doc);
    }
    EXPECT_EQ(child->Parent(), nullptr);
    EXPECT_EQ(child->Document(), nullptr);
    EXPECT_EQ(child->PathText(), "");
    EXPECT_EQ(child->NameText(), "child");
}

TEST(Lifetime, AChildListKeptAfterItsNodeIsGoneHasNoOwner) {
    Ref<IXmlNodeList> list;
    Ref<IXmlNode> first;
    {
        Ref<IXmlDocument> doc = NewXmlDocument();
        Ref<IXmlElement> root = doc->AddElement("root");
        root->AddElement("a")->AddElement("deeper");
        root->AddTextNode("t");
        list = root->ChildList();
    }
    EXPECT_EQ(ListOf(*list).Owner(), nullptr);
    ASSERT_EQ(list->ItemCount(), 2);
    first = list->ItemAt(0);
    EXPECT_EQ(first->Parent(), nullptr);
    EXPECT_EQ(list->ItemAt(1)->Parent(), nullptr);
    EXPECT_EQ(first->FindByPath("deeper")->Parent(), first);

    // A node still listed there may move into a live tree; releasing the old
    // list then leaves its new parent link alone.
    Ref<IXmlDocument> other = NewXmlDocument(first->NodeNameTable());
    Ref<IXmlElement> host = other->AddElement("host");
    host->AttachChild(first);
    EXPECT_EQ(first->Parent(), host);
    list.reset();
    EXPECT_EQ(first->Parent(), host);
}

TEST(Lifetime, DocumentsSharingATableKeepItAlive) {
    Ref<IXmlNameTable> table = NewXmlNameTable();
    XmlNameId id = table->NameToId("shared");
    Ref<IXmlDocument> copy;
    {
        Ref<IXmlDocument> doc = NewXmlDocument(table);
        table.reset();
        doc->AddElementById(id);
        copy = doc->Duplicate(true)->Document();
    }
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->DocumentElement()->NameId(), id);
    EXPECT_EQ(copy->NodeNameTable()->IdToName(id), "shared");
}

TEST(Lifetime, RefCountsOfClientReferences) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    EXPECT_EQ(RefCountOf(*doc), 1);
    {
        Ref<IXmlNode> asNode = doc;
        Ref<IXmlDocument> again = doc->Document();
        EXPECT_EQ(RefCountOf(*doc), 3);
    }
    EXPECT_EQ(RefCountOf(*doc), 1);
    Ref<IXmlElement> root = doc->AddElement("r");
    EXPECT_EQ(RefCountOf(*root), 2); // the client's and the child list's
    doc->ClearChildren();
    EXPECT_EQ(RefCountOf(*root), 1);

    // A reference handed over by Detach and taken back by Adopt is the same
    // one: no count changes on the way.
    IXmlElement* raw = root.Detach();
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(RefCountOf(*raw), 1);
    Ref<IXmlElement> back = Ref<IXmlElement>::Adopt(raw);
    EXPECT_EQ(RefCountOf(*back), 1);
}

} // namespace
