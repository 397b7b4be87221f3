#include "xml/internal/node.h"
#include "xml/internal/node_heap.h"

#include "runtime/exception.h"
#include "runtime/format.h"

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
bool ContainsOwner(const TXmlNode& node, const TXmlNode& owner) noexcept {
    if (&node == &owner)
        return true;
    // Only a node with children can be an ancestor; a fresh node (what the
    // parser and the make operations attach) costs no walk.
    if (node.ChildCount() == 0)
        return false;
    for (const TXmlNode* p = owner.Parent(); p; p = p->Parent())
        if (p == &node)
            return true;
    return false;
}

} // namespace

Ref<TXmlNodeList> TXmlNodeList::CreateChildList(TXmlNode& owner) {
    TXmlHeap& heap = owner.Heap();
    // The constructor cannot throw: nothing to free on failure.
    return FirstRef(new (heap.Allocate(sizeof(TXmlNodeList))) TXmlNodeList(&owner));
}

Ref<TXmlNodeList> TXmlNodeList::CreateSelection() {
    return Ref<TXmlNodeList>(new TXmlNodeList(nullptr));
}

TXmlNodeList::~TXmlNodeList() {
    ClearItems();
    FreeItems(items_, capacity_);
}

TXmlHeap* TXmlNodeList::HeapOf() const noexcept {
    switch (classBits_) {
    case kOwned:
        return &owner_->Heap();
    case kOrphaned:
        return orphanHeap_;
    default:
        return nullptr;
    }
}

TXmlNode** TXmlNodeList::AllocateItems(std::int32_t capacity) const {
    const std::size_t bytes = sizeof(TXmlNode*) * static_cast<std::size_t>(capacity);
    TXmlHeap* heap = HeapOf();
    return static_cast<TXmlNode**>(heap ? heap->Allocate(bytes) : ::operator new(bytes));
}

void TXmlNodeList::FreeItems(TXmlNode** items, std::int32_t capacity) const noexcept {
    if (items == &firstSlot_)
        return;
    if (TXmlHeap* heap = HeapOf())
        heap->Free(items, sizeof(TXmlNode*) * static_cast<std::size_t>(capacity));
    else
        ::operator delete(items);
}

TXmlNode* TXmlNodeList::ItemAt(std::int32_t index) const {
    if (index < 0 || index >= count_)
        IndexOutOfRange(index);
    return items_[index];
}

void TXmlNodeList::SwapItems(std::int32_t index1, std::int32_t index2) noexcept {
    if (index1 < 0 || index1 >= count_ || index2 < 0 || index2 >= count_)
        return;
    std::swap(items_[index1], items_[index2]);
}

void TXmlNodeList::MoveToArray(std::int32_t capacity) {
    TXmlNode** items = AllocateItems(capacity);
    if (count_)
        std::memcpy(items, items_, sizeof(TXmlNode*) * std::size_t(count_));
    FreeItems(items_, capacity_);
    items_ = items;
    capacity_ = capacity;
}

void TXmlNodeList::Grow() {
    MoveToArray(NextCapacity(capacity_));
}

void TXmlNodeList::Leave(TXmlNode* node, bool stillListed) const noexcept {
    // A node listed twice, or moved on from a list its parent has left, may
    // have another parent by now; only a link to this owner is ours to clear.
    // A node that still holds another slot here keeps it: adoption reads the
    // link to see that the owner holds the node, and without it the owner
    // could move into the node uncopied (a cycle).
    TXmlNode* owner = Owner();
    if (owner && node->parent_ == owner && !stillListed)
        node->parent_ = nullptr;
    node->Release();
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
    TXmlNode* owner = Owner();
    if (!owner)
        return;
    for (std::int32_t i = 0; i < count_; ++i)
        if (items_[i]->parent_ == owner)
            items_[i]->parent_ = nullptr;
    orphanHeap_ = &owner->Heap();
    classBits_ = kOrphaned;
}

void TXmlNodeList::DeleteItem(std::int32_t index) {
    if (index < 0 || index >= count_)
        IndexOutOfRange(index);
    TXmlNode* node = items_[index];
    std::memmove(items_ + index, items_ + index + 1,
                 sizeof(TXmlNode*) * std::size_t(count_ - index - 1));
    --count_;
    Leave(node, IndexOfItem(node) >= 0);
}

void TXmlNodeList::RemoveItemsIf(bool (*remove)(const TXmlNode& node)) noexcept {
    std::int32_t kept = 0;
    const std::int32_t n = count_;
    for (std::int32_t i = 0; i < n; ++i) {
        TXmlNode* node = items_[i];
        if (remove(*node)) {
            // The test reads the node alone, so all its slots go together.
            --count_;
            Leave(node, false);
        } else {
            items_[kept++] = node;
        }
    }
}

std::int32_t TXmlNodeList::IndexOfItem(const TXmlNode* node) const noexcept {
    for (std::int32_t i = 0; i < count_; ++i)
        if (items_[i] == node)
            return i;
    return -1;
}

TXmlNode* TXmlNodeList::Adopt(TXmlNode* node, Ref<TXmlNode>& keep) const {
    if (!Owner())
        return node;
    TXmlNode& owner = *Owner();
    const bool elsewhere = node->parent_ && node->parent_ != &owner;
    if (elsewhere || &node->NameTable() != &owner.NameTable() || ContainsOwner(*node, owner)) {
        keep = node->DuplicateInto(owner.NameTable(), true);
        return keep.get();
    }
    return node;
}

TXmlNode* TXmlNodeList::InsertItem(TXmlNode* node, std::int32_t index) {
    if (!node)
        return nullptr;
    if (index == -1)
        index = count_;
    if (index < 0 || index > count_)
        IndexOutOfRange(index);
    EnsureRoom();
    Ref<TXmlNode> copy;
    TXmlNode* item = Adopt(node, copy);
    std::memmove(items_ + index + 1, items_ + index,
                 sizeof(TXmlNode*) * std::size_t(count_ - index));
    items_[index] = item;
    ++count_;
    item->AddRef();
    if (TXmlNode* owner = Owner())
        item->parent_ = owner;
    return item;
}

std::int32_t TXmlNodeList::RemoveItem(const TXmlNode* node) {
    const std::int32_t index = IndexOfItem(node);
    if (index >= 0)
        DeleteItem(index);
    return index;
}

TXmlNode* TXmlNodeList::ReplaceItem(std::int32_t index, TXmlNode* node) {
    if (index < 0 || index >= count_)
        IndexOutOfRange(index);
    if (!node || items_[index] == node)
        return items_[index];
    Ref<TXmlNode> copy;
    TXmlNode* item = Adopt(node, copy);
    TXmlNode* previous = items_[index];
    items_[index] = item;
    item->AddRef();
    if (TXmlNode* owner = Owner())
        item->parent_ = owner;
    Leave(previous, IndexOfItem(previous) >= 0);
    return item;
}

} // namespace ruz
