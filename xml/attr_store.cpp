/*
 * Holds attributes as id and value entries in the order they were added, in one allocated block,
 * and finds them by name id. Find, Set and Remove go through Position, which probes the hash index
 * when there is one and scans the entries otherwise. Set grows the block through Reserve and then
 * extends the index or has Reindex rebuild it; Remove and AssignFrom rebuild it because positions
 * change. Slots from count up to capacity stay constructed, so entries are assigned into place and
 * Free destroys by capacity, not by count.
 */
#include "xml/internal/attr_store.h"

#include "xml/internal/node_list.h"

#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace ruz {

// Positions by name id, open addressing; -1 marks a free slot. The index is
// an accelerator only: when memory for it cannot be had the store goes on
// without it and searches linearly.
struct TXmlAttrStore::Index {
    // The size is a power of two, so that a mask can wrap positions, and at least half the slots
    // stay free, so that probing meets a -1.
    std::vector<std::int32_t> slots;

    // Hashes the id's address, not the name's text. The shifts bring high bits down into the low
    // ones that the mask keeps; aligned addresses differ little there.
    static std::size_t Slot(XmlNameId id, std::size_t mask) noexcept {
        auto h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(id));
        h ^= h >> 29;
        h *= 0xbf58476d1ce4e5b9ULL;
        h ^= h >> 32;
        return static_cast<std::size_t>(h) & mask;
    }
    // The id must not be in the index yet: this looks for a free slot and compares no ids.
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
    return {block_->items, static_cast<std::size_t>(block_->count)};
}

TXmlAttrStore::~TXmlAttrStore() {
    Free(block_);
}

void TXmlAttrStore::Free(Block* block) noexcept {
    if (!block)
        return;
    delete block->index;
    for (std::int32_t i = 0; i < block->capacity; ++i)
        block->items[i].~TXmlAttrData();
    block->~Block();
    ::operator delete(block);
}

std::int32_t TXmlAttrStore::Position(XmlNameId id) const noexcept {
    if (!block_)
        return -1;
    if (const Index* index = block_->index) {
        const std::size_t mask = index->slots.size() - 1;
        for (std::size_t i = Index::Slot(id, mask);; i = (i + 1) & mask) {
            const std::int32_t p = index->slots[i];
            if (p < 0)
                return -1;
            if (block_->items[p].id == id)
                return p;
        }
    }
    for (std::int32_t i = 0; i < block_->count; ++i)
        if (block_->items[i].id == id)
            return i;
    return -1;
}

const TXmlAttrData* TXmlAttrStore::Find(XmlNameId id) const noexcept {
    const std::int32_t p = Position(id);
    return p < 0 ? nullptr : &block_->items[p];
}

// The capacity must not be below the current count, since the entries are moved without a check.
void TXmlAttrStore::Reserve(std::int32_t capacity) {
    // One allocation holds the header and every slot; all slots hold a
    // constructed (empty) entry so that growth and removal stay simple.
    constexpr std::size_t header =
        (sizeof(Block) + alignof(TXmlAttrData) - 1) / alignof(TXmlAttrData) * alignof(TXmlAttrData);
    void* raw = ::operator new(header + sizeof(TXmlAttrData) * static_cast<std::size_t>(capacity));
    auto* items = reinterpret_cast<TXmlAttrData*>(static_cast<unsigned char*>(raw) + header);
    for (std::int32_t i = 0; i < capacity; ++i)
        new (&items[i]) TXmlAttrData();
    auto* block = new (raw) Block{0, capacity, nullptr, items};
    if (block_) {
        for (std::int32_t i = 0; i < block_->count; ++i)
            items[i] = std::move(block_->items[i]);
        block->count = block_->count;
        // Entries keep their positions, so the index stays valid. The old block is left with null,
        // or Free would delete the index just handed over.
        block->index = std::exchange(block_->index, nullptr);
        Free(block_);
    }
    block_ = block;
}

void TXmlAttrStore::Reindex() noexcept {
    if (!block_)
        return;
    delete std::exchange(block_->index, nullptr);
    if (block_->count <= kIndexFrom)
        return;
    // Doubles until there are two slots per entry: 16 entries fit in 32 slots, 17 need 34 and get
    // 64.
    std::size_t size = 32;
    while (size < static_cast<std::size_t>(block_->count) * 2)
        size *= 2;
    try {
        auto index = std::make_unique<Index>();
        index->slots.assign(size, -1);
        for (std::int32_t i = 0; i < block_->count; ++i)
            index->Add(block_->items[i].id, i);
        block_->index = index.release();
    } catch (const std::bad_alloc&) {
        // Searches go linear; nothing else changes.
    }
}

void TXmlAttrStore::Set(XmlNameId id, rt::Variant value) {
    const std::int32_t p = Position(id);
    if (p >= 0) {
        block_->items[p].value = std::move(value);
        return;
    }
    // Growing comes before any entry is touched, so a failed allocation leaves the store as it
    // was.
    if (Count() == Capacity())
        Reserve(NextCapacity(Capacity()));
    const std::int32_t position = block_->count;
    block_->items[position].id = id;
    block_->items[position].value = std::move(value);
    ++block_->count;
    Index* index = block_->index;
    if (!index || static_cast<std::size_t>(block_->count) * 2 > index->slots.size())
        Reindex();
    else
        index->Add(id, position);
}

bool TXmlAttrStore::Remove(XmlNameId id) noexcept {
    const std::int32_t p = Position(id);
    if (p < 0)
        return false;
    TXmlAttrData* items = block_->items;
    for (std::int32_t i = p + 1; i < block_->count; ++i)
        items[i - 1] = std::move(items[i]);
    --block_->count;
    items[block_->count].id = nullptr;
    items[block_->count].value.Clear();
    // Later entries moved down by one, so their recorded positions are stale.
    Reindex();
    return true;
}

// Keeps the block and its capacity for the next entries.
void TXmlAttrStore::RemoveAll() noexcept {
    if (!block_)
        return;
    for (std::int32_t i = 0; i < block_->count; ++i) {
        block_->items[i].id = nullptr;
        block_->items[i].value.Clear();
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
    for (std::int32_t i = 0; i < n; ++i)
        block_->items[i] = other.block_->items[i];
    // Set last: if copying a value throws, the store still counts as empty.
    block_->count = n;
    Reindex();
}

} // namespace ruz
