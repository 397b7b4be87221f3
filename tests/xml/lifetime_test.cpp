// Who keeps whom alive: parents and owners are links, not references.
#include "tests/xml/xml_test_helpers.h"

#include "support/test_support.h"

#include <type_traits>

namespace {

using namespace ruz;
using ruz::test::Object;

// A client holds objects only through Ref: it can neither destroy, copy nor
// release an interface object by hand.
static_assert(!std::is_destructible_v<IXmlNode>);
static_assert(!std::is_destructible_v<IXmlDocument>);
static_assert(!std::is_copy_constructible_v<IXmlElement>);
static_assert(!std::is_copy_assignable_v<IXmlNodeList>);
template <class T>
concept CanReleaseByHand = requires(T* object) {
    object->InterfaceRelease();
};
static_assert(!CanReleaseByHand<IXmlNode>);
static_assert(std::is_convertible_v<Ref<IXmlElement>, Ref<IXmlNode>>);
static_assert(!std::is_convertible_v<Ref<IXmlNode>, Ref<IXmlElement>>);
static_assert(!std::is_convertible_v<IXmlNode*, Ref<IXmlNode>>); // taking a reference is explicit

// The interface a client holds and the object behind it share one address.
TEST(Lifetime, EveryInterfaceStartsAtItsObject) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->ReadFromString("<?pi d?><r>t<![CDATA[c]]><!--m--></r>");
    const auto same = [](IXmlBase* client, const TXmlBase& object) {
        return static_cast<const void*>(client) == static_cast<const void*>(&object);
    };
    Ref<IXmlNodeList> children = doc->DocumentElement()->ChildList();
    EXPECT_TRUE(same(doc.get(), Object(doc)));
    EXPECT_TRUE(same(doc->DocumentElement().get(), Object(doc->DocumentElement())));
    EXPECT_TRUE(same(children.get(), static_cast<const TXmlBase&>(
                                         Object(doc->DocumentElement()).ObtainChildList())));
    for (std::int32_t i = 0; i < children->ItemCount(); ++i)
        EXPECT_TRUE(same(children->ItemAt(i).get(), Object(children->ItemAt(i))));
    Ref<IXmlNode> instruction = doc->ChildList()->ItemAt(0);
    EXPECT_TRUE(same(instruction.get(), Object(instruction)));
    Ref<IXmlNameTable> table = doc->NodeNameTable();
    EXPECT_TRUE(same(table.get(), Object(doc).NameTable()));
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
    TXmlNodeList& object = static_cast<TXmlNodeList&>(*list->BaseObject());
    EXPECT_EQ(object.Owner(), nullptr);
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
    const TXmlBase& object = *doc->BaseObject();
    EXPECT_EQ(object.RefCount(), 1);
    {
        Ref<IXmlNode> asNode = doc;
        Ref<IXmlDocument> again = doc->Document();
        EXPECT_EQ(object.RefCount(), 3);
    }
    EXPECT_EQ(object.RefCount(), 1);
    Ref<IXmlElement> root = doc->AddElement("r");
    EXPECT_EQ(Object(root).RefCount(), 2); // the client's and the child list's
    doc->ClearChildren();
    EXPECT_EQ(Object(root).RefCount(), 1);

    // A reference handed over by Detach and taken back by Adopt is the same
    // one: no count changes on the way.
    IXmlElement* raw = root.Detach();
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(raw->BaseObject()->RefCount(), 1);
    Ref<IXmlElement> back = Ref<IXmlElement>::Adopt(raw);
    EXPECT_EQ(Object(back).RefCount(), 1);
}

} // namespace
