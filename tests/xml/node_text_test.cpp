// ReadText, WriteText and the node values, per class.
#include "tests/xml/xml_test_helpers.h"

#include "support/test_support.h"

namespace {

using namespace ruz;
using ruz::test::DefaultKeepWhitespaceScope;

struct TextFixture : ::testing::Test {
    Ref<IXmlDocument> doc = NewXmlDocument();
    Ref<IXmlElement> root = doc->AddElement("root");
};

// Only direct text and CDATA children count: the "x" inside "e" is left out, as are the comment
// and the instruction.
TEST_F(TextFixture, ElementJoinsItsTextAndCDATAChildren) {
    root->AddTextNode("a");
    root->AddCommentNode("c");
    root->AddElement("e")->AddTextNode("x");
    root->AddTextNode("   ");
    root->AddCDATASection(" d ");
    root->AddInstruction("pi", "p");
    // The blank text adds nothing. The CDATA keeps its leading space, which separates the words,
    // but the space at the end of the result goes.
    EXPECT_EQ(root->ReadText(), "a d");
    EXPECT_EQ(doc->ReadText(), "");
    doc->AddTextNode(" top ");
    EXPECT_EQ(doc->ReadText(), "top");
}

TEST_F(TextFixture, TrimmingFollowsTheDocumentThenTheDefault) {
    Ref<IXmlText> text = root->AddTextNode("  padded\t\r\n");
    Ref<IXmlComment> comment = root->AddCommentNode(" c ");
    Ref<IXmlProcessingInstruction> pi = root->AddInstruction("pi", "  data ");
    EXPECT_EQ(root->ReadText(), "padded");
    EXPECT_EQ(text->ReadText(), "padded");
    EXPECT_EQ(comment->ReadText(), "c");
    EXPECT_EQ(pi->ReadText(), "  data ");
    // Trimming happens on reading, not on storing: nodes added earlier show their blanks again as
    // soon as the setting changes. The instruction wasn't trimmed even before.
    doc->SetKeepWhitespace(true);
    EXPECT_EQ(root->ReadText(), "  padded\t\r\n");
    EXPECT_EQ(comment->ReadText(), " c ");

    // Outside any document the library default decides.
    Ref<IXmlElement> loose = doc->MakeElement("loose");
    loose->AddTextNode(" x ");
    // Made by `doc` but attached nowhere, so the document's setting, true by now, doesn't apply.
    EXPECT_EQ(loose->ReadText(), "x");
    DefaultKeepWhitespaceScope keep(true);
    EXPECT_EQ(loose->ReadText(), " x ");
    // A new document starts out with the default in force when it is made.
    EXPECT_TRUE(NewXmlDocument()->GetKeepWhitespace());
}

TEST_F(TextFixture, WriteTextPerClass) {
    root->AddElement("a");
    root->AddTextNode("b");
    root->WriteText("v");
    // An element drops its children and holds the text itself, without a text node. The document
    // below does get one text node as its only child.
    EXPECT_EQ(root->ChildList()->ItemCount(), 0);
    EXPECT_EQ(root->ReadText(), "v");
    EXPECT_EQ(root->ValueKind(), 256);

    Ref<IXmlCDATASection> cdata = root->AddCDATASection("x");
    cdata->WriteText("y");
    EXPECT_EQ(cdata->ReadText(), "y");
    Ref<IXmlProcessingInstruction> pi = root->AddInstruction("pi", "d");
    pi->WriteText("e");
    EXPECT_EQ(pi->ReadText(), "e");

    doc->WriteText("only");
    EXPECT_EQ(doc->ChildList()->ItemCount(), 1);
    EXPECT_EQ(doc->ChildList()->ItemAt(0)->NodeKind(), kTextNode);
    EXPECT_EQ(doc->ReadText(), "only");
    // Replacing the document's content detaches the old root, which lives on through the fixture's
    // reference.
    EXPECT_EQ(root->Parent(), nullptr);
}

TEST_F(TextFixture, AnElementKeepsATypedValueUntilItGetsChildren) {
    root->WriteNodeValue(rt::Variant(7));
    EXPECT_EQ(root->ValueKind(), 3);
    EXPECT_EQ(root->ReadText(), "7");
    EXPECT_EQ(root->ReadNodeValue().KindCode(), 3);
    // A first child displaces the typed value: the 7 is gone, so the text is "x" and not "7x".
    root->AttachChild(doc->MakeTextNode("x"));
    EXPECT_EQ(root->ValueKind(), 256);
    EXPECT_EQ(root->ReadText(), "x");
    EXPECT_EQ(root->ReadNodeValue().StringView(), "x");
    // Writing an empty variant removes the children too. The value then reads as empty although
    // ValueKind still reports 256.
    root->WriteNodeValue(rt::Variant());
    EXPECT_EQ(root->ChildList()->ItemCount(), 0);
    EXPECT_EQ(root->ValueKind(), 256);
    EXPECT_EQ(root->ReadText(), "");
    EXPECT_TRUE(root->ReadNodeValue().IsEmpty());
}

TEST_F(TextFixture, ValuesOfTheOtherKinds) {
    Ref<IXmlText> text = root->AddTextNode("t");
    // A text node keeps the kind it is given, whereas the comment below turns its value into a
    // string.
    text->WriteNodeValue(rt::Variant(2.5));
    EXPECT_EQ(text->ValueKind(), 5);
    EXPECT_EQ(text->ReadNodeValue().Float64Value(), 2.5);

    Ref<IXmlComment> comment = root->AddCommentNode("c");
    comment->WriteNodeValue(rt::Variant(12));
    EXPECT_EQ(comment->ReadText(), "12");
    EXPECT_EQ(comment->ValueKind(), 256);
    EXPECT_EQ(comment->ReadNodeValue().StringView(), "12");
    // Null can't be turned into a string. The conversion has to fail before the stored text is
    // touched, so "12" remains.
    EXPECT_THROW(comment->WriteNodeValue(rt::Variant::Null()), rt::EVariantCastError);
    EXPECT_EQ(comment->ReadText(), "12");
    EXPECT_EQ(doc->ValueKind(), 256);
}

} // namespace
