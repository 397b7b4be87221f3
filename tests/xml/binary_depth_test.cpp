// Deep trees in the binary form: depth costs heap, never call stack.
#include "tests/xml/binary_test_helpers.h"

#include "support/test_support.h"
#include "xml/binary/load.h"

namespace {

using namespace ruz;

TEST(BinaryDepth, AMillionLevelsAreWrittenAndRead) {
    constexpr int kDepth = 1000000;
    Ref<IXmlDocument> doc = NewXmlDocument();
    {
        Ref<IXmlNode> node = doc;
        for (int i = 0; i < kDepth; ++i)
            node = node->AddElement(i % 2 ? "odd" : "even");
        node->WriteStringAttr("at", "the bottom");
        node->AddTextNode("leaf");
    }
    const std::string image = doc->BinaryImage();

    Ref<IXmlDocument> back = NewXmlDocument();
    back->ReadBinaryFromString(image);
    int depth = 0;
    const IXmlNode* node = &ruz::test::Object(back);
    while (ChildCount(*node) == 1 && IsElement(*ChildrenOf(*node).Item(0))) {
        node = ChildrenOf(*node).Item(0);
        ASSERT_EQ(NameView(node->NameId()), depth % 2 ? "odd" : "even");
        ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(AttributesOf(*node).Count(), 1);
    EXPECT_EQ(node->ReadText(), "leaf");

    // The stream forms walk the same way.
    rt::TMemoryStream stream;
    back->WriteBinaryToStream(stream, 0);
    EXPECT_TRUE(stream.DataString() == image);
    stream.Seek(static_cast<std::int64_t>(kBinarySignature.size()), rt::SeekOrigin::Begin);
    LoadBinaryFromStream(AsDocument(ruz::test::Object(back)), stream);
    EXPECT_TRUE(back->BinaryImage() == image);
}

} // namespace
