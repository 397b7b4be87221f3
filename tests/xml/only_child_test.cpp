// An element that a load or a copy gives a single child holds it without a
// list object until a second child comes or a client asks for the list.
// Every operation must see the same children either way: each case below
// runs on such an element and on the same element once its list exists, and
// both must tell the same story.
#include "tests/xml/xml_test_helpers.h"

#include "support/test_support.h"

#include <functional>
#include <string>

namespace {

using namespace ruz;
using ruz::test::Object;

// What a case did: its results and the document afterwards, as one text.
using Operation = std::function<std::string(IXmlDocument& doc, IXmlElement& root, IXmlNode& only)>;

struct OnlyChildCase {
    const char* name;
    const char* markup; // the root's only child is its first child
    Operation run;
};

std::string Parented(const IXmlNode& node) {
    return node.Parent() ? "parented" : "parentless";
}

std::string RunCase(const OnlyChildCase& c, bool listMade) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->ReadFromString(c.markup);
    Ref<IXmlElement> root = doc->DocumentElement();
    IXmlNode& element = Object(root);
    EXPECT_NE(SoleChildOf(element), nullptr) << "the load holds the child without a list";
    Ref<IXmlNode> only = NodeRef(ChildrenOf(element).Item(0));
    if (listMade) {
        EXPECT_EQ(root->ChildList()->ItemCount(), 1);
    }
    std::string told = c.run(*doc, *root, *only);
    told += " | " + doc->MarkupText() + " | child " + Parented(*only) + " | " +
            std::to_string(ChildCount(element)) + " children";
    return told;
}

TEST(OnlyChild, EveryOperationSeesTheSameChildrenWithOrWithoutTheList) {
    const OnlyChildCase cases[] = {
        {"detach it", "<r><c/></r>",
         [](IXmlDocument&, IXmlElement& root, IXmlNode& only) {
             return std::to_string(root.DetachChild(NodeRef(&only)));
         }},
        {"detach a stranger", "<r><c/></r>",
         [](IXmlDocument& doc, IXmlElement& root, IXmlNode&) {
             return std::to_string(root.DetachChild(doc.MakeElement("s")));
         }},
        {"substitute it", "<r><c/></r>",
         [](IXmlDocument& doc, IXmlElement& root, IXmlNode& only) {
             Ref<IXmlElement> s = doc.MakeElement("s");
             root.SubstituteChild(s, NodeRef(&only));
             return Parented(*s);
         }},
        {"substitute a stranger", "<r><c/></r>",
         [](IXmlDocument& doc, IXmlElement& root, IXmlNode&) {
             root.SubstituteChild(doc.MakeElement("s"), doc.MakeElement("t"));
             return std::string();
         }},
        {"swap it with itself and a stranger", "<r><c/></r>",
         [](IXmlDocument& doc, IXmlElement& root, IXmlNode& only) {
             root.SwapChildren(NodeRef(&only), NodeRef(&only));
             root.SwapChildren(NodeRef(&only), doc.MakeElement("s"));
             return std::string();
         }},
        {"append and insert before it", "<r><c/></r>",
         [](IXmlDocument& doc, IXmlElement& root, IXmlNode& only) {
             root.AttachChild(doc.MakeElement("z"));
             root.AttachChildBefore(doc.MakeElement("a"), NodeRef(&only));
             return std::string();
         }},
        {"attach it again", "<r><c/></r>",
         [](IXmlDocument&, IXmlElement& root, IXmlNode& only) {
             root.AttachChild(NodeRef(&only));
             return std::string();
         }},
        {"clear", "<r><c/></r>",
         [](IXmlDocument&, IXmlElement& root, IXmlNode&) {
             root.ClearChildren();
             return std::string();
         }},
        {"write text over it", "<r><c/></r>",
         [](IXmlDocument&, IXmlElement& root, IXmlNode&) {
             root.WriteText("x");
             return rt::VariantToText(root.ReadNodeValue());
         }},
        {"CDATA text over a text", "<r>t</r>",
         [](IXmlDocument&, IXmlElement& root, IXmlNode&) {
             root.WriteCDATAText("x]]>y");
             return root.ReadText();
         }},
        {"CDATA text beside an element", "<r><c/></r>",
         [](IXmlDocument&, IXmlElement& root, IXmlNode&) {
             root.WriteCDATAText("x");
             return root.ReadText();
         }},
        {"binary text over a text", "<r>t</r>",
         [](IXmlDocument&, IXmlElement& root, IXmlNode&) {
             const char bytes[] = {1, 2, 3};
             root.WriteBinaryText(bytes, 3, 0);
             return std::to_string(root.ReadBinaryText().size());
         }},
        {"read it", "<r> t </r>",
         [](IXmlDocument&, IXmlElement& root, IXmlNode&) {
             return root.ReadText() + "/" + std::to_string(root.ValueKind()) + "/" +
                    rt::VariantToText(root.ReadNodeValue()) + "/" +
                    root.ReadChildText("#text", "none");
         }},
        {"find it", "<r><c k='1'/></r>",
         [](IXmlDocument& doc, IXmlElement& root, IXmlNode&) {
             return doc.FindByPath("r\\c")->NameText() + "/" +
                    std::to_string(root.FindAllByPath("c")->ItemCount()) + "/" +
                    root.FindElementByAttr("c", "k", rt::Variant::String("1"))->NameText() + "/" +
                    root.GetChildStrict("c")->PathText();
         }},
        {"copy it", "<r><c><d>t</d></c></r>",
         [](IXmlDocument&, IXmlElement& root, IXmlNode&) {
             return root.Duplicate(true)->MarkupText();
         }},
        {"through the binary form", "<r><c>t</c></r>",
         [](IXmlDocument& doc, IXmlElement&, IXmlNode&) {
             Ref<IXmlDocument> back = NewXmlDocument();
             back->ReadBinaryFromString(doc.BinaryImage());
             return back->MarkupText();
         }},
    };
    for (const OnlyChildCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunCase(c, false), RunCase(c, true));
    }
}

// The list is made when a client asks for it, and stays the node's; the
// child moves into it as the list's first item.
TEST(OnlyChild, TheListAskedForHoldsTheChildAndStays) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->ReadFromString("<r><c/></r>");
    Ref<IXmlElement> root = doc->DocumentElement();
    Ref<IXmlNodeList> list = root->ChildList();
    EXPECT_EQ(SoleChildOf(Object(root)), nullptr);
    ASSERT_EQ(list->ItemCount(), 1);
    EXPECT_EQ(list->ItemAt(0)->Parent(), root);
    EXPECT_EQ(root->ChildList(), list);
    EXPECT_EQ(root->DetachChild(list->ItemAt(0)), 0);
    EXPECT_EQ(root->ChildList(), list);
    EXPECT_EQ(list->ItemCount(), 0);
}

// A kept only child outlives the tree it was loaded in, and loses its
// parent when that goes; a kept parent keeps its only child.
TEST(OnlyChild, AKeptChildOrParentOutlivesTheDocument) {
    Ref<IXmlNode> child;
    Ref<IXmlElement> parent;
    {
        Ref<IXmlDocument> doc = NewXmlDocument();
        doc->ReadFromString("<r><p><c>t</c></p></r>");
        parent = doc->DocumentElement()->FindByPath("p")->ToElement();
        child = NodeRef(SoleChildOf(Object(parent)));
        ASSERT_NE(child, nullptr);
    }
    EXPECT_EQ(child->Parent(), parent);
    EXPECT_EQ(parent->Parent(), nullptr);
    parent = nullptr;
    EXPECT_EQ(child->Parent(), nullptr);
    EXPECT_EQ(child->NameText(), "c");
    EXPECT_EQ(child->ReadText(), "t");
}

} // namespace
