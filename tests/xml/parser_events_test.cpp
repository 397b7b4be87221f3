// The element events while a document is read, and documents nested far
// deeper than a call stack could follow.
#include "tests/xml/parser_test_helpers.h"

#include "support/test_support.h"

#include <string>
#include <vector>

namespace {

using namespace ruz;
using ruz::test::LoadXml;
using ruz::test::Picture;

// The two counts are copied as numbers at the moment of the event, because the element goes on
// filling after its opened event. The lists are held by reference instead, so that they can be
// compared with the lists of the finished tree once the load is over.
struct Seen {
    std::string what;             // "opened a", "closed b", ...
    Ref<IXmlNodeList> sender;     // the list the event came from
    Ref<IXmlNodeList> parentList; // the element's parent's child list then
    std::int32_t attributes;      // the element's attributes then
    std::int32_t children;        // the element's children then
};

// The events made below carry a bare pointer to this object, so a recorder must outlive each load
// of the document it is set on. In these tests it is declared before the document for that reason.
struct Recorder {
    std::vector<Seen> seen;

    // One entry is appended per event, for instance "opened b" from the event word and the name. A
    // missing parent is recorded as a null list instead of being followed.
    void Record(const char* event, IXmlNodeList& sender, IXmlNode& element) {
        Ref<IXmlNode> parent = element.Parent();
        seen.push_back({std::string(event) + " " + element.NameText(), Ref<IXmlNodeList>(&sender),
                        parent ? parent->ChildList() : nullptr, element.AttributeCount(),
                        element.ChildList()->ItemCount()});
    }
    // The lambda captures nothing, since it has no room for state of its own: the recorder travels
    // as the pointer next to it and is cast back inside. The cast holds only while that pointer is
    // a Recorder.
    TXmlElementEvent Opened() {
        return {[](void* self, IXmlNodeList& sender, IXmlNode& element) {
                    static_cast<Recorder*>(self)->Record("opened", sender, element);
                },
                this};
    }
    TXmlElementEvent Closed() {
        return {[](void* self, IXmlNodeList& sender, IXmlNode& element) {
                    static_cast<Recorder*>(self)->Record("closed", sender, element);
                },
                this};
    }
};

// The empty element b raises both events just as c does, so three elements give six entries. The
// closing events come in the reverse order of nesting, with a last.
TEST(ParserEvents, OrderSenderAndStateOfTheElement) {
    Recorder recorder;
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->SetOnElementOpened(recorder.Opened());
    doc->SetOnElementClosed(recorder.Closed());
    doc->ReadFromString("<a x='1'><b y='2' z='3'/><c>t</c></a>");

    std::vector<std::string> order;
    for (const Seen& s : recorder.seen)
        order.push_back(s.what);
    EXPECT_EQ(order, (std::vector<std::string>{"opened a", "opened b", "closed b", "opened c",
                                               "closed c", "closed a"}));
    // The check is on identity, not on equal content: the lists asked for after the load must be
    // the very objects the events were sent from. For the root that is the document's own child
    // list.
    Ref<IXmlNodeList> top = doc->ChildList();
    Ref<IXmlNodeList> inA = doc->DocumentElement()->ChildList();
    const Ref<IXmlNodeList> senders[] = {top, inA, inA, inA, inA, top};
    // Opened: attached, attributes read, no content yet; closed: complete.
    const std::int32_t attributes[] = {1, 2, 2, 0, 0, 1};
    // The fifth entry is "closed c", which by then holds its text t, and the sixth is "closed a",
    // which holds b and c. The earlier ones are 0 because nothing has been read into the element
    // yet, or, for "closed b", because it is empty.
    const std::int32_t children[] = {0, 0, 0, 0, 1, 2};
    for (std::size_t i = 0; i < recorder.seen.size(); ++i) {
        SCOPED_TRACE(order[i]);
        EXPECT_EQ(recorder.seen[i].sender, senders[i]);
        EXPECT_EQ(recorder.seen[i].parentList, senders[i]);
        EXPECT_EQ(recorder.seen[i].attributes, attributes[i]);
        EXPECT_EQ(recorder.seen[i].children, children[i]);
    }
}

// The end tag of a does not match the open b, so the load throws after two opened events. Neither
// element gets a closed event, not even while the error unwinds.
TEST(ParserEvents, AFailingLoadStopsTheEvents) {
    Recorder recorder;
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->SetOnElementOpened(recorder.Opened());
    doc->SetOnElementClosed(recorder.Closed());
    EXPECT_THROW(doc->ReadFromString("<a><b></a>"), rt::Exception);
    // An ASSERT ends the test here if the size is wrong, so the index 1 below is not read from a
    // shorter vector.
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_EQ(recorder.seen[1].what, "opened b");
}

// A handler may take the element out of the tree while its content is still
// to come; the parser keeps filling it without touching freed memory.
TEST(ParserEvents, AHandlerMayDetachTheElement) {
    struct Detacher {
        static void Opened(void* kept, IXmlNodeList&, IXmlNode& element) {
            if (element.NameText() == "b") {
                *static_cast<Ref<IXmlNode>*>(kept) = Ref<IXmlNode>(&element);
                // The reference is stored in `kept` before the element leaves the tree, so the
                // element has an owner throughout. The cast to void discards the result of
                // DetachChild on purpose.
                static_cast<void>(element.Parent()->DetachChild(Ref<IXmlNode>(&element)));
            }
        }
    };
    Ref<IXmlNode> kept;
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->SetOnElementOpened({&Detacher::Opened, &kept});
    // After b is detached, c and the text still go into b, its end tag still matches, and d is
    // added to a, whose element is open again. The two pictures below show both halves: a holds
    // only d, and the kept b holds its full content.
    doc->ReadFromString("<a><b><c/>text</b><d/></a>");
    EXPECT_EQ(Picture(doc), "a(d())");
    ASSERT_TRUE(kept);
    EXPECT_EQ(Picture(ruz::test::Object(kept)), R"(b(c(),"text"))");

    // Dropped altogether, without anyone keeping it.
    Ref<IXmlNode> none;
    struct Dropper {
        static void Opened(void*, IXmlNodeList&, IXmlNode& element) {
            if (element.NameText() == "b")
                static_cast<void>(element.Parent()->DetachChild(Ref<IXmlNode>(&element)));
        }
    };
    // Setting the event again replaces the first handler, and the pointer may be null because this
    // handler does not use it. Here the test holds no reference to b, yet the rest of the document
    // must come out the same.
    doc->SetOnElementOpened({&Dropper::Opened, nullptr});
    doc->ReadFromString("<a><b><c/>text</b><d/></a>");
    EXPECT_EQ(Picture(doc), "a(d())");
}

TEST(ParserEvents, AHandlerMayDropTheLastReferenceToTheDocument) {
    struct Holder {
        Ref<IXmlDocument> document;
        int calls = 0;
        static void Opened(void* self, IXmlNodeList&, IXmlNode&) {
            auto* holder = static_cast<Holder*>(self);
            ++holder->calls;
            // The first event, for a, drops the reference the test holds. The later events assign
            // null over null, which changes nothing.
            holder->document = nullptr;
        }
    };
    Holder holder{NewXmlDocument()};
    holder.document->SetOnElementOpened({&Holder::Opened, &holder});
    // A bare pointer adds no reference, so the one in the holder really is the last on the test's
    // side. The load must then stay alive by itself to raise the events for b and c, which gives
    // the 3 calls. The pointer is not used after the load.
    IXmlDocument* document = holder.document.get();
    document->ReadFromString("<a><b>text</b><c/></a>");
    EXPECT_EQ(holder.calls, 3);
}

// Each level takes seven bytes, three for its start tag and four for its end tag. Nested(2, true)
// gives <a><a>x</a></a>, and with false the end tags are left out.
std::string Nested(std::size_t depth, bool closed) {
    std::string text;
    text.reserve(depth * 7);
    for (std::size_t i = 0; i < depth; ++i)
        text += "<a>";
    text += "x";
    if (closed)
        for (std::size_t i = 0; i < depth; ++i)
            text += "</a>";
    return text;
}

TEST(ParserDepth, AMillionLevelsLoadAndFree) {
    constexpr std::size_t kDepth = 1000000;
    Ref<IXmlDocument> doc = LoadXml(Nested(kDepth, true));
    std::size_t depth = 0;
    Ref<IXmlNode> node = doc->DocumentElement();
    // The walk goes down by a loop, as recursion would need a stack frame per level. It stops at
    // the innermost text, which is not an element, so `node` is then the "x" checked below.
    while (node && node->NodeKind() == kElementNode) {
        ++depth;
        EXPECT_EQ(node->ChildList()->ItemCount(), 1);
        node = node->ChildList()->ItemAt(0);
    }
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(node->ReadText(), "x");
    // Both references are released inside the test body, the node first, so that dropping the
    // document frees the whole chain here. A release that called itself once per level would need
    // a million frames.
    node = nullptr;
    doc = nullptr;
}

// The same chain with strict rules switched on, which must not bring in a limit on depth either.
// The count and the innermost text show that no level was lost.
TEST(ParserDepth, AMillionLevelsLoadStrictly) {
    constexpr std::size_t kDepth = 1000000;
    Ref<IXmlDocument> doc = ruz::test::LoadStrictXml(Nested(kDepth, true));
    std::size_t depth = 0;
    Ref<IXmlNode> node = doc->DocumentElement();
    for (; node && node->NodeKind() == kElementNode; node = node->ChildList()->ItemAt(0))
        ++depth;
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(node->ReadText(), "x");
}

// A million start tags of three characters and the "x" make 3000001 columns, and the error at the
// end of the input names the last character read. Afterwards the elements read so far are still in
// the document, so its root can be asked for its name.
TEST(ParserDepth, AMillionUnclosedLevelsFailAtTheEnd) {
    constexpr std::size_t kDepth = 1000000;
    Ref<IXmlDocument> doc = NewXmlDocument();
    EXPECT_THROW_MSG(doc->ReadFromString(Nested(kDepth, false)), rt::Exception,
                     "Character \"/\" expected at [1:3000001]");
    EXPECT_EQ(doc->DocumentElement()->NameText(), "a");
}

} // namespace
