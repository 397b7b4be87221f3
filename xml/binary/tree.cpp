// The name table and the node tree in the binary form.
//
// Reading and writing walk the tree with a stack of open lists on the heap,
// never by recursion, so a tree nested a million levels deep costs memory,
// not call stack. A list is taken off the stack as soon as its last node has
// been started, which keeps a chain of only children at one entry however
// deep it goes.
#include "xml/binary/tree.h"

#include "runtime/format.h"
#include "ruzAzuruz/exception.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace ruz {
namespace {

// The smallest forms: a node is its kind byte and at least one more byte (a
// value's kind code, a string's length); an attribute is its name hash and
// its value's kind code.
constexpr std::size_t kMinNodeBytes = 2;
constexpr std::size_t kMinAttributeBytes = 2;

std::int32_t HashOf(const IXmlNode& node, XmlNameId id) noexcept {
    // Stored as the signed 32-bit value of the same bits.
    return static_cast<std::int32_t>(TableOf(node).HashOfId(id));
}

class TTreeWriter {
public:
    explicit TTreeWriter(TBinXmlWriter& writer) noexcept : writer_(writer) {}

    void WriteAttributes(const IXmlNode& node) {
        const auto items = AttributesOf(node).Items();
        writer_.WritePackedInt(static_cast<std::int32_t>(items.size()));
        for (const TXmlAttrData& attribute : items) {
            writer_.WritePackedInt(HashOf(node, attribute.id));
            if (attribute.value.InHeap())
                writer_.WriteStringValue(attribute.value.StringView());
            else
                writer_.WriteValue(attribute.value.AsVariant());
        }
    }

    /// The child count now; the children themselves come from Run.
    void WriteChildren(const IXmlNode& node) {
        const TXmlChildren children = ChildrenOf(node);
        writer_.WritePackedInt(children.ItemCount());
        if (children.ItemCount() > 0)
            stack_.push_back({children, 0});
    }

    void Open(const TXmlNodeList& list) {
        if (list.ItemCount() > 0)
            stack_.push_back({TXmlChildren(list), 0});
    }

    void Run() {
        while (!stack_.empty()) {
            Frame& top = stack_.back();
            const IXmlNode& node = *top.children.Item(top.next++);
            if (top.next >= top.children.ItemCount())
                stack_.pop_back();
            WriteNode(node);
        }
    }

private:
    struct Frame {
        TXmlChildren children;
        std::int32_t next;
    };

    void WriteNode(const IXmlNode& node) {
        // The kind's code is the node's first byte.
        const XmlNodeKind kind = node.NodeKind();
        writer_.WriteByte(static_cast<std::uint8_t>(kind));
        switch (kind) {
        case kElementNode: {
            const TXmlElement& element = AsElement(node);
            writer_.WritePackedInt(HashOf(node, element.NameId()));
            // Children win over a stored value, as they do for every reader
            // of the element; the value is not written beside them.
            if (ChildCount(element) > 0)
                writer_.WriteValue(rt::Variant());
            else
                writer_.WriteValue(element.StoredValue());
            WriteAttributes(node);
            WriteChildren(node);
            return;
        }
        case kTextNode:
            if (std::string_view text; AsText(node).StringValue(text))
                writer_.WriteStringValue(text);
            else
                writer_.WriteValue(AsText(node).Value());
            return;
        case kCDATASectionNode:
        case kCommentNode:
            writer_.WriteDocStr(AsCharacterData(node).Text());
            return;
        case kInstructionNode: {
            const TXmlProcessingInstruction& instruction = AsInstruction(node);
            writer_.WritePackedInt(HashOf(node, instruction.Target()));
            writer_.WriteDocStr(instruction.Data());
            WriteAttributes(node);
            WriteChildren(node);
            return;
        }
        default:
            rt::Raise<rt::Exception>("Error writing binary XML: incorrect node-type");
        }
    }

    TBinXmlWriter& writer_;
    std::vector<Frame> stack_;
};

class TTreeReader {
public:
    TTreeReader(TBinXmlReader& reader, TXmlNameTable& table) noexcept
        : reader_(reader), table_(table) {}

    /// Replaces the node's attributes by those read; a node just made has
    /// none to remove.
    void ReadAttributes(IXmlNode& node, bool made = false) {
        if (!made)
            AttributesOf(node).RemoveAll();
        // ReadCount has bounded the count by the bytes left: reserving it
        // cannot ask for more than the image could fill.
        const std::int32_t count = reader_.ReadCount(kMinAttributeBytes);
        if (count == 0)
            return; // nothing to make
        AttributesOf(node).Reserve(count);
        TXmlAttrStore store = AttributesOf(node);
        // The room for every entry is reserved and the store starts empty: a
        // name not among the few appended before it (nearly always) is
        // appended without the store's search; a repeated one replaces the
        // first's value, as it always has, and so does every name once the
        // store is large enough to keep an index.
        std::array<XmlNameId, TXmlAttrStore::kIndexFrom> appended;
        std::size_t few = 0;
        // Empty again after each value that is not a text moves out of it.
        rt::Variant value;
        for (std::int32_t i = 0; i < count; ++i) {
            const XmlNameId id = ReadName();
            // A long text goes to the node's heap, as the text parser puts it.
            std::string_view text;
            const bool isText = reader_.ReadValueOrText(value, text);
            if (few < appended.size() &&
                std::find(appended.begin(), appended.begin() + few, id) == appended.begin() + few) {
                appended[few++] = id;
                if (isText)
                    store.AppendNewText(id, text);
                else
                    store.AppendNew(id, TXmlAttrValue(std::move(value)));
            } else {
                store.Set(id, isText ? TXmlAttrValue::OfText(HeapOf(node), text)
                                     : TXmlAttrValue(std::move(value)));
            }
        }
    }

    /// The child count now; the children themselves come from Run. A node
    /// just made has an empty child list.
    void ReadChildren(IXmlNode& node, bool made = false) {
        const std::int32_t count = reader_.ReadPackedInt();
        if (count == 0)
            return;
        // The only child of a node just made is held without a list, as a
        // text load holds it.
        if (count == 1 && made) {
            CheckRoomFor(1);
            soleOwner_ = &node;
            ++pending_;
            return;
        }
        Open(ObtainChildren(node), count, made);
    }

    void Open(TXmlNodeList& list, std::int32_t count, bool empty = false) {
        if (count < 0)
            RaiseReadError();
        CheckRoomFor(count);
        if (!empty)
            list.ClearItems();
        list.Reserve(count);
        if (count != 0)
            Push(count, {nullptr, &list});
    }

    void Run() {
        while (!stack_.empty()) {
            Frame& top = stack_.back();
            const Target target = top.target;
            --pending_;
            if (--top.remaining == 0)
                stack_.pop_back();
            ReadNode(target);
            // A chain of only children (most elements hold one text) is read
            // without a frame for each: the child comes next either way.
            while (soleOwner_) {
                --pending_;
                ReadNode({std::exchange(soleOwner_, nullptr), nullptr});
            }
        }
    }

private:
    // Where the nodes read go: a list, or the node that has none yet.
    struct Target {
        IXmlNode* owner;
        TXmlNodeList* list;
    };
    struct Frame {
        Target target;
        std::int32_t remaining;
    };

    // Every node that an open list still expects is yet to be read, so
    // together they must fit in the bytes left. Checking the sum, not just
    // this count, bounds what the reserved lists can take to the size of the
    // image, however the counts of nested lists overlap.
    void CheckRoomFor(std::int32_t count) {
        if ((pending_ + static_cast<std::uint64_t>(count)) * kMinNodeBytes > reader_.BytesLeft())
            RaiseTooMany();
    }
    void Push(std::int32_t count, Target target) {
        stack_.push_back({target, count});
        pending_ += static_cast<std::uint64_t>(count);
    }

    static bool IsNodeKind(int byte) noexcept {
        return byte >= static_cast<int>(XmlNodeKind::Element) &&
               byte <= static_cast<int>(XmlNodeKind::Comment);
    }
    [[noreturn]] static void RaiseUnknownKind() {
        rt::Raise<rt::Exception>("Error reading binary XML: incorrect node-type");
    }
    // A count the bytes left cannot hold. When the next node is none of the
    // known kinds, that is the fault to name: it holds at any image length,
    // and the count may only be wrong because of it.
    [[noreturn]] void RaiseTooMany() {
        const int next = reader_.PeekByte();
        if (next >= 0 && !IsNodeKind(next))
            RaiseUnknownKind();
        RaiseReadError();
    }

    // A value made where it goes: an 8-bit string straight from the image.
    rt::Variant ReadValue() {
        rt::Variant value;
        std::string_view text;
        if (reader_.ReadValueOrText(value, text))
            return rt::Variant::String(text);
        return value;
    }

    // A document's few names repeat node after node: the last name of each
    // of a few slots (picked by the top bits of the mixed hash) is tried
    // before the table, which takes no name while the tree is read.
    XmlNameId ReadName() {
        const auto hash = static_cast<std::uint32_t>(reader_.ReadPackedInt());
        RecentName& recent = recent_[(hash * 0x9E3779B1u) >> 26];
        if (recent.hash != hash || !recent.id) {
            recent.hash = hash;
            recent.id = table_.IdOfHash(hash);
        }
        return recent.id;
    }

    // A node just made joins the list with the reference it was made with,
    // when nothing needs adopting: the list's owner (if any) is in our table.
    template <class T>
    T& Append(const Target& target, Ref<T>&& made) {
        T& node = *made;
        if (!target.list) {
            AppendMadeChild(*target.owner, std::move(made));
            return node;
        }
        TXmlNodeList& list = *target.list;
        const IXmlNode* owner = list.Owner();
        if (!owner || &TableOf(*owner) == &table_) {
            list.AppendMade(std::move(made));
            return node;
        }
        return static_cast<T&>(*list.InsertItem(made.get()));
    }

    // Nodes join their list before their content is read, so that a failure
    // leaves everything read so far in the tree.
    void ReadNode(const Target& target) {
        // Any byte converts: the codes of no kind read (documents, others)
        // and every other byte are the default.
        switch (static_cast<XmlNodeKind>(reader_.ReadByte())) {
        case kElementNode: {
            IXmlNode& element = Append(target, TXmlElement::Create(&table_, ReadName()));
            // A new element holds the empty value, which an element with
            // children keeps (its kind code 00, nearly always).
            if (!reader_.SkipZeroByte()) {
                if (rt::Variant value = ReadValue(); !value.IsEmpty())
                    AsElement(element).SetStoredValue(std::move(value));
            }
            // Most elements have no attributes: a count of 0, one byte.
            if (!reader_.SkipZeroByte())
                ReadAttributes(element, true);
            ReadChildren(element, true);
            return;
        }
        case kTextNode: {
            // Made with its value in one step; a value that fails to read
            // leaves an empty text in the list, as if it had joined first.
            rt::Variant value;
            std::string_view string;
            bool isString;
            try {
                isString = reader_.ReadValueOrText(value, string);
            } catch (...) {
                Append(target, TXmlText::Create(&table_, rt::Variant()));
                throw;
            }
            if (isString)
                Append(target, TXmlText::CreateString(&table_, string));
            else
                Append(target, TXmlText::Create(&table_, std::move(value)));
            return;
        }
        case kCDATASectionNode:
            Append(target, TXmlCDATASection::Create(&table_, reader_.ReadDocView()));
            return;
        case kCommentNode:
            Append(target, TXmlComment::Create(&table_, reader_.ReadDocView()));
            return;
        case kInstructionNode: {
            const XmlNameId name = ReadName();
            IXmlNode& instruction = Append(
                target, TXmlProcessingInstruction::Create(&table_, name, reader_.ReadDocView()));
            ReadAttributes(instruction, true);
            ReadChildren(instruction, true);
            return;
        }
        default:
            RaiseUnknownKind();
        }
    }

    TBinXmlReader& reader_;
    TXmlNameTable& table_;
    std::vector<Frame> stack_;
    std::uint64_t pending_ = 0;     // nodes the open lists still expect
    IXmlNode* soleOwner_ = nullptr; // a node just made whose only child is next
    struct RecentName {
        std::uint32_t hash = 0;
        XmlNameId id = nullptr;
    };
    std::array<RecentName, 64> recent_{};
};

} // namespace

namespace {

// Whether two names of the table have the same NameHash.
bool HasSharedHashes(const TXmlNameTable& table) {
    std::vector<std::uint32_t> hashes;
    const auto names = table.InBucketOrder();
    hashes.reserve(names.size());
    for (XmlNameId id : names)
        hashes.push_back(id->hash);
    std::sort(hashes.begin(), hashes.end());
    return std::adjacent_find(hashes.begin(), hashes.end()) != hashes.end();
}

// Every name the tree uses, once each, in the order met.
std::vector<XmlNameId> NamesUsed(const IXmlNode& root) {
    const std::uint64_t mark = TableOf(root).NextMark();
    std::vector<XmlNameId> used;
    const auto use = [&](XmlNameId id) {
        if (id && id->mark != mark) {
            id->mark = mark;
            used.push_back(id);
        }
    };
    struct Frame {
        TXmlChildren children;
        std::int32_t next;
    };
    std::vector<Frame> stack;
    const IXmlNode* node = &root;
    for (;;) {
        if (IsElement(*node) || IsInstruction(*node))
            use(node->NameId());
        for (const TXmlAttrData& attribute : AttributesOf(*node).Items())
            use(attribute.id);
        if (const TXmlChildren children = ChildrenOf(*node); children.ItemCount() > 0)
            stack.push_back({children, 0});
        while (!stack.empty() && stack.back().next >= stack.back().children.ItemCount())
            stack.pop_back();
        if (stack.empty())
            return used;
        node = stack.back().children.Item(stack.back().next++);
    }
}

[[noreturn]] void RaiseSameHash(XmlNameId first, XmlNameId other) {
    rt::Raise<rt::Exception>("Error writing binary XML: names \"%s\" and \"%s\" have the same hash",
                             {first->View(), other->View()});
}

} // namespace

TNamePlan PlanNames(const IXmlNode& document) {
    const TXmlNameTable& table = TableOf(document);
    TNamePlan plan;
    // Only a shared hash or a cleared name can make the section read back
    // otherwise than the tree was written; most tables have neither.
    if (!table.MayHaveClearedNames() && !HasSharedHashes(table))
        return plan;
    table.IndexHashes();
    for (XmlNameId id : NamesUsed(document)) {
        // The reader takes the first name of a hash in section order: the
        // table's own names, then the cleared ones in the order planned.
        XmlNameId first = table.IdOfHash(id->hash);
        if (!table.HoldsName(id) && !first) {
            for (XmlNameId cleared : plan.cleared)
                if (cleared->hash == id->hash) {
                    first = cleared;
                    break;
                }
            if (!first) {
                plan.cleared.push_back(id);
                continue;
            }
        }
        if (first != id)
            RaiseSameHash(first, id);
    }
    const std::uint32_t buckets = table.BucketCount();
    std::stable_sort(plan.cleared.begin(), plan.cleared.end(), [buckets](XmlNameId a, XmlNameId b) {
        return a->hash % buckets < b->hash % buckets;
    });
    return plan;
}

void WriteNames(const TXmlNameTable& table, const TNamePlan& plan, TBinXmlWriter& writer) {
    writer.WritePackedInt(table.NameCount() + static_cast<std::int32_t>(plan.cleared.size()));
    // The cleared names go after the table's own names of their bucket.
    const std::uint32_t buckets = table.BucketCount();
    auto cleared = plan.cleared.begin();
    for (XmlNameId id : table.InBucketOrder()) {
        for (; cleared != plan.cleared.end() && (*cleared)->hash % buckets < id->hash % buckets;
             ++cleared)
            writer.WriteDocStr((*cleared)->View());
        writer.WriteDocStr(id->View());
    }
    for (; cleared != plan.cleared.end(); ++cleared)
        writer.WriteDocStr((*cleared)->View());
}

void ReadNames(TXmlNameTable& table, TBinXmlReader& reader) {
    table.ClearNames();
    try {
        // Each name takes at least its length byte.
        const std::int32_t count = reader.ReadCount(1);
        for (std::int32_t i = 0; i < count; ++i)
            table.NameToId(reader.ReadDocView());
    } catch (...) {
        table.RestoreFixedNames();
        table.DropUnusedNames();
        throw;
    }
    table.RestoreFixedNames();
    // Names of earlier loads that nothing uses any more go now; those read
    // again have kept their records, and with them their ids.
    table.DropUnusedNames();
}

void WriteBody(const IXmlNode& node, TBinXmlWriter& writer) {
    TTreeWriter tree(writer);
    tree.WriteAttributes(node);
    tree.WriteChildren(node);
    tree.Run();
}

void ReadBody(IXmlNode& node, TBinXmlReader& reader) {
    // The heap sizes the last chunks of the load by the image still to come.
    const TXmlLoadGauge gauge{[](const void* image) noexcept {
                                  return static_cast<std::size_t>(
                                      static_cast<const TBinXmlReader*>(image)->BytesLeft());
                              },
                              &reader, static_cast<std::size_t>(reader.BytesLeft())};
    const TXmlGaugeScope gauged(HeapOf(node), gauge);
    TableOf(node).IndexHashes();
    TTreeReader tree(reader, TableOf(node));
    tree.ReadAttributes(node);
    tree.ReadChildren(node);
    tree.Run();
}

void WriteNodeList(const TXmlNodeList& list, TBinXmlWriter& writer) {
    TTreeWriter tree(writer);
    tree.Open(list);
    tree.Run();
}

void ReadNodeList(TXmlNodeList& list, std::int32_t count, TXmlNameTable& table,
                  TBinXmlReader& reader) {
    table.IndexHashes();
    TTreeReader tree(reader, table);
    tree.Open(list, count);
    tree.Run();
}

} // namespace ruz
