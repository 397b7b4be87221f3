// Node lists and attributes as C++ ranges: the iterators' types, range-for,
// the standard algorithms, empty ranges, and what changes during a loop do.
#include "tests/xml/xml_test_helpers.h"

#include "support/test_support.h"

#include <algorithm>
#include <iterator>
#include <ranges>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace ruz;

// ---- The iterators' types ---------------------------------------------------------

static_assert(std::random_access_iterator<XmlNodeIterator>);
static_assert(std::random_access_iterator<XmlAttributeIterator>);
static_assert(std::bidirectional_iterator<XmlNodeIterator>);
static_assert(std::bidirectional_iterator<XmlAttributeIterator>);

// The member types, as std::iterator_traits passes them on to algorithms.
template <class It, class Value>
constexpr bool kTraitsAre = std::is_same_v<typename std::iterator_traits<It>::iterator_category,
                                           std::random_access_iterator_tag>&&
    std::is_same_v<typename std::iterator_traits<It>::value_type, Value>&&
        std::is_same_v<typename std::iterator_traits<It>::difference_type, std::ptrdiff_t>&&
            std::is_same_v<typename std::iterator_traits<It>::reference, const Value>&&
                std::is_void_v<typename std::iterator_traits<It>::pointer>;
static_assert(kTraitsAre<XmlNodeIterator, Ref<IXmlNode>>);
static_assert(kTraitsAre<XmlAttributeIterator, XmlAttribute>);

// Items are yielded as const values: nothing can be assigned through them,
// so an algorithm that would rearrange them does not compile.
static_assert(!std::indirectly_writable<XmlNodeIterator, Ref<IXmlNode>>);
static_assert(!std::indirectly_writable<XmlAttributeIterator, XmlAttribute>);

// The ranges: a list (by reference), a Ref to a list, an attribute view.
static_assert(std::ranges::random_access_range<const IXmlNodeList&>);
static_assert(std::ranges::random_access_range<Ref<IXmlNodeList>&>);
static_assert(std::ranges::random_access_range<XmlAttributeView>);
static_assert(std::ranges::sized_range<const IXmlNodeList&>);
static_assert(std::ranges::sized_range<XmlAttributeView>);
static_assert(std::is_same_v<IXmlNodeList::iterator, XmlNodeIterator>);
static_assert(std::is_same_v<XmlAttributeView::const_iterator, XmlAttributeIterator>);

// <shelf room="B2" size="3">text<book id="1"/><!--c--><book id="2" lent="1"/><box/></shelf>
Ref<IXmlDocument> Shelf() {
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->ReadFromString("<shelf room=\"B2\" size=\"3\">text<book id=\"1\"/><!--c-->"
                        "<book id=\"2\" lent=\"1\"/><box/></shelf>");
    return doc;
}

std::vector<std::string> Names(const IXmlNodeList& list) {
    std::vector<std::string> names;
    for (const Ref<IXmlNode>& node : list)
        names.push_back(node->NameText());
    return names;
}

// ---- Node lists --------------------------------------------------------------------

TEST(XmlIteration, RangeForVisitsEveryChildInOrder) {
    Ref<IXmlDocument> doc = Shelf();
    Ref<IXmlElement> shelf = doc->DocumentElement();
    std::vector<std::string> names;
    for (const Ref<IXmlNode>& child : *shelf->ChildList())
        names.push_back(child->NameText());
    EXPECT_EQ(names, (std::vector<std::string>{"#text", "book", "#comment", "book", "box"}));

    // Any spelling of the loop variable works; `auto&` binds a const item.
    std::vector<XmlNodeKind> byReference, byValue;
    for (auto& child : *shelf->ChildList())
        byReference.push_back(child->NodeKind());
    for (auto child : *shelf->ChildList())
        byValue.push_back(child->NodeKind());
    EXPECT_EQ(byReference, (std::vector<XmlNodeKind>{kTextNode, kElementNode, kCommentNode,
                                                     kElementNode, kElementNode}));
    EXPECT_EQ(byValue, byReference);
}

TEST(XmlIteration, AConstNodeListsItsChildren) {
    Ref<IXmlDocument> doc = Shelf();
    const IXmlNode& shelf = *doc->DocumentElement();
    EXPECT_EQ(Names(*shelf.ChildList()),
              (std::vector<std::string>{"#text", "book", "#comment", "book", "box"}));
}

TEST(XmlIteration, StandardAlgorithmsOnAChildList) {
    Ref<IXmlDocument> doc = Shelf();
    Ref<IXmlNodeList> children = doc->DocumentElement()->ChildList();
    const IXmlNodeList& list = *children;

    EXPECT_EQ(
        std::count_if(list.begin(), list.end(),
                      [](const Ref<IXmlNode>& node) { return node->NodeKind() == kElementNode; }),
        3);
    auto lent = std::find_if(list.begin(), list.end(),
                             [](const Ref<IXmlNode>& node) { return node->HasAttribute("lent"); });
    ASSERT_NE(lent, list.end());
    EXPECT_EQ(lent - list.begin(), 3);
    EXPECT_EQ((*lent)->ReadStringAttr("id", ""), "2");
    EXPECT_EQ(std::distance(list.begin(), list.end()), list.ItemCount());
    EXPECT_TRUE(std::none_of(list.begin(), list.end(), [](const Ref<IXmlNode>& node) {
        return node->NameText() == "table";
    }));

    // Random access and the way back.
    EXPECT_EQ(list.begin()[4]->NameText(), "box");
    EXPECT_EQ((*(list.end() - 1))->NameText(), "box");
    EXPECT_EQ((*std::prev(list.end(), 2))->NameText(), "book");
    EXPECT_TRUE(list.begin() < list.end());
    EXPECT_EQ((list.begin() + 2).Index(), 2);
    std::vector<std::string> backwards;
    for (auto it = list.end(); it != list.begin();)
        backwards.push_back((*--it)->NameText());
    EXPECT_EQ(backwards, (std::vector<std::string>{"box", "book", "#comment", "book", "#text"}));
    std::vector<std::string> reversed;
    for (auto it = std::make_reverse_iterator(list.end());
         it != std::make_reverse_iterator(list.begin()); ++it)
        reversed.push_back((*it)->NameText());
    EXPECT_EQ(reversed, backwards);

    // The ranges algorithms, and a copy of the items.
    EXPECT_EQ(std::ranges::count_if(
                  children, [](const Ref<IXmlNode>& node) { return node->NameText() == "book"; }),
              2);
    const std::vector<Ref<IXmlNode>> copy(list.begin(), list.end());
    ASSERT_EQ(copy.size(), 5u);
    EXPECT_EQ(copy[2], list.ItemAt(2));
}

TEST(XmlIteration, TheSelectionOfASearch) {
    Ref<IXmlDocument> doc = Shelf();
    std::vector<std::string> ids;
    // The Ref that FindAllByPath returns is the range: it keeps the list for
    // the whole loop.
    for (const Ref<IXmlNode>& book : doc->FindAllByPath("shelf\\book"))
        ids.push_back(book->ReadStringAttr("id", ""));
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2"}));

    // A list held in a variable may be looped over through `*` as well.
    Ref<IXmlNodeList> found = doc->FindAllByPath("shelf\\book");
    EXPECT_EQ(Names(*found), (std::vector<std::string>{"book", "book"}));
    EXPECT_EQ(
        std::ranges::find_if(
            found, [](const Ref<IXmlNode>& book) { return book->ReadBoolAttr("lent", false); })
            .Index(),
        1);
}

TEST(XmlIteration, EmptyRanges) {
    Ref<IXmlDocument> doc = Shelf();
    // A search whose earlier step is missing gives no list: its Ref is an
    // empty range.
    Ref<IXmlNodeList> none = doc->FindAllByPath("cellar\\book");
    ASSERT_EQ(none, nullptr);
    int visited = 0;
    for (const Ref<IXmlNode>& node : none) {
        static_cast<void>(node);
        ++visited;
    }
    EXPECT_EQ(begin(none), end(none));
    // A search that matches nothing gives an empty list.
    Ref<IXmlNodeList> nothing = doc->FindAllByPath("shelf\\table");
    ASSERT_NE(nothing, nullptr);
    for (const Ref<IXmlNode>& node : *nothing) {
        static_cast<void>(node);
        ++visited;
    }
    EXPECT_EQ(nothing->begin(), nothing->end());

    // A node without children, of every kind.
    Ref<IXmlNode> box = doc->FindByPath("shelf\\box");
    Ref<IXmlNode> text = doc->DocumentElement()->ChildList()->ItemAt(0);
    Ref<IXmlNode> made = doc->MakeCommentNode("alone");
    for (const Ref<IXmlNode>& node : {box, text, made}) {
        for (const Ref<IXmlNode>& child : *node->ChildList()) {
            static_cast<void>(child);
            ++visited;
        }
        EXPECT_EQ(std::ranges::distance(*node->ChildList()), 0);
    }
    EXPECT_EQ(visited, 0);
    EXPECT_EQ(std::count_if(box->ChildList()->begin(), box->ChildList()->end(),
                            [](const Ref<IXmlNode>&) { return true; }),
              0);
    // A default iterator equals another.
    EXPECT_EQ(XmlNodeIterator(), XmlNodeIterator());
}

TEST(XmlIteration, AnIteratorKeepsItsListAlive) {
    XmlNodeIterator first, last;
    {
        Ref<IXmlDocument> doc = Shelf();
        Ref<IXmlNodeList> found = doc->FindAllByPath("shelf\\book");
        first = found->begin();
        last = found->end();
    }
    // The document and the search are gone; the list lives on in the
    // iterators, with its nodes.
    ASSERT_EQ(last - first, 2);
    EXPECT_EQ((*first)->ReadStringAttr("id", ""), "1");
    EXPECT_EQ(first[1]->ReadStringAttr("id", ""), "2");

    // A child list whose node has gone keeps its children likewise.
    XmlNodeIterator child;
    {
        Ref<IXmlElement> element = NewXmlDocument()->MakeElement("e");
        element->AddElement("kept");
        child = element->ChildList()->begin();
    }
    EXPECT_EQ((*child)->NameText(), "kept");
}

TEST(XmlIteration, ChangesDuringALoop) {
    Ref<IXmlDocument> doc = Shelf();
    Ref<IXmlElement> shelf = doc->DocumentElement();

    // Children appended during the loop are not visited: the loop ends.
    int visited = 0;
    for (const Ref<IXmlNode>& child : *shelf->ChildList()) {
        ++visited;
        shelf->AddElement("more");
        static_cast<void>(child);
    }
    EXPECT_EQ(visited, 5);
    EXPECT_EQ(shelf->ChildList()->ItemCount(), 10);

    // Removing the child the loop stands on leaves the end behind the list:
    // reading there is an error, never freed memory.
    const auto detachEach = [&] {
        for (const Ref<IXmlNode>& child : *shelf->ChildList())
            static_cast<void>(shelf->DetachChild(child));
    };
    EXPECT_THROW_MSG(detachEach(), rt::Exception, "Failed to get list item: Index 5 out of range");

    // Collected first, the children go one by one.
    Ref<IXmlNodeList> list = shelf->ChildList();
    const std::vector<Ref<IXmlNode>> children(list->begin(), list->end());
    for (const Ref<IXmlNode>& child : children)
        EXPECT_GE(shelf->DetachChild(child), 0);
    EXPECT_EQ(list->ItemCount(), 0);
}

// ---- Attributes -------------------------------------------------------------------------

TEST(XmlIteration, RangeForVisitsEveryAttributeInOrder) {
    Ref<IXmlElement> element = NewXmlDocument()->MakeElement("cell");
    element->WriteStringAttr("name", "total");
    element->WriteIntAttr("rows", 9);
    element->WriteBoolAttr("sum", true);
    element->WriteFloatAttr("share", 0.5);
    element->WriteStringAttr("name", "sum"); // replaced in its place

    std::vector<std::string> seen;
    for (const XmlAttribute& attribute : element->Attributes()) {
        EXPECT_EQ(attribute.id, element->NodeNameTable()->NameToId(attribute.name));
        EXPECT_EQ(attribute.kind, element->AttributeKind(attribute.name));
        EXPECT_EQ(attribute.kind, attribute.value.KindCode());
        seen.push_back(attribute.name + "=" + ValueToText(attribute.value));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"name=sum", "rows=9", "sum=1",
                                              "share=5.00000000000000E-0001"}));

    const XmlAttribute rows = element->AttributeAt(1);
    EXPECT_EQ(rows.name, "rows");
    EXPECT_EQ(rows.id, element->AttributeIdAt(1));
    EXPECT_EQ(rows.kind, static_cast<std::int32_t>(rt::VariantKind::Int32));
    EXPECT_EQ(rows.value.IntegerValue(), 9);
    EXPECT_EQ(element->AttributeAt(0).kind, kStringValueKind);
    EXPECT_THROW_MSG(element->AttributeAt(4), rt::Exception,
                     "Failed to get attribute: Index 4 out of range");
    EXPECT_THROW_MSG(element->AttributeAt(-1), rt::Exception,
                     "Failed to get attribute: Index -1 out of range");
}

TEST(XmlIteration, StandardAlgorithmsOnAttributes) {
    Ref<IXmlDocument> doc = Shelf();
    Ref<IXmlNode> book = doc->FindAllByPath("shelf\\book")->ItemAt(1);
    const XmlAttributeView attributes = book->Attributes();
    EXPECT_EQ(attributes.size(), 2);
    EXPECT_FALSE(attributes.empty());

    auto lent =
        std::find_if(attributes.begin(), attributes.end(),
                     [](const XmlAttribute& attribute) { return attribute.name == "lent"; });
    ASSERT_NE(lent, attributes.end());
    EXPECT_EQ(lent.Index(), 1);
    EXPECT_EQ((*lent).value.StringView(), "1");
    EXPECT_EQ(std::count_if(
                  attributes.begin(), attributes.end(),
                  [](const XmlAttribute& attribute) { return attribute.kind == kStringValueKind; }),
              2);
    EXPECT_EQ(std::ranges::count_if(
                  doc->DocumentElement()->Attributes(),
                  [](const XmlAttribute& attribute) { return attribute.name.starts_with("s"); }),
              1);
    EXPECT_EQ((*std::prev(attributes.end())).name, "lent");
    EXPECT_EQ(attributes.begin()[0].name, "id");
    const std::vector<XmlAttribute> copy(attributes.begin(), attributes.end());
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy[0].value.StringView(), "2");
}

TEST(XmlIteration, ANodeWithoutAttributes) {
    Ref<IXmlDocument> doc = Shelf();
    int visited = 0;
    for (const Ref<IXmlNode>& node : *doc->DocumentElement()->ChildList())
        if (node->NodeKind() != kElementNode || node->NameText() == "box")
            for (const XmlAttribute& attribute : node->Attributes()) {
                static_cast<void>(attribute);
                ++visited;
            }
    for (const XmlAttribute& attribute : doc->Attributes()) {
        static_cast<void>(attribute);
        ++visited;
    }
    EXPECT_EQ(visited, 0);
    EXPECT_TRUE(doc->Attributes().empty());
    EXPECT_EQ(doc->Attributes().begin(), doc->Attributes().end());
    EXPECT_TRUE(XmlAttributeView().empty());
    EXPECT_EQ(XmlAttributeView().begin(), XmlAttributeView().end());
}

TEST(XmlIteration, TheAttributeViewKeepsItsNodeAlive) {
    XmlAttributeView view;
    {
        Ref<IXmlElement> element = NewXmlDocument()->MakeElement("e");
        element->WriteIntAttr("kept", 1);
        view = element->Attributes();
    }
    ASSERT_EQ(view.size(), 1);
    EXPECT_EQ((*view.begin()).name, "kept");
}

TEST(XmlIteration, AttributeChangesDuringALoop) {
    Ref<IXmlElement> element = NewXmlDocument()->MakeElement("e");
    element->WriteIntAttr("a", 1);
    element->WriteIntAttr("b", 2);
    element->WriteIntAttr("c", 3);

    // A value written ahead is seen; attributes added are not visited.
    std::vector<std::string> seen;
    for (const XmlAttribute& attribute : element->Attributes()) {
        element->WriteIntAttr("c", 30);
        element->WriteIntAttr("added" + attribute.name, 0);
        seen.push_back(attribute.name + "=" + ValueToText(attribute.value));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a=1", "b=2", "c=30"}));
    EXPECT_EQ(element->AttributeCount(), 6);

    // Dropping the attribute the loop stands on leaves the end behind the
    // attributes: reading there is an error.
    const auto dropEach = [&] {
        for (const XmlAttribute& attribute : element->Attributes())
            element->DropAttributeById(attribute.id);
    };
    EXPECT_THROW_MSG(dropEach(), rt::Exception, "Failed to get attribute: Index 3 out of range");

    // Collected first, they go one by one.
    const XmlAttributeView view = element->Attributes();
    for (const XmlAttribute& attribute : std::vector<XmlAttribute>(view.begin(), view.end()))
        element->DropAttributeById(attribute.id);
    EXPECT_EQ(element->AttributeCount(), 0);
}

} // namespace
