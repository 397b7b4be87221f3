// Internal: a node's attributes, in the order they were first set, each name
// at most once. The array grows by the list growth step and never shrinks;
// beyond a handful of entries an index by name id keeps look-ups constant,
// so an element with a great many attributes stays fast to build and read.
// The array lives in the heap of the node that owns the store; the node
// holds a pointer to it, and a store is the view of that pointer.
#pragma once

#include "ruzAzuruz/variant.h"
#include "ruzAzuruz/xml_types.h"
#include "xml/internal/heap.h"
#include "xml/internal/name_table.h"

#include <cstdint>
#include <new>
#include <span>
#include <utility>

namespace ruz {

struct TXmlAttrData {
    XmlNameId id = nullptr;
    rt::Variant value;
};

struct TXmlAttrIndex;

// The entries follow the header in the same block; only the first `count`
// of them are constructed.
struct TXmlAttrBlock {
    std::int32_t count;
    std::int32_t capacity;
    TXmlAttrIndex* index; // only beyond TXmlAttrStore::kIndexFrom entries
    TXmlHeap* heap;
    TXmlAttrData* Items() noexcept { return reinterpret_cast<TXmlAttrData*>(this + 1); }
};
static_assert(sizeof(TXmlAttrBlock) % alignof(TXmlAttrData) == 0);

class TXmlAttrStore {
public:
    /// The attributes whose array `block` points at (null while there is none).
    explicit TXmlAttrStore(TXmlAttrBlock*& block) noexcept : block_(block) {}
    TXmlAttrStore(const TXmlAttrStore&) = delete;
    TXmlAttrStore& operator=(const TXmlAttrStore&) = delete;
    /// Frees the entries and the array.
    void Release() noexcept;

    std::int32_t Count() const noexcept { return block_ ? block_->count : 0; }
    std::int32_t Capacity() const noexcept { return block_ ? block_->capacity : 0; }
    std::span<const TXmlAttrData> Items() const noexcept;
    /// Unchecked: `index` must lie in 0 .. count-1.
    const TXmlAttrData& At(std::int32_t index) const noexcept { return Items()[index]; }

    /// The entry with that id, or null.
    const TXmlAttrData* Find(XmlNameId id) const noexcept;
    /// Room for `capacity` entries in all; never shrinks.
    void Reserve(TXmlHeap& heap, std::int32_t capacity);
    /// Replaces the value of an existing entry, or appends a new one.
    void Set(TXmlHeap& heap, XmlNameId id, rt::Variant&& value);
    /// Appends an entry whose id is not in the store yet; the room for it
    /// must be reserved.
    void AppendNew(XmlNameId id, rt::Variant&& value) noexcept {
        const std::int32_t position = block_->count;
        new (&block_->Items()[position]) TXmlAttrData{id, std::move(value)};
        ++block_->count;
        UseName(id);
        if (block_->index || block_->count > kIndexFrom)
            Indexed(id, position);
    }
    /// Later entries move down one place; false when there was no such entry.
    bool Remove(XmlNameId id) noexcept;
    /// Count 0; the capacity stays.
    void RemoveAll() noexcept;
    /// Replaces the content by copies of `other`'s entries, in order.
    void AssignFrom(TXmlHeap& heap, const TXmlAttrStore& other);
    /// Gives every entry the id `map(id)`; distinct ids must stay distinct.
    template <class Map>
    void RenameAll(Map map);

    static constexpr std::int32_t kIndexFrom = 12;

private:
    std::int32_t Position(XmlNameId id) const noexcept;
    void Reindex() noexcept;
    /// Adds the entry at `position` to the index, or makes the index anew.
    void Indexed(XmlNameId id, std::int32_t position) noexcept;
    static void Free(TXmlAttrBlock* block) noexcept;

    TXmlAttrBlock*& block_;
};

template <class Map>
void TXmlAttrStore::RenameAll(Map map) {
    if (!block_)
        return;
    for (std::int32_t i = 0; i < block_->count; ++i) {
        XmlNameId& id = block_->Items()[i].id;
        const XmlNameId renamed = map(id);
        UseName(renamed);
        UnuseName(std::exchange(id, renamed));
    }
    Reindex();
}

} // namespace ruz
