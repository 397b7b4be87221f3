// Internal: the ordered node list, either a node's child list (its items'
// parent is the owner, and nodes entering it are adopted) or a selection
// (references to found nodes, left as they are).
#pragma once

#include "ruzAzuruz/xml_interfaces.h"
#include "xml/internal/object.h"

#include <cstdint>
#include <span>
#include <utility>

namespace ruz {

class TXmlHeap;

/// The capacity after `capacity` when a list or attribute array is full:
/// 4, 8, 12, 28, 44, 60, 76, 95, 118, ...
std::int32_t NextCapacity(std::int32_t capacity);

class TXmlNodeList final : public IXmlNodeList {
public:
    /// The child list of `owner` (ObtainChildren makes it).
    static Ref<TXmlNodeList> CreateChildList(IXmlNode& owner);
    /// An empty selection list. It keeps no owner link: nothing reads it, and
    /// the searched node may go before the list does.
    static Ref<TXmlNodeList> CreateSelection();

    /// Unchecked: `index` must lie in 0 .. count-1. Slots never hold null.
    IXmlNode* Item(std::int32_t index) const noexcept { return items_[index]; }
    std::span<IXmlNode* const> Items() const noexcept {
        return {items_, static_cast<std::size_t>(count_)};
    }
    std::int32_t Capacity() const noexcept { return capacity_; }
    /// Room for `count` items in all, so that appending them allocates once.
    /// A count read from input must first be bounded by what the input can
    /// still hold, or corrupt data could ask for any amount of memory.
    void Reserve(std::int32_t count) {
        if (count <= capacity_)
            return;
        if (count == 1)
            capacity_ = 1; // the list's own slot
        else
            MoveToArray(count);
    }
    /// The node whose children these are; null for a selection and for a
    /// child list whose node has gone.
    IXmlNode* Owner() const noexcept { return classBits_ == kOwned ? owner_ : nullptr; }
    bool IsChildList() const noexcept { return classBits_ != kSelection; }

    /// Gives back the slots a finished list leaves unused when they are
    /// worth a move (a load ends each element's children this way); the
    /// items stay. Without memory for the move it stays as it is.
    void ShrinkToFit() noexcept {
        if (capacity_ - count_ >= kShrinkFrom && count_ > 1)
            ShrinkSlowly();
    }
    /// Releases every item in order (a child loses its parent link first);
    /// the capacity stays.
    void ClearItems() noexcept;
    /// Takes the item out and releases it. Raises for an index outside
    /// 0 .. count-1.
    void DeleteItem(std::int32_t index);
    /// The first slot holding that very node, or -1.
    std::int32_t IndexOfItem(const IXmlNode* node) const noexcept;
    /// Inserts at `index` (-1: at the end). A child list adopts the node: it
    /// moves in when it has no other parent and shares the owner's name
    /// table, otherwise a deep copy moved to the owner's table goes in its
    /// place. Null does nothing. Returns the node now in the list.
    IXmlNode* InsertItem(IXmlNode* node, std::int32_t index = -1);
    /// Appends a node just made in the owner's table, taking over the
    /// caller's reference (the parser's path: nothing to adopt, no count to
    /// raise). On failure the node stays with the caller.
    inline void AppendMade(Ref<IXmlNode>&& node);
    /// IndexOfItem, then DeleteItem; the index it had, or -1. A node listed
    /// more than once keeps its parent link until its last slot goes.
    std::int32_t RemoveItem(const IXmlNode* node);
    /// The adopted node replaces the item at `index`, which leaves as by
    /// DeleteItem. Null does nothing. Returns the node now in the slot.
    IXmlNode* ReplaceItem(std::int32_t index, IXmlNode* node);
    /// Removes, in one pass, every item for which `remove(node)` is true,
    /// each as by DeleteItem.
    void RemoveItemsIf(bool (*remove)(const IXmlNode& node)) noexcept;

    /// A new child list takes in the child its owner held without one.
    void TakeSoleChild(IXmlNode* child) noexcept {
        firstSlot_ = child;
        capacity_ = 1;
        count_ = 1;
    }

    /// The owner goes: its children stay listed but parentless.
    void Orphan() noexcept;

private:
    friend class IXmlBase;

    /// A child list of `owner`, or a selection when it is null.
    explicit TXmlNodeList(IXmlNode* owner) noexcept {
        owner_ = owner;
        classBits_ = owner ? kOwned : kSelection;
    }
    ~TXmlNodeList();

    /// The node that goes into the list in place of `node` (itself or a copy);
    /// `keep` holds a copy alive until the list has taken it.
    IXmlNode* Adopt(IXmlNode* node, Ref<IXmlNode>& keep) const;
    void EnsureRoom() {
        if (count_ == capacity_)
            Grow();
    }
    void Grow();
    void ShrinkSlowly() noexcept;
    // Fewer unused slots than this are not worth a new array.
    static constexpr std::int32_t kShrinkFrom = 4;
    /// The items move to a new array of `capacity` (more than 1) slots.
    void MoveToArray(std::int32_t capacity);
    IXmlNode** AllocateItems(std::int32_t capacity) const;
    void FreeItems(IXmlNode** items, std::int32_t capacity) const noexcept;
    /// Releases a node that left a slot; its parent link goes with its last slot.
    void Leave(IXmlNode* node, bool stillListed) const noexcept;
    // A child list and its array live in its node's heap: it reaches the
    // heap through the node while it has one (kOwned), and keeps it in the
    // same place once the node has gone (kOrphaned). A selection has neither.
    // Only an owned list's slots are references inside a tree; those of the
    // others are held from outside, as a client's Ref is.

public:
    /// The heap of the list and its array; null for a selection.
    TXmlHeap* Heap() const noexcept;
};

// The parser's and the binary reader's append, in line: most children join
// a list that has room.
inline void TXmlNodeList::AppendMade(Ref<IXmlNode>&& node) {
    EnsureRoom();
    if (IXmlNode* owner = Owner()) {
        IXmlNode* item = TXmlObjects::IntoTree(std::move(node));
        items_[count_++] = item;
        TXmlNodeState::Parent(*item) = owner;
    } else {
        items_[count_++] = node.Detach();
    }
}

/// Every node list is a TXmlNodeList.
inline TXmlNodeList& ListOf(IXmlNodeList& list) noexcept {
    return static_cast<TXmlNodeList&>(list);
}
inline const TXmlNodeList& ListOf(const IXmlNodeList& list) noexcept {
    return static_cast<const TXmlNodeList&>(list);
}

} // namespace ruz
