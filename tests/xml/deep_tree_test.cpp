// A tree a million levels deep: every operation that walks a tree must do so
// without one stack frame per level.
#include "tests/xml/xml_test_helpers.h"

#include "support/test_support.h"

namespace {

using namespace ruz;
using ruz::test::Object;

constexpr int kDepth = 1000000;

// Follows first children down; the number of levels below `node`.
int LevelsBelow(Ref<IXmlNode> node) {
    int levels = 0;
    for (;;) {
        Ref<IXmlNodeList> children = node->ChildList();
        if (children->ItemCount() == 0)
            return levels;
        node = children->ItemAt(0);
        ++levels;
    }
}

struct DeepTree : ::testing::Test {
    Ref<IXmlDocument> doc = NewXmlDocument();
    Ref<IXmlElement> root = doc->AddElement("root");
    Ref<IXmlNode> leaf;

    DeepTree() {
        Ref<IXmlNode> node = root;
        for (int i = 1; i < kDepth; ++i)
            node = node->AddElement("d");
        node->AddTextNode(" bottom ");
        node->WriteStringAttr("a", "1");
        leaf = node;
    }
};

TEST_F(DeepTree, WalksUpward) {
    EXPECT_EQ(leaf->Document(), doc);
    EXPECT_EQ(NestingDepth(Object(leaf)), kDepth - 1);
    EXPECT_EQ(leaf->ReadText(), "bottom");
    const std::string path = leaf->PathText();
    EXPECT_EQ(path.size(), 4u + 2u * (kDepth - 1));
    EXPECT_EQ(path.substr(0, 7), "root\\d\\");
    Ref<IXmlNode> text = leaf->ChildList()->ItemAt(0);
    EXPECT_EQ(text->PathText().size(), path.size() + 6);
}

TEST_F(DeepTree, DuplicatesAndFrees) {
    Ref<IXmlNode> copy = root->Duplicate(true);
    EXPECT_EQ(LevelsBelow(copy), kDepth);
    copy.reset(); // frees a million levels
    Ref<IXmlNode> docCopy = doc->Duplicate(true);
    EXPECT_EQ(LevelsBelow(docCopy), kDepth + 1);
}

TEST_F(DeepTree, MovesToAnotherNameTable) {
    Ref<IXmlDocument> other = NewXmlDocument();
    Ref<IXmlElement> host = other->AddElement("host");
    host->AttachChild(root); // another parent and another table: a moved copy
    Ref<IXmlNode> copy = host->ChildList()->ItemAt(0);
    EXPECT_EQ(root->Parent(), doc);
    Ref<IXmlNode> node = copy;
    Ref<IXmlNameTable> names = other->NodeNameTable();
    for (int i = 0; i < kDepth - 1; ++i) {
        node = node->ChildList()->ItemAt(0);
        ASSERT_EQ(node->NodeNameTable(), names);
    }
    EXPECT_EQ(node->NameId(), names->NameToId("d"));
    EXPECT_EQ(node->AttributeIdAt(0), names->NameToId("a"));
    EXPECT_EQ(node->ReadText(), "bottom");
}

TEST_F(DeepTree, FreesWhileAClientKeepsPartsOfIt) {
    Ref<IXmlNodeList> kept = root->ChildList();
    root.reset();
    doc.reset(); // the root goes; its child list and the chain below stay
    ASSERT_EQ(kept->ItemCount(), 1);
    EXPECT_EQ(kept->ItemAt(0)->Parent(), nullptr);
    EXPECT_EQ(leaf->Document(), nullptr);
    EXPECT_EQ(leaf->PathText().size(), 2u * (kDepth - 1) - 1);
    kept.reset();
    EXPECT_EQ(leaf->Parent(), nullptr);
    EXPECT_EQ(leaf->ReadText(), "bottom");
}

} // namespace
