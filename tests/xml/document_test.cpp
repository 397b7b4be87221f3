/*
 * Builds documents in memory and checks the document node itself: its defaults, how it finds its
 * root, how it is initialized and copied, and how nodes made by it enter a tree. The name table
 * ties these together. Made nodes take the table of the document that made them, and a node
 * attached under a parent with the same table goes in as the same object. Several checks therefore
 * compare references and not just names or content.
 */
#include "tests/xml/xml_test_helpers.h"

#include "support/test_support.h"

namespace {

using namespace ruz;
using ruz::test::ChildNames;

TEST(Document, ANewDocument) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    EXPECT_EQ(doc->NodeKind(), kDocumentNode);
    EXPECT_EQ(doc->NameText(), "#document");
    EXPECT_EQ(doc->Parent(), nullptr);
    // A document is its own Document(), while its Parent() is null; a detached node has null for
    // both.
    EXPECT_EQ(doc->Document(), doc);
    EXPECT_FALSE(doc->GetKeepWhitespace());
    EXPECT_EQ(doc->DocumentElement(), nullptr);
    EXPECT_FALSE(doc->GetOnElementOpened().IsSet());
    // Goes from name to id and back, so the test does not depend on the number the table gives.
    EXPECT_EQ(doc->NodeNameTable()->IdToName(doc->NodeNameTable()->NameToId("xml")), "xml");
}

TEST(Document, DocumentElementSkipsInstructionsAndComments) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->AddInstruction("xml", "");
    doc->AddCommentNode("c");
    Ref<IXmlElement> root = doc->AddElement("root");
    // A second top-level element is accepted, and the first one remains the document element.
    doc->AddElement("second");
    EXPECT_EQ(doc->DocumentElement(), root);
}

TEST(Document, InitDocumentReplacesTheContent) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->AddElement("old")->AddElement("older");
    doc->AddCommentNode("c");
    // Empty version and encoding select the defaults, "1.0" and "UTF-8", checked below.
    Ref<IXmlElement> cube = doc->InitDocument("", "", "cube");
    EXPECT_EQ(ChildNames(doc), (std::vector<std::string>{"xml", "cube"}));
    EXPECT_EQ(doc->DocumentElement(), cube);
    EXPECT_EQ(cube->ChildList()->ItemCount(), 0);
    Ref<IXmlNode> declaration = doc->ChildList()->ItemAt(0);
    EXPECT_EQ(declaration->NodeKind(), kInstructionNode);
    // The declaration keeps its data as attributes, so its text is empty.
    EXPECT_EQ(declaration->ReadText(), "");
    ASSERT_EQ(declaration->AttributeCount(), 2);
    EXPECT_EQ(declaration->AttributeNameAt(0), "version");
    EXPECT_EQ(declaration->AttributeNameAt(1), "encoding");
    EXPECT_EQ(declaration->ReadStringAttr("version", ""), "1.0");
    EXPECT_EQ(declaration->ReadStringAttr("encoding", ""), "UTF-8");

    doc->InitDocument("1.1", "windows-1251", "r");
    // Fetched again because the second InitDocument replaced the children; the old reference would
    // still show the first declaration.
    declaration = doc->ChildList()->ItemAt(0);
    EXPECT_EQ(declaration->ReadStringAttr("version", ""), "1.1");
    EXPECT_EQ(declaration->ReadStringAttr("encoding", ""), "windows-1251");
    EXPECT_EQ(doc->DocumentElement()->NameText(), "r");
    EXPECT_EQ(doc->ChildList()->ItemCount(), 2);
}

TEST(Document, MadeNodesAreDetachedAndMoveInAsTheyAre) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    Ref<IXmlElement> root = doc->InitDocument("", "", "root");
    Ref<IXmlNode> made[] = {doc->MakeElement("x"),
                            doc->MakeTextNode("t"),
                            doc->MakeCDATASection("c"),
                            doc->MakeCommentNode("m"),
                            doc->MakeInstruction("p", "d"),
                            doc->MakeInstructionById(doc->NodeNameTable()->NameToId("q"), "")};
    for (const Ref<IXmlNode>& node : made) {
        SCOPED_TRACE(node->NameText());
        EXPECT_EQ(node->Parent(), nullptr);
        EXPECT_EQ(node->Document(), nullptr);
        EXPECT_EQ(node->NodeNameTable(), doc->NodeNameTable());
        root->AttachChild(node);
        // Compares references: the attached child is the very node that was made, not a copy.
        EXPECT_EQ(root->ChildList()->ItemAt(root->ChildList()->ItemCount() - 1), node);
        EXPECT_EQ(node->Document(), doc);
    }
    // 256 is 0x100, the kind code of a string value.
    EXPECT_EQ(doc->MakeTextNode("v")->ValueKind(), 256);
    // Still just the declaration and the root: making nodes adds nothing to the document, and the
    // loop attached them under the root.
    EXPECT_EQ(doc->ChildList()->ItemCount(), 2);
}

TEST(Document, FlagsAndEventsAreKept) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->SetKeepWhitespace(true);
    EXPECT_TRUE(doc->GetKeepWhitespace());
    int context = 0;
    // The event is a plain function with a context pointer, so the lambda captures nothing and
    // reaches the counter through `c`. The counter must outlive any call of the event.
    TXmlElementEvent opened{[](void* c, IXmlNodeList&, IXmlNode&) { ++*static_cast<int*>(c); },
                            &context};
    doc->SetOnElementOpened(opened);
    EXPECT_TRUE(doc->GetOnElementOpened().IsSet());
    EXPECT_EQ(doc->GetOnElementOpened().context, &context);
    EXPECT_FALSE(doc->GetOnElementClosed().IsSet());
    Ref<IXmlElement> root = doc->AddElement("r");
    doc->GetOnElementOpened()(*root->ChildList(), *root);
    // The count is 1 from the direct call above, which also shows that AddElement did not raise
    // the event.
    EXPECT_EQ(context, 1);

    // A duplicate takes the library's defaults, not the original's settings.
    Ref<IXmlDocument> copy = doc->Duplicate(true)->Document();
    EXPECT_FALSE(copy->GetKeepWhitespace());
    EXPECT_FALSE(copy->GetOnElementOpened().IsSet());
    // The copy shares the original's name table, although its nodes are new objects.
    EXPECT_EQ(copy->NodeNameTable(), doc->NodeNameTable());
    EXPECT_EQ(copy->DocumentElement()->NameText(), "r");
    EXPECT_NE(copy->DocumentElement(), root);
}

// A node belongs to its name table rather than to the document that made it. With one table for
// both documents, a node made by `one` enters `two` as the same object; between different tables,
// attaching would put a copy there instead.
TEST(Document, NewDocumentOnASharedTable) {
    Ref<IXmlNameTable> table = NewXmlNameTable();
    Ref<IXmlDocument> one = NewXmlDocument(table);
    Ref<IXmlDocument> two = NewXmlDocument(table);
    EXPECT_EQ(one->NodeNameTable(), table);
    Ref<IXmlElement> moved = one->MakeElement("m");
    two->AttachChild(moved);
    EXPECT_EQ(two->ChildList()->ItemAt(0), moved);
}

} // namespace
