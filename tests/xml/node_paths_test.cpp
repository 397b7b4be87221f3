// Paths, searches and values by name.
#include "tests/xml/xml_test_helpers.h"

#include "support/test_support.h"

namespace {

using namespace ruz;

// Thrown by searches and by reading and writing values alike when a path step isn't a simple name.
constexpr const char* kNotSupported = "This feature is not supported by VidozaDUR";

// <cfg><runParam><dataMode>loadDemo</dataMode><dataFile>x</dataFile></runParam>
//      <a><b>1</b></a><a><b>2</b><b>3</b></a></cfg>
struct PathFixture : ::testing::Test {
    // Members are initialised in the order they are declared, and each one is built from those
    // above it, so `doc` and `cfg` have to stay first.
    Ref<IXmlDocument> doc = NewXmlDocument();
    Ref<IXmlElement> cfg = doc->AddElement("cfg");
    Ref<IXmlElement> run = cfg->AddElement("runParam");
    Ref<IXmlElement> a1 = cfg->AddElement("a");
    Ref<IXmlElement> a2 = cfg->AddElement("a");

    PathFixture() {
        run->AddElement("dataMode")->AddTextNode("loadDemo");
        run->AddElement("dataFile")->AddTextNode("x");
        a1->AddElement("b")->AddTextNode("1");
        a2->AddElement("b")->AddTextNode("2");
        a2->AddElement("b")->AddTextNode("3");
    }
};

// There is no backtracking: each step settles on the first element child with that name, and the
// next step looks only below it. A step without a match gives null, not an error.
TEST_F(PathFixture, FindByPathTakesTheFirstMatchAtEachStep) {
    EXPECT_EQ(cfg->FindByPath("runParam"), run);
    EXPECT_EQ(cfg->FindByPath("runParam\\dataFile")->ReadText(), "x");
    EXPECT_EQ(cfg->FindByPath("a\\b")->ReadText(), "1");
    EXPECT_EQ(cfg->FindByPath("missing"), nullptr);
    EXPECT_EQ(cfg->FindByPath("missing\\b"), nullptr);
    // Only elements match: an instruction of that name does not.
    run->AddInstruction("pi", "");
    EXPECT_EQ(run->FindByPath("pi"), nullptr);
    // From the document the path starts with the root element's own name; from an element it
    // starts with a child's.
    EXPECT_EQ(doc->FindByPath("cfg\\a"), a1);
}

// Steps before the last pick one element, as in FindByPath; only the last step collects every
// match.
TEST_F(PathFixture, FindAllByPath) {
    Ref<IXmlNodeList> b = cfg->FindAllByPath("a\\b");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->ItemCount(), 1); // under the first a only
    Ref<IXmlNodeList> a = cfg->FindAllByPath("a");
    ASSERT_EQ(a->ItemCount(), 2);
    EXPECT_EQ(a->ItemAt(1), a2);
    // A last step without matches gives an empty list, but an earlier step that isn't found gives
    // null, so callers have to test the pointer before counting.
    EXPECT_EQ(cfg->FindAllByPath("x")->ItemCount(), 0);
    EXPECT_EQ(cfg->FindAllByPath("x\\a"), nullptr);
}

TEST_F(PathFixture, StepsThatAreNoSimpleNamesFail) {
    // Separators at the start, at the end or doubled produce an empty step, which is refused just
    // like other XPath syntax, blanks and a leading digit. In "runParam\1" the first step exists,
    // so the bad second one is reached.
    const char* bad[] = {"",   "\\a", "a\\", "runParam\\\\dataFile", "a/b", "*", "..",
                         "@x", "1a",  "a b", "runParam\\1"};
    for (const char* path : bad) {
        SCOPED_TRACE(path);
        EXPECT_THROW_MSG(cfg->FindByPath(path), rt::Exception, kNotSupported);
        EXPECT_THROW_MSG(cfg->FindAllByPath(path), rt::Exception, kNotSupported);
    }
    // A bad step behind a missing one is never reached.
    EXPECT_EQ(cfg->FindByPath("missing\\1a"), nullptr);
    // An accepted name that merely isn't there: an underscore may start it, and dot, hyphen and
    // colon may follow.
    EXPECT_EQ(cfg->FindByPath("_x.y-z:w"), nullptr);
    EXPECT_EQ(cfg->FindByPath("\xC9t\xE9"), nullptr); // letters of the process code page
}

TEST_F(PathFixture, PathText) {
    Ref<IXmlNode> file = cfg->FindByPath("runParam\\dataFile");
    EXPECT_EQ(file->PathText(), "cfg\\runParam\\dataFile");
    EXPECT_EQ(file->ChildList()->ItemAt(0)->PathText(), "cfg\\runParam\\dataFile\\#text");
    EXPECT_EQ(cfg->PathText(), "cfg");
    // The document adds no step of its own, so paths begin at the top element.
    EXPECT_EQ(doc->PathText(), "");
    Ref<IXmlElement> loose = doc->MakeElement("loose");
    // A parentless element gives an empty path for itself, yet its name does appear in the path of
    // its child.
    EXPECT_EQ(loose->PathText(), "");
    EXPECT_EQ(loose->AddElement("in")->PathText(), "loose\\in");
}

// An element with no content and an element that doesn't exist differ: the first gives kind 0, the
// second an empty string of kind 256. A missing attribute also gives the empty string.
TEST_F(PathFixture, GetValueOfGivesTheKindsItFinds) {
    rt::Variant mode = run->GetValueOf("dataMode");
    EXPECT_EQ(mode.KindCode(), 256);
    EXPECT_EQ(mode.StringView(), "loadDemo");
    run->AddElement("empty");
    EXPECT_EQ(run->GetValueOf("empty").KindCode(), 0);
    rt::Variant missing = run->GetValueOf("missing");
    EXPECT_EQ(missing.KindCode(), 256);
    EXPECT_EQ(missing.StringView(), "");
    EXPECT_EQ(cfg->GetValueOf("runParam\\dataFile").StringView(), "x");

    run->WriteIntAttr("id", 4);
    // "@" selects an attribute of the node, and the integer written above comes back with its kind
    // kept, not as text.
    EXPECT_EQ(run->GetValueOf("@id").KindCode(), 3);
    rt::Variant noAttr = run->GetValueOf("@other");
    EXPECT_EQ(noAttr.KindCode(), 256);
    EXPECT_EQ(noAttr.StringView(), "");

    Ref<IXmlNode> file = cfg->FindByPath("runParam\\dataFile");
    // An empty path means the node itself here, although FindByPath refuses it.
    EXPECT_EQ(file->GetValueOf("").StringView(), "x");
    EXPECT_THROW_MSG(run->GetValueOf("a/b"), rt::Exception, kNotSupported);
}

TEST_F(PathFixture, SetValueOfAddsWhatIsMissing) {
    run->SetValueOf("mode", rt::Variant(3));
    EXPECT_EQ(run->FindByPath("mode")->ValueKind(), 3);
    // The element now exists, so its value is overwritten and no second "mode" is added.
    run->SetValueOf("mode", rt::Variant("again"));
    EXPECT_EQ(run->FindAllByPath("mode")->ItemCount(), 1);
    EXPECT_EQ(run->GetValueOf("mode").StringView(), "again");

    run->SetValueOf("@flag", rt::Variant(true));
    EXPECT_EQ(run->AttributeKind("flag"), 11);
    run->FindByPath("dataFile")->SetValueOf("", rt::Variant("y"));
    EXPECT_EQ(run->ReadChildText("dataFile", ""), "y");

    // Missing steps of a path are created, so the same path reads it back.
    cfg->SetValueOf("new\\deeper\\leaf", rt::Variant(1));
    EXPECT_EQ(cfg->FindByPath("new\\deeper\\leaf")->ValueKind(), 3);
    // Creation follows the first-match rule too: "a" exists, so the new "c" goes under the first
    // of the two.
    cfg->SetValueOf("a\\c", rt::Variant("c"));
    EXPECT_EQ(a1->ReadChildText("c", ""), "c");

    // The whole path has to be checked before anything is created; otherwise the valid step
    // "fresh" would be left behind as an empty element when "1bad" fails.
    const std::size_t before = cfg->ChildList()->ItemCount();
    EXPECT_THROW_MSG(cfg->SetValueOf("fresh\\1bad", rt::Variant(1)), rt::Exception, kNotSupported);
    EXPECT_EQ(cfg->ChildList()->ItemCount(), static_cast<std::int32_t>(before));
}

TEST_F(PathFixture, FindElementByAttr) {
    Ref<IXmlElement> items = cfg->AddElement("items");
    items->AddElement("item")->WriteStringAttr("id", "1");
    Ref<IXmlElement> second = items->AddElement("item");
    second->WriteIntAttr("id", 2);
    Ref<IXmlElement> third = items->AddElement("item");
    third->WriteStringAttr("id", "two");
    items->AddElement("other")->WriteStringAttr("id", "two");

    // The value was stored as an integer and is sought as one; the next search does the same with
    // a string.
    EXPECT_EQ(items->FindElementByAttr("item", "id", rt::Variant(2)), second);
    EXPECT_EQ(items->FindElementByAttr("item", "id", rt::Variant("two")), third);
    EXPECT_EQ(items->FindElementByAttr("item", "id", rt::Variant("none")), nullptr);
    // An empty variant matches no element, not even one lacking the attribute.
    EXPECT_EQ(items->FindElementByAttr("item", "id", rt::Variant()), nullptr);
    EXPECT_EQ(items->FindElementByAttr("item", "missing", rt::Variant("1")), nullptr);
    // An element without children gives null as well, so a search needs no check beforehand.
    EXPECT_EQ(doc->MakeElement("e")->FindElementByAttr("item", "id", rt::Variant(1)), nullptr);
}

} // namespace
