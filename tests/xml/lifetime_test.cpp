// Who keeps whom alive: parents and owners are links, not references.
#include "tests/xml/xml_test_helpers.h"

#include "support/test_support.h"

namespace {

using namespace ruz;
using ruz::test::Object;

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
}

} // namespace
