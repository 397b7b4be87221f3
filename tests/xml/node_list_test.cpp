#include "tests/xml/xml_test_helpers.h"

#include "support/test_support.h"

namespace {

using namespace ruz;
using ruz::test::ChildNames;
using ruz::test::Object;

// The expected steps fit three ranges: add 4 up to 8, add 16 from 12 to 64, and add a quarter,
// rounded down, from 76 on. So 76 gives 76 + 19 = 95, and 95 gives 95 + 23 = 118.
TEST(NodeList, GrowthStep) {
    EXPECT_EQ(NextCapacity(0), 4);
    const std::pair<std::int32_t, std::int32_t> steps[] = {
        {4, 8}, {8, 12}, {12, 28}, {28, 44}, {44, 60}, {60, 76}, {64, 80}, {76, 95}, {95, 118}};
    for (const auto& [from, to] : steps) {
        SCOPED_TRACE(from);
        EXPECT_EQ(NextCapacity(from), to);
    }
    // A quarter more would be 2500000000, past the 32-bit signed maximum of 2147483647, so the
    // step has to throw instead of wrapping to a negative capacity.
    EXPECT_THROW(NextCapacity(2000000000), rt::EOutOfMemory);
}

TEST(NodeList, ChildListCapacityFollowsTheStep) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    Ref<IXmlElement> root = doc->AddElement("r");
    // Taken before the first child exists and held through all the additions, so the element must
    // go on filling this same list object.
    const TXmlNodeList& list = ObtainChildren(Object(root));
    std::vector<std::int32_t> seen;
    for (int i = 0; i < 100; ++i) {
        root->AddElement("c");
        // Notes a capacity only when it changes. The 100th child fits in 118, since 95 was too
        // small, so the sequence ends there.
        if (seen.empty() || seen.back() != list.Capacity())
            seen.push_back(list.Capacity());
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
    // Clearing empties the list but keeps both the list object and its array, which is why the
    // reference can still be read afterwards.
    root->ClearChildren();
    EXPECT_EQ(list.ItemCount(), 0);
    EXPECT_EQ(list.Capacity(), 118);
}

// A loaded element with one child holds it without a list; the list made
// for the next child keeps it in its own slot, and more children move it
// into an array that grows by the step, in order.
TEST(NodeList, ALoadedSingleChildGrowsIntoAnArray) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->ReadFromString("<r><c0/></r>");
    Ref<IXmlElement> root = doc->DocumentElement();
    EXPECT_EQ(ChildListOf(Object(root)), nullptr);
    ASSERT_NE(SoleChildOf(Object(root)), nullptr);
    EXPECT_EQ(SoleChildOf(Object(root))->NameText(), "c0");
    const TXmlNodeList& list = ObtainChildren(Object(root));
    EXPECT_EQ(list.Capacity(), 1);
    EXPECT_EQ(SoleChildOf(Object(root)), nullptr);
    EXPECT_EQ(list.Item(0)->NameText(), "c0");
    for (int i = 1; i < 10; ++i)
        root->AddElement("c" + std::to_string(i));
    EXPECT_EQ(list.Capacity(), 25); // 1, 5, 9, 25
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"c0", "c1", "c2", "c3", "c4", "c5", "c6",
                                                          "c7", "c8", "c9"}));
}

// A load keeps no room for children an element did not get: once its end
// tag is read, an array with four or more unused slots is made exact, and
// the children stay in order and growable.
TEST(NodeList, ALoadedElementKeepsNoUnusedSlots) {
    // A loaded list grows 1, 5, 9, 25, 41, ... (see above).
    const std::pair<int, std::int32_t> cases[] = {{2, 5},   {3, 5},   {6, 9},   {9, 9},
                                                  {13, 13}, {27, 27}, {29, 29}, {100, 100}};
    for (const auto& [children, capacity] : cases) {
        SCOPED_TRACE(children);
        std::string markup = "<r>";
        for (int i = 0; i < children; ++i)
            markup += "<c" + std::to_string(i) + "/>";
        Ref<IXmlDocument> doc = NewXmlDocument();
        doc->ReadFromString(markup + "</r>");
        Ref<IXmlElement> root = doc->DocumentElement();
        const TXmlNodeList& list = *ChildListOf(Object(root));
        EXPECT_EQ(list.Capacity(), capacity);
        ASSERT_EQ(list.ItemCount(), children);
        EXPECT_EQ(list.Item(children - 1)->NameText(), "c" + std::to_string(children - 1));
        root->AddElement("more");
        EXPECT_EQ(ChildNames(root).back(), "more");
    }
}

// With two children the valid indexes are 0 and 1. Reading outside them throws with the index in
// the message, whereas a swap with either index outside them is silently ignored.
TEST(NodeList, ItemAtOutOfRangeFailsAndSwapOutOfRangeDoesNothing) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    Ref<IXmlElement> root = doc->AddElement("r");
    root->AddElement("a");
    root->AddElement("b");
    Ref<IXmlNodeList> list = root->ChildList();
    EXPECT_THROW_MSG(list->ItemAt(-1), rt::Exception,
                     "Failed to get list item: Index -1 out of range");
    EXPECT_THROW_MSG(list->ItemAt(2), rt::Exception,
                     "Failed to get list item: Index 2 out of range");
    list->SwapItems(0, 2);
    list->SwapItems(-1, 0);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"a", "b"}));
    list->SwapItems(0, 1);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"b", "a"}));
}

// AttachChild puts in the very same object when the node has no parent, or already belongs to this
// parent. A node held by another parent stays where it is and a copy goes in.
TEST(NodeList, AdoptionMovesADetachedNodeAndCopiesAChildOfAnother) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    Ref<IXmlElement> root = doc->AddElement("r");
    Ref<IXmlElement> made = doc->MakeElement("x");
    EXPECT_EQ(made->Parent(), nullptr);
    root->AttachChild(made);
    EXPECT_EQ(root->ChildList()->ItemAt(0), made);
    EXPECT_EQ(made->Parent(), root);

    Ref<IXmlElement> other = doc->AddElement("o");
    Ref<IXmlElement> child = other->AddElement("c");
    child->AddElement("g")->WriteStringAttr("k", "v");
    // The copy is deep: the grandchild "g" and its attribute come along, while the original keeps
    // its parent and its place in `other`.
    root->AttachChild(child);
    Ref<IXmlNode> copy = root->ChildList()->ItemAt(1);
    EXPECT_NE(copy, child);
    EXPECT_EQ(copy->Parent(), root);
    EXPECT_EQ(child->Parent(), other);
    EXPECT_EQ(other->ChildList()->ItemCount(), 1);
    EXPECT_EQ(copy->FindByPath("g")->ReadStringAttr("k", ""), "v");

    // A child of the same parent moves in again: it then stands twice.
    root->AttachChild(made);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"x", "c", "x"}));
    // Slots 0 and 2 now hold one object, so code walking a list can't assume that each node occurs
    // in it once.
    EXPECT_EQ(root->ChildList()->ItemAt(2), made);
}

// Name ids have meaning only within one name table. A node from another document is therefore
// copied even when it is parentless, and the copy's names are looked up again in the target's
// table.
TEST(NodeList, AdoptionFromAnotherTableReinternsEveryName) {
    Ref<IXmlDocument> source = NewXmlDocument();
    Ref<IXmlElement> element = source->MakeElement("item");
    element->WriteStringAttr("attr", "1");
    element->AddInstruction("pi", "data");
    element->AddTextNode("t");
    Ref<IXmlDocument> target = NewXmlDocument();
    Ref<IXmlElement> root = target->AddElement("root");
    root->AttachChild(element);

    Ref<IXmlNode> copy = root->ChildList()->ItemAt(0);
    // Being detached would be enough for a move within one document; the differing table is what
    // makes this a copy.
    EXPECT_NE(copy, element);
    EXPECT_EQ(element->Parent(), nullptr);
    Ref<IXmlNameTable> names = target->NodeNameTable();
    EXPECT_EQ(copy->NodeNameTable(), names);
    EXPECT_EQ(copy->NameId(), names->NameToId("item"));
    EXPECT_EQ(copy->AttributeIdAt(0), names->NameToId("attr"));
    Ref<IXmlNode> pi = copy->ChildList()->ItemAt(0);
    EXPECT_EQ(pi->NodeNameTable(), names);
    EXPECT_EQ(pi->NameId(), names->NameToId("pi"));
    // Text nodes carry a name id as well, for "#text", so they need the same treatment as elements
    // and instructions.
    EXPECT_EQ(copy->ChildList()->ItemAt(1)->NameId(), names->NameToId("#text"));
    EXPECT_EQ(copy->ReadText(), "t");
}

TEST(NodeList, AdoptionNeverMakesACycle) {
    // Moving a node into itself or into its own subtree would make the tree
    // a cycle (a leak, and endless walks); a copy goes in instead.
    Ref<IXmlDocument> doc = NewXmlDocument();
    // Left parentless on purpose: by the parent rule alone it would be moved, so only the check
    // against its own subtree can force the copy.
    Ref<IXmlElement> top = doc->MakeElement("top");
    Ref<IXmlElement> middle = top->AddElement("middle");
    Ref<IXmlElement> bottom = middle->AddElement("bottom");
    bottom->AttachChild(top);
    EXPECT_EQ(top->Parent(), nullptr);
    Ref<IXmlNode> copy = bottom->ChildList()->ItemAt(0);
    EXPECT_NE(copy, top);
    // The second "top" is the copy. Its own "bottom" is empty because the subtree was duplicated
    // before the copy was attached.
    EXPECT_EQ(copy->PathText(), "top\\middle\\bottom\\top");
    EXPECT_EQ(copy->FindByPath("middle\\bottom")->ChildList()->ItemCount(), 0);

    // The shortest cycle, a node attached to itself, gets the same treatment.
    Ref<IXmlElement> lone = doc->MakeElement("lone");
    lone->AttachChild(lone);
    EXPECT_EQ(lone->Parent(), nullptr);
    EXPECT_NE(lone->ChildList()->ItemAt(0), lone);
}

TEST(NodeList, ANodeListedTwiceKeepsItsParentUntilItsLastSlotGoes) {
    // A node in two slots of one list that leaves one of them still sits in
    // the other: were its parent link cleared, the owner could be moved into
    // it uncopied and the two would hold each other.
    struct Case {
        const char* name;
        // Each function must remove exactly one of the two slots that hold `twice`; the checks
        // after the call are shared.
        void (*leaveOneSlot)(IXmlElement& owner, IXmlElement& twice, IXmlElement& other);
    };
    const Case cases[] = {
        {"DetachChild",
         [](IXmlElement& owner, IXmlElement& twice, IXmlElement&) {
             // The returned 0 is the index of the slot removed, so with duplicates the first one
             // goes.
             EXPECT_EQ(owner.DetachChild(Ref<IXmlNode>(&twice)), 0);
         }},
        {"SubstituteChild",
         [](IXmlElement& owner, IXmlElement& twice, IXmlElement& other) {
             // The new node comes first and the one it replaces second. `other` takes one slot and
             // `twice` keeps the remaining one.
             owner.SubstituteChild(Ref<IXmlNode>(&other), Ref<IXmlNode>(&twice));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<IXmlDocument> doc = NewXmlDocument();
        Ref<IXmlElement> owner = doc->MakeElement("o");
        Ref<IXmlElement> twice = doc->MakeElement("x");
        Ref<IXmlElement> other = doc->MakeElement("y");
        owner->AttachChild(twice);
        owner->AttachChild(twice);
        c.leaveOneSlot(*owner, *twice, *other);
        // An assertion rather than an expectation, because the rest of the case relies on this
        // link: it is what shows that `owner` stands above `twice`.
        ASSERT_EQ(twice->Parent(), owner);

        // `owner` is parentless and shares the name table, so nothing but its being the parent of
        // `twice` prevents a plain move here.
        twice->AttachChild(owner);
        Ref<IXmlNode> inside = twice->ChildList()->ItemAt(0);
        EXPECT_NE(inside, owner);
        EXPECT_EQ(owner->Parent(), nullptr);
        // Finite walks: the copy holds what `owner` held at the time.
        EXPECT_NE(twice->MarkupText().find("<o>"), std::string::npos);
        EXPECT_EQ(twice->Duplicate(true)->ChildList()->ItemAt(0)->NameText(), "o");

        // Its last slot gone, the node is parentless.
        owner->ClearChildren();
        EXPECT_EQ(twice->Parent(), nullptr);
        EXPECT_EQ(owner->ChildList()->ItemCount(), 0);
    }
}

// A list returned by a search refers to nodes without becoming their place in the tree: filling it
// and destroying it must both leave the parent links as they were.
TEST(NodeList, SelectionListsLeaveParentsAlone) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    Ref<IXmlElement> root = doc->AddElement("r");
    Ref<IXmlElement> a = root->AddElement("a");
    root->AddElement("b");
    Ref<IXmlElement> a2 = root->AddElement("a");
    Ref<IXmlNodeList> found = root->FindAllByPath("a");
    ASSERT_EQ(found->ItemCount(), 2);
    EXPECT_EQ(found->ItemAt(0), a);
    EXPECT_EQ(found->ItemAt(1), a2);
    EXPECT_EQ(ObtainChildren(Object(root)).ItemCount(), 3);
    // Drops the result list. If it cleared parents as a child list does when items leave, both
    // nodes would look detached while still standing under root.
    found.reset();
    EXPECT_EQ(a->Parent(), root);
    EXPECT_EQ(a2->Parent(), root);
    // Each search builds its own list. Both results live until the end of the statement, so the
    // pointers can't match through reuse of memory.
    EXPECT_NE(root->FindAllByPath("a"), root->FindAllByPath("a"));
}

// Whichever way a node leaves its list, by DetachChild, DeleteItem or ClearChildren, its parent
// link is reset once no slot holds it.
TEST(NodeList, RemovalClearsTheParentLink) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    Ref<IXmlElement> root = doc->AddElement("r");
    Ref<IXmlElement> a = root->AddElement("a");
    Ref<IXmlElement> b = root->AddElement("b");
    Ref<IXmlElement> c = root->AddElement("c");
    EXPECT_EQ(root->DetachChild(b), 1);
    EXPECT_EQ(b->Parent(), nullptr);
    // A node that isn't in the list gives -1 rather than an exception, unlike a bad index in
    // DeleteItem.
    EXPECT_EQ(root->DetachChild(b), -1);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"a", "c"}));

    TXmlNodeList& list = ObtainChildren(Object(root));
    // Two items are left, so 2 is just past the end.
    EXPECT_THROW_MSG(list.DeleteItem(2), rt::Exception,
                     "Failed to get list item: Index 2 out of range");
    list.DeleteItem(0);
    EXPECT_EQ(a->Parent(), nullptr);
    root->ClearChildren();
    EXPECT_EQ(c->Parent(), nullptr);
    EXPECT_EQ(list.ItemCount(), 0);
    // A detached node moves back in without copying.
    root->AttachChild(b);
    EXPECT_EQ(root->ChildList()->ItemAt(0), b);
}

TEST(NodeList, ReplaceItemAndInsertItem) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    Ref<IXmlElement> root = doc->AddElement("r");
    Ref<IXmlElement> a = root->AddElement("a");
    TXmlNodeList& list = ObtainChildren(Object(root));
    Ref<IXmlElement> b = doc->MakeElement("b");
    // Both links change in one call: the node leaving loses its parent and the one coming in gains
    // it.
    list.ReplaceItem(0, &Object(b));
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_EQ(b->Parent(), root);
    // Putting a node over itself must not drop it or clear its link on the way.
    list.ReplaceItem(0, &Object(b));
    EXPECT_EQ(list.ItemCount(), 1);
    // With one item, index 2 would leave a gap. The failed call adds nothing, as the names after
    // the next insertion show.
    EXPECT_THROW(list.InsertItem(&Object(a), 2), rt::Exception);
    list.InsertItem(&Object(a), 0);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"a", "b"}));
    // A null item is passed over: null comes back and the count stays at 2.
    EXPECT_EQ(list.InsertItem(nullptr), nullptr);
    EXPECT_EQ(list.ItemCount(), 2);
}

} // namespace
