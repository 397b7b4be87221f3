// A node's attribute array: entries in order, an index by name id beyond a
// dozen of them.
#include "xml/internal/attribute_store.h"

#include "xml/internal/lists.h"

#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace ruz {

// Positions by name id, open addressing; -1 marks a free slot. The index is
// an accelerator only: when memory for it cannot be had the store goes on
// without it and searches linearly.
struct TXmlAttrIndex {
    // Reindex sizes this to a power of two, at least twice the entry count. Masking needs the
    // first, and the second leaves free slots that end a search.
    std::vector<std::int32_t> slots;

    // Works on the address of the id. The result depends on the mask, so an index of another size
    // needs every id placed anew.
    static std::size_t Slot(XmlNameId id, std::size_t mask) noexcept {
        auto h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(id));
        h ^= h >> 29;
        h *= 0xbf58476d1ce4e5b9ULL;
        h ^= h >> 32;
        return static_cast<std::size_t>(h) & mask;
    }
    // Takes the next free slot after a collision, wrapping from the last to the first. It does not
    // detect an id that is already present.
    void Add(XmlNameId id, std::int32_t position) noexcept {
        const std::size_t mask = slots.size() - 1;
        std::size_t i = Slot(id, mask);
        while (slots[i] >= 0)
            i = (i + 1) & mask;
        slots[i] = position;
    }
};

std::span<const TXmlAttrData> TXmlAttrStore::Items() const noexcept {
    if (!block_)
        return {};
    return {block_->Items(), static_cast<std::size_t>(block_->count)};
}

// Gives up the name uses as well as the memory. The block pointer is null afterwards, so a second
// call does nothing.
void TXmlAttrStore::Release() noexcept {
    if (block_)
        for (const TXmlAttrData& item : Items())
            UnuseName(item.id);
    Free(std::exchange(block_, nullptr));
}

void TXmlAttrStore::Free(TXmlAttrBlock* block) const noexcept {
    if (!block)
        return;
    delete block->index;
    TXmlAttrData* items = block->Items();
    for (std::int32_t i = 0; i < block->count; ++i)
        items[i].value.Destroy(heap_);
    heap_.Free(block, sizeof(TXmlAttrBlock) + sizeof(TXmlAttrData) * std::size_t(block->capacity));
}

std::int32_t TXmlAttrStore::Position(XmlNameId id) const noexcept {
    if (!block_)
        return -1;
    if (const TXmlAttrIndex* index = block_->index) {
        const std::size_t mask = index->slots.size() - 1;
        // Collisions sit in the slots that follow, so the search goes on until the id or a free
        // slot turns up; a free slot proves the id absent.
        for (std::size_t i = TXmlAttrIndex::Slot(id, mask);; i = (i + 1) & mask) {
            const std::int32_t p = index->slots[i];
            if (p < 0)
                return -1;
            if (block_->Items()[p].id == id)
                return p;
        }
    }
    const TXmlAttrData* items = block_->Items();
    for (std::int32_t i = 0; i < block_->count; ++i)
        if (items[i].id == id)
            return i;
    return -1;
}

// The pointer leads into the block: growth moves the entries elsewhere and Remove shifts them, so
// it must not be kept across changes.
const TXmlAttrData* TXmlAttrStore::Find(XmlNameId id) const noexcept {
    const std::int32_t p = Position(id);
    return p < 0 ? nullptr : &block_->Items()[p];
}

void TXmlAttrStore::Grow(std::int32_t capacity) {
    TXmlAttrBlock* block = NewBlock(capacity);
    TXmlAttrData* from = block_->Items();
    TXmlAttrData* to = block->Items();
    for (std::int32_t i = 0; i < block_->count; ++i)
        new (&to[i]) TXmlAttrData(std::move(from[i]));
    block->count = block_->count;
    block->index = std::exchange(block_->index, nullptr);
    Free(block_);
    block_ = block;
}

void TXmlAttrStore::Reindex() noexcept {
    if (!block_)
        return;
    delete std::exchange(block_->index, nullptr);
    if (block_->count <= kIndexFrom)
        return;
    std::size_t size = 32;
    while (size < static_cast<std::size_t>(block_->count) * 2)
        size *= 2;
    try {
        auto index = std::make_unique<TXmlAttrIndex>();
        index->slots.assign(size, -1);
        for (std::int32_t i = 0; i < block_->count; ++i)
            index->Add(block_->Items()[i].id, i);
        block_->index = index.release();
        heap_.MarkForeign();
    } catch (const std::bad_alloc&) {
        // Searches go linear; nothing else changes.
    }
}

void TXmlAttrStore::Set(XmlNameId id, TXmlAttrValue&& value) {
    const std::int32_t p = Position(id);
    if (p >= 0) {
        if (value.OwnsBlock())
            heap_.MarkForeign();
        block_->Items()[p].value.Replace(heap_, std::move(value));
        return;
    }
    if (Count() == Capacity()) {
        try {
            Reserve(NextCapacity(Capacity()));
        } catch (...) {
            value.Release(heap_);
            throw;
        }
    }
    AppendNew(id, std::move(value));
}

// Expects the new entry to be counted already, because Reindex covers the entries below count.
// With 32 slots, the 17th entry triggers a rebuild.
void TXmlAttrStore::Indexed(XmlNameId id, std::int32_t position) noexcept {
    // Most elements have a few attributes, searched without an index.
    if (TXmlAttrIndex* index = block_->index) {
        if (static_cast<std::size_t>(block_->count) * 2 > index->slots.size())
            Reindex();
        else
            index->Add(id, position);
    } else if (block_->count > kIndexFrom) {
        // Reached when the count first passes the limit, and again on later additions if memory
        // for the index was lacking.
        Reindex();
    }
}

bool TXmlAttrStore::Remove(XmlNameId id) noexcept {
    const std::int32_t p = Position(id);
    if (p < 0)
        return false;
    TXmlAttrData* items = block_->Items();
    UnuseName(items[p].id);
    items[p].value.Release(heap_);
    for (std::int32_t i = p + 1; i < block_->count; ++i) {
        items[i - 1].id = items[i].id;
        items[i - 1].value.Replace(heap_, std::move(items[i].value));
    }
    --block_->count;
    items[block_->count].value.Destroy(heap_);
    Reindex();
    return true;
}

void TXmlAttrStore::RemoveAll() noexcept {
    if (!block_)
        return;
    TXmlAttrData* items = block_->Items();
    for (std::int32_t i = 0; i < block_->count; ++i) {
        UnuseName(items[i].id);
        items[i].value.Destroy(heap_);
    }
    block_->count = 0;
    delete std::exchange(block_->index, nullptr);
}

void TXmlAttrStore::AssignFrom(const TXmlAttrStore& other) {
    RemoveAll();
    const std::int32_t n = other.Count();
    if (n == 0)
        return;
    if (Capacity() < n)
        Reserve(other.Capacity());
    const TXmlAttrData* from = other.block_->Items();
    TXmlAttrData* to = block_->Items();
    // The count follows each entry made: a copy that fails to find memory
    // for a long text leaves the entries before it.
    for (std::int32_t i = 0; i < n; ++i) {
        if (from[i].value.OwnsBlock())
            heap_.MarkForeign();
        new (&to[i]) TXmlAttrData{from[i].id, from[i].value.CopyInto(heap_)};
        UseName(to[i].id);
        block_->count = i + 1;
    }
    Reindex();
}

} // namespace ruz
