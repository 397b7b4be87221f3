// Children: adding, finding by name, moving and removing.
#include "tests/xml/xml_test_helpers.h"

#include "support/test_support.h"

namespace {

using namespace ruz;
using ruz::test::ChildNames;

// Each test gets a fresh document with an empty root element. The order of the members matters:
// root is made from doc, so doc must be initialized first. Holding doc also keeps the tree's links
// to it valid, since a node does not keep its document alive.
struct ChildrenFixture : ::testing::Test {
    Ref<IXmlDocument> doc = NewXmlDocument();
    Ref<IXmlElement> root = doc->AddElement("root");
};

// Children are matched by name alone, whatever their kind. GetOrAddChild creates an element only
// when no child has the name, while GetChildStrict throws and puts the missing name in the
// message.
TEST_F(ChildrenFixture, GetOrAddChildAddsOnceAndMatchesAnyKind) {
    Ref<IXmlNode> run = root->GetOrAddChild("runParam");
    EXPECT_EQ(run->NodeKind(), kElementNode);
    EXPECT_EQ(run->Parent(), root);
    EXPECT_EQ(root->GetOrAddChild("runParam"), run);
    EXPECT_EQ(root->ChildList()->ItemCount(), 1);

    Ref<IXmlText> text = root->AddTextNode("t");
    EXPECT_EQ(root->GetChildStrict("#text"), text);
    // The text node already answers to "#text", so it is returned and no element of that name is
    // made; the list of names below confirms it.
    EXPECT_EQ(root->GetOrAddChild("#text"), text);
    EXPECT_THROW_MSG(root->GetChildStrict("dataFile"), rt::Exception,
                     "Error: Child node \"dataFile\" not found");
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"runParam", "#text"}));
}

TEST_F(ChildrenFixture, ChildTextByName) {
    root->AddElement("a")->AddTextNode(" one ");
    // The surrounding blanks of " one " are gone from the text read back.
    EXPECT_EQ(root->ReadChildText("a", "d"), "one");
    // The second argument is returned when the child is missing, and reading does not create it:
    // "b" appears only after the write below.
    EXPECT_EQ(root->ReadChildText("b", "d"), "d");
    // Writing replaces the text of an existing child and adds the child when there is none, so "a"
    // stays single and "b" follows it.
    root->WriteChildText("a", "two");
    root->WriteChildText("b", "three");
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(root->ReadChildTextById(doc->NodeNameTable()->NameToId("a"), ""), "two");
    EXPECT_EQ(root->ReadChildText("b", ""), "three");
}

TEST_F(ChildrenFixture, AttachBeforeSubstituteSwapAndDetach) {
    Ref<IXmlElement> a = root->AddElement("a");
    Ref<IXmlElement> c = root->AddElement("c");
    root->AttachChildBefore(doc->MakeElement("b"), c);
    // When the reference node is not a child of root, or is null, the new node goes to the end. So
    // "b" lands before "c", while "z" and then "y" are appended.
    root->AttachChildBefore(doc->MakeElement("z"), doc->MakeElement("stranger"));
    root->AttachChildBefore(doc->MakeElement("y"), nullptr);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"a", "b", "c", "z", "y"}));

    Ref<IXmlElement> s = doc->MakeElement("s");
    // The new node takes the slot of the old one, here index 2, and the old one loses its parent
    // link.
    root->SubstituteChild(s, c);
    EXPECT_EQ(c->Parent(), nullptr);
    EXPECT_EQ(s->Parent(), root);
    // By now c is no longer a child, so there is no slot to fill and "n" is not added.
    root->SubstituteChild(doc->MakeElement("n"), c);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"a", "b", "s", "z", "y"}));

    root->SwapChildren(a, s);
    // One of the two is not a child of root, so nothing moves; the order comes from the first swap
    // alone.
    root->SwapChildren(a, c);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"s", "b", "a", "z", "y"}));
    // The result is the index the child had before removal, or -1 if the node is not a child,
    // which also holds for an element without children.
    EXPECT_EQ(root->DetachChild(a), 2);
    EXPECT_EQ(root->DetachChild(c), -1);
    EXPECT_EQ(doc->MakeElement("e")->DetachChild(a), -1);

    // An empty reference is nothing to attach.
    root->AttachChild(nullptr);
    root->AttachChildBefore(nullptr, s);
    // A null replacement does not act as a removal: s keeps its place at the front.
    root->SubstituteChild(nullptr, s);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"s", "b", "z", "y"}));
}

TEST_F(ChildrenFixture, AddOperationsUseTheNodesTable) {
    Ref<IXmlProcessingInstruction> pi = root->AddInstruction("style", "x");
    Ref<IXmlCDATASection> cdata = root->AddCDATASection("c");
    Ref<IXmlComment> comment = root->AddCommentNode("m");
    // An id belongs to the table that made it, so it is taken from the document's own table, the
    // one root uses.
    Ref<IXmlElement> byId = root->AddElementById(doc->NodeNameTable()->NameToId("e"));
    const XmlNodeKind kinds[] = {kInstructionNode, kCDATASectionNode, kCommentNode, kElementNode};
    Ref<IXmlNodeList> list = root->ChildList();
    for (std::int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list->ItemAt(i)->NodeKind(), kinds[i]);
        EXPECT_EQ(list->ItemAt(i)->NodeNameTable(), doc->NodeNameTable());
    }
    // An instruction is named by its target and an element by its tag, while the CDATA section and
    // the comment carry fixed names.
    EXPECT_EQ(ChildNames(root),
              (std::vector<std::string>{"style", "#cdata-section", "#comment", "e"}));
}

TEST_F(ChildrenFixture, NarrowingGivesTheSameNodeOrNone) {
    // The position in this array is the expected kind: the checks below compare i with 0 to 4 in
    // the same order, so a reordering must change both.
    Ref<IXmlNode> nodes[] = {root->AddElement("e"), root->AddTextNode("t"),
                             root->AddCDATASection("c"), root->AddCommentNode("m"),
                             root->AddInstruction("p", "")};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Ref<IXmlNode>& node = nodes[i];
        EXPECT_EQ(node->ToElement() != nullptr, i == 0);
        EXPECT_EQ(node->ToText() != nullptr, i == 1);
        // Kinds do not overlap: a CDATA section does not narrow to a text node, nor a text node to
        // a CDATA section.
        EXPECT_EQ(node->ToCDATASection() != nullptr, i == 2);
        EXPECT_EQ(node->ToComment() != nullptr, i == 3);
        EXPECT_EQ(node->ToInstruction() != nullptr, i == 4);
    }
    EXPECT_EQ(nodes[0]->ToElement(), nodes[0]);
    EXPECT_EQ(doc->ToElement(), nullptr);
}

TEST_F(ChildrenFixture, DuplicatePerClass) {
    root->WriteStringAttr("a", "1");
    root->WriteStringAttr("b", "2");
    root->AddElement("child")->AddTextNode("x");
    // A shallow copy takes the attributes, in order, but no children, and it starts without a
    // parent.
    Ref<IXmlNode> shallow = root->Duplicate(false);
    EXPECT_EQ(shallow->Parent(), nullptr);
    EXPECT_EQ(shallow->ChildList()->ItemCount(), 0);
    EXPECT_EQ(shallow->AttributeNameAt(1), "b");
    Ref<IXmlNode> deep = root->Duplicate(true);
    EXPECT_EQ(deep->ReadChildText("child", ""), "x");
    // The deep copy has its own child nodes, so changing one tree leaves the other alone.
    EXPECT_NE(deep->FindByPath("child"), root->FindByPath("child"));

    Ref<IXmlElement> typed = doc->MakeElement("typed");
    typed->WriteNodeValue(rt::Variant(5));
    // The value is copied with its type: an integer stays an integer instead of turning into text.
    EXPECT_EQ(typed->Duplicate(true)->ValueKind(), 3);

    Ref<IXmlElement> decl = doc->InitDocument("", "", "r");
    // The declaration that InitDocument puts first is an ordinary child named "xml", and its copy
    // reports no attributes.
    Ref<IXmlNode> declaration = doc->ChildList()->ItemAt(0);
    Ref<IXmlNode> copy = declaration->Duplicate(true);
    EXPECT_EQ(copy->NameText(), "xml");
    EXPECT_EQ(copy->AttributeCount(), 0);
    // The text of an instruction or a comment is its own value, not a child, so even a shallow
    // copy carries it.
    EXPECT_EQ(doc->AddInstruction("pi", "data")->Duplicate(false)->ReadText(), "data");
    EXPECT_EQ(doc->AddCommentNode("c")->Duplicate(false)->ReadText(), "c");
}

} // namespace
