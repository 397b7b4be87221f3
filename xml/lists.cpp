// Node lists: a node's children, which adopt the nodes that enter them, and
// selections.
#include "runtime/format.h"
#include "ruzAzuruz/exception.h"
#include "xml/internal/heap.h"
#include "xml/internal/node.h"

#include <cstring>
#include <limits>
#include <memory>

namespace ruz {

std::int32_t NextCapacity(std::int32_t capacity) {
    std::int64_t next;
    if (capacity <= 8)
        next = std::int64_t{capacity} + 4;
    else if (capacity <= 64)
        next = std::int64_t{capacity} + 16;
    else
        next = std::int64_t{capacity} + capacity / 4;
    if (next > std::numeric_limits<std::int32_t>::max())
        throw rt::EOutOfMemory("Out of memory");
    return static_cast<std::int32_t>(next);
}

namespace {

[[noreturn]] void IndexOutOfRange(std::int32_t index) {
    rt::Raise<rt::Exception>("Failed to get list item: Index %d out of range", {index});
}

// Whether `node` is `owner` or one of its ancestors: moving such a node into
// the owner's children would make the tree a cycle.
bool ContainsOwner(const IXmlNode& node, const IXmlNode& owner) noexcept {
    if (&node == &owner)
        return true;
    // Only a node with children can be an ancestor; a fresh node (what the
    // parser and the make operations attach) costs no walk.
    if (ChildCount(node) == 0)
        return false;
    for (const IXmlNode* p = ParentOf(owner); p; p = ParentOf(*p))
        if (p == &node)
            return true;
    return false;
}

} // namespace

IXmlNodeList::IXmlNodeList() noexcept : IXmlBase(static_cast<std::uint8_t>(TXmlClass::NodeList)) {}

Ref<TXmlNodeList> TXmlNodeList::CreateChildList(IXmlNode& owner) {
    TXmlHeap& heap = HeapOf(owner);
    // The constructor cannot throw: nothing to free on failure.
    return TXmlObjects::FirstRef(new (heap.Allocate(sizeof(TXmlNodeList))) TXmlNodeList(&owner));
}

Ref<TXmlNodeList> TXmlNodeList::CreateSelection() {
    return Ref<TXmlNodeList>(new TXmlNodeList(nullptr));
}

TXmlNodeList::~TXmlNodeList() {
    ClearItems();
    FreeItems(items_, capacity_);
}

TXmlHeap* TXmlNodeList::Heap() const noexcept {
    switch (classBits_) {
    case kOwned:
        return &HeapOf(*owner_);
    case kOrphaned:
        return static_cast<TXmlHeap*>(orphanHeap_);
    default:
        return nullptr;
    }
}

IXmlNode** TXmlNodeList::AllocateItems(std::int32_t capacity) const {
    const std::size_t bytes = sizeof(IXmlNode*) * static_cast<std::size_t>(capacity);
    TXmlHeap* heap = Heap();
    return static_cast<IXmlNode**>(heap ? heap->Allocate(bytes) : ::operator new(bytes));
}

void TXmlNodeList::FreeItems(IXmlNode** items, std::int32_t capacity) const noexcept {
    if (items == &firstSlot_)
        return;
    if (TXmlHeap* heap = Heap())
        heap->Free(items, sizeof(IXmlNode*) * static_cast<std::size_t>(capacity));
    else
        ::operator delete(items);
}

Ref<IXmlNode> IXmlNodeList::ItemAt(std::int32_t index) const {
    if (index < 0 || index >= count_)
        IndexOutOfRange(index);
    return NodeRef(items_[index]);
}

void IXmlNodeList::SwapItems(std::int32_t index1, std::int32_t index2) {
    if (index1 < 0 || index1 >= count_ || index2 < 0 || index2 >= count_)
        return;
    std::swap(items_[index1], items_[index2]);
}

void TXmlNodeList::MoveToArray(std::int32_t capacity) {
    IXmlNode** items = AllocateItems(capacity);
    if (count_)
        std::memcpy(items, items_, sizeof(IXmlNode*) * std::size_t(count_));
    FreeItems(items_, capacity_);
    items_ = items;
    capacity_ = capacity;
}

void TXmlNodeList::Grow() {
    MoveToArray(NextCapacity(capacity_));
}

void TXmlNodeList::ShrinkSlowly() noexcept {
    // The array freed goes to the heap's list of its size, where the next
    // list to grow that far takes it.
    try {
        MoveToArray(count_);
    } catch (...) {
    }
}

void TXmlNodeList::Leave(IXmlNode* node, bool stillListed) const noexcept {
    // A node listed twice, or moved on from a list its parent has left, may
    // have another parent by now; only a link to this owner is ours to clear.
    // A node that still holds another slot here keeps it: adoption reads the
    // link to see that the owner holds the node, and without it the owner
    // could move into the node uncopied (a cycle).
    IXmlNode* owner = Owner();
    if (!owner) {
        TXmlObjects::DropHeld(*node);
        return;
    }
    if (ParentOf(*node) == owner && !stillListed)
        TXmlNodeState::Parent(*node) = nullptr;
    TXmlObjects::Drop(*node);
}

void TXmlNodeList::ClearItems() noexcept {
    const std::int32_t n = count_;
    count_ = 0;
    // Leaving reads each node, which a large tree has long pushed out of the
    // cache: asking for the nodes a few slots ahead overlaps the misses.
    constexpr std::int32_t kAhead = 4;
    for (std::int32_t i = 0; i < n; ++i) {
        if (i + kAhead < n)
            __builtin_prefetch(items_[i + kAhead]);
        Leave(items_[i], false);
    }
}

void TXmlNodeList::Orphan() noexcept {
    IXmlNode* owner = Owner();
    if (!owner)
        return;
    for (std::int32_t i = 0; i < count_; ++i)
        if (ParentOf(*items_[i]) == owner)
            TXmlNodeState::Parent(*items_[i]) = nullptr;
    // The slots are held from outside a tree from now on: the heap counts
    // them, so that the tree they are in is not freed whole under them.
    TXmlHeap& heap = HeapOf(*owner);
    heap.held += count_;
    orphanHeap_ = &heap;
    classBits_ = kOrphaned;
}

void TXmlNodeList::DeleteItem(std::int32_t index) {
    if (index < 0 || index >= count_)
        IndexOutOfRange(index);
    IXmlNode* node = items_[index];
    std::memmove(items_ + index, items_ + index + 1,
                 sizeof(IXmlNode*) * std::size_t(count_ - index - 1));
    --count_;
    Leave(node, IndexOfItem(node) >= 0);
}

void TXmlNodeList::RemoveItemsIf(bool (*remove)(const IXmlNode& node)) noexcept {
    std::int32_t kept = 0;
    const std::int32_t n = count_;
    for (std::int32_t i = 0; i < n; ++i) {
        IXmlNode* node = items_[i];
        if (remove(*node)) {
            // The test reads the node alone, so all its slots go together.
            --count_;
            Leave(node, false);
        } else {
            items_[kept++] = node;
        }
    }
}

std::int32_t TXmlNodeList::IndexOfItem(const IXmlNode* node) const noexcept {
    for (std::int32_t i = 0; i < count_; ++i)
        if (items_[i] == node)
            return i;
    return -1;
}

IXmlNode* TXmlNodeList::Adopt(IXmlNode* node, Ref<IXmlNode>& keep) const {
    if (!Owner())
        return node;
    IXmlNode& owner = *Owner();
    const IXmlNode* parent = ParentOf(*node);
    const bool elsewhere = parent && parent != &owner;
    if (elsewhere || &TableOf(*node) != &TableOf(owner) || ContainsOwner(*node, owner)) {
        keep = DuplicateInto(*node, TableOf(owner), true);
        return keep.get();
    }
    return node;
}

IXmlNode* TXmlNodeList::InsertItem(IXmlNode* node, std::int32_t index) {
    if (!node)
        return nullptr;
    if (index == -1)
        index = count_;
    if (index < 0 || index > count_)
        IndexOutOfRange(index);
    EnsureRoom();
    Ref<IXmlNode> copy;
    IXmlNode* item = Adopt(node, copy);
    std::memmove(items_ + index + 1, items_ + index,
                 sizeof(IXmlNode*) * std::size_t(count_ - index));
    items_[index] = item;
    ++count_;
    if (IXmlNode* owner = Owner()) {
        TXmlObjects::Retain(*item);
        TXmlNodeState::Parent(*item) = owner;
    } else {
        TXmlObjects::RetainHeld(*item);
    }
    return item;
}

std::int32_t TXmlNodeList::RemoveItem(const IXmlNode* node) {
    const std::int32_t index = IndexOfItem(node);
    if (index >= 0)
        DeleteItem(index);
    return index;
}

IXmlNode* TXmlNodeList::ReplaceItem(std::int32_t index, IXmlNode* node) {
    if (index < 0 || index >= count_)
        IndexOutOfRange(index);
    if (!node || items_[index] == node)
        return items_[index];
    Ref<IXmlNode> copy;
    IXmlNode* item = Adopt(node, copy);
    IXmlNode* previous = items_[index];
    items_[index] = item;
    if (IXmlNode* owner = Owner()) {
        TXmlObjects::Retain(*item);
        TXmlNodeState::Parent(*item) = owner;
    } else {
        TXmlObjects::RetainHeld(*item);
    }
    Leave(previous, IndexOfItem(previous) >= 0);
    return item;
}

} // namespace ruz
