// Internal: where a name table's nodes, child lists and attribute arrays live.
//
// A loaded document is millions of small blocks that are made together and
// mostly freed together. The heap carves them out of large chunks and keeps
// freed blocks on a list per size, so a load makes a few dozen allocations
// instead of several per element, and freeing a tree never goes back to the
// general allocator block by block.
//
// Freed blocks wait on their size's list only until enough has been freed to
// be worth a sweep (see Settle): a sweep finds the chunks that no live block
// uses any more and gives them back, so a node a client keeps pins its own
// chunk and no other, and a table that serves document after document of any
// shape holds about what its live trees need.
//
// Every block knows its heap through its owner (a node records the heap it
// was made in). The heap is part of its table (a small document costs no
// allocation for it); it starts holding blocks when the first node is made
// and gives back everything with its last block. While it holds blocks it
// holds one reference to its table, which is how every node keeps its table:
// one atomic count for the heap instead of one per node. A heap is used by
// one thread at a time, like the tree it holds, so its own counts are not
// atomic.
//
// Freeing whole: the heap counts the references held from outside its trees
// (TXmlHeapRefs). When the last reference to a root goes while that count is
// nil, nothing but that tree lives here, and its chunks go back at once
// without a visit to any node (DropWhole). That needs everything the tree
// holds elsewhere to be known without a walk: blocks too large for a chunk
// are on a list of the heap's own, and values with a block of their own and
// attribute indexes mark the heap (MarkForeign), whose trees are then
// freed node by node until it is empty again.
#pragma once

#include "ruzAzuruz/xml_interfaces.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define RUZ_HEAP_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RUZ_HEAP_POISONS 1
#endif
#endif

#if defined(RUZ_HEAP_POISONS)
#include <sanitizer/asan_interface.h>
#endif

namespace ruz {

class TXmlNameTable;

/// What a load tells the heap of its input, so that the chunks a load takes
/// last are sized to what its tree still needs rather than to a whole
/// region (a document of a few megabytes would otherwise end part-way into
/// its last region, and keep the rest unused as long as it lives).
struct TXmlLoadGauge {
    /// Bytes of the input not read yet, asked for only when a chunk is made.
    std::size_t (*bytesLeft)(const void* reader) noexcept;
    const void* reader;
    std::size_t inputBytes;
};

class TXmlHeap : public TXmlHeapRefs {
public:
    TXmlHeap(const TXmlHeap&) = delete;
    TXmlHeap& operator=(const TXmlHeap&) = delete;

    /// The table of every node made here.
    TXmlNameTable& Table() const noexcept { return *table_; }

    /// `size` bytes aligned for any node field; raises std::bad_alloc.
    void* Allocate(std::size_t size) {
        // Most blocks come off a free list or the current chunk, in line.
        const std::size_t rounded = Rounded(size);
        if (rounded <= kLargest) {
            if (FreeBlock* head = free_[rounded / kGrain]) {
                Unpoison(head, rounded);
                free_[rounded / kGrain] = head->next;
                ++live_;
                return head;
            }
            if (static_cast<std::size_t>(end_ - next_) >= rounded) {
                void* block = next_;
                next_ += rounded;
                Unpoison(block, rounded);
                ++live_;
                return block;
            }
        }
        return AllocateSlowly(size);
    }
    /// Takes back a block of this heap with the size it was asked for. The
    /// last block takes the heap's chunks with it, and its table reference.
    void Free(void* block, std::size_t size) noexcept {
        const std::size_t rounded = Rounded(size);
        if (rounded <= kLargest && live_ > 1) {
            Pool(block, rounded);
            --live_;
            return;
        }
        FreeSlowly(block, size);
    }

    /// A block of `text.size()` bytes holding a copy of `text`.
    char* CopyOf(std::string_view text);

    /// Constructs a T in a block of this heap.
    template <class T, class... Args>
    T* Make(Args&&... args) {
        void* block = Allocate(sizeof(T));
        try {
            return new (block) T(std::forward<Args>(args)...);
        } catch (...) {
            Free(block, sizeof(T));
            throw;
        }
    }

    /// Keeps the heap alive across a run of frees that may take its last
    /// block (a tree being destroyed); Unpin ends the run, and gives back
    /// what the run left unused.
    void Pin() noexcept { ++live_; }
    void Unpin() noexcept;
    /// Sweeps when what was freed since the last sweep is worth it: at least
    /// kSweepFloor and half of what the heap holds. The cost of a sweep is
    /// then paid for by the frees before it.
    void Settle() noexcept;

    /// Something a tree of this heap holds lies outside it (a value's own
    /// block, an attribute index): its trees are freed node by node until
    /// the heap is empty again.
    void MarkForeign() noexcept { foreign_ = true; }
    bool HoldsForeign() const noexcept { return foreign_; }
    /// Whether the tree whose last reference goes is all the heap holds, and
    /// may go with the heap's chunks: no reference from outside the trees,
    /// nothing the trees hold elsewhere.
    bool FreesWhole() const noexcept { return held == 0 && !foreign_; }
    /// Gives back every block at once, as if each had been freed: the name
    /// uses of the table's names go to nil with them.
    void DropWhole() noexcept;

    /// The load under way, or null; returns the one it replaces (a load
    /// may run inside another's event handler).
    const TXmlLoadGauge* SetGauge(const TXmlLoadGauge* gauge) noexcept {
        gaugeHeld_ = held_;
        return std::exchange(gauge_, gauge);
    }

    /// Blocks allocated and not yet freed.
    std::int64_t LiveBlocks() const noexcept { return live_; }
    /// Bytes of the chunks the heap holds, used or not.
    std::size_t HeldBytes() const noexcept { return held_; }
    /// Bytes of the current chunk not carved yet.
    std::size_t UncarvedBytes() const noexcept { return static_cast<std::size_t>(end_ - next_); }

    struct Chunk;

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    // A block too large for a chunk comes from operator new behind this
    // header, which links it into the heap's list of them.
    struct alignas(16) LargeBlock {
        LargeBlock* prev;
        LargeBlock* next;
    };
    static constexpr std::size_t kGrain = 8;
    static constexpr std::size_t kLargest = 1024; // larger blocks go to operator new
    static constexpr std::size_t kClasses = kLargest / kGrain + 1;
    static constexpr std::size_t kSweepFloor = std::size_t{1} << 20;

    static constexpr std::size_t Rounded(std::size_t size) noexcept {
        return (std::max(size, sizeof(FreeBlock)) + kGrain - 1) / kGrain * kGrain;
    }
    // Under AddressSanitizer, freed blocks and the parts of a chunk not
    // carved yet are poisoned, so that a use after free or a write past a
    // block is caught in the same heap that release builds run.
#if defined(RUZ_HEAP_POISONS)
    static void Poison(void* block, std::size_t size) noexcept {
        ASAN_POISON_MEMORY_REGION(block, size);
    }
    static void Unpoison(void* block, std::size_t size) noexcept {
        ASAN_UNPOISON_MEMORY_REGION(block, size);
    }
#else
    static void Poison(void*, std::size_t) noexcept {}
    static void Unpoison(void*, std::size_t) noexcept {}
#endif
    /// The link of a free block, which stays poisoned around the read.
    static FreeBlock* NextOf(FreeBlock* block) noexcept {
        Unpoison(block, sizeof(FreeBlock));
        FreeBlock* next = block->next;
        Poison(block, sizeof(FreeBlock));
        return next;
    }
    static void Link(FreeBlock* block, FreeBlock* next) noexcept {
        Unpoison(block, sizeof(FreeBlock));
        block->next = next;
        Poison(block, sizeof(FreeBlock));
    }

    /// Puts a freed block of `rounded` bytes on its size's list.
    void Pool(void* block, std::size_t rounded) noexcept {
        auto* freed = static_cast<FreeBlock*>(block);
        freed->next = free_[rounded / kGrain];
        Poison(freed, rounded);
        free_[rounded / kGrain] = freed;
        freedSinceSweep_ += rounded;
    }
    void* AllocateSlowly(std::size_t size);
    void FreeSlowly(void* block, std::size_t size) noexcept;

    // Only a table makes its heap, in itself (see TXmlNameTable::Heap).
    friend class TXmlNameTable;
    explicit TXmlHeap(TXmlNameTable& table) noexcept : table_(&table) {
        std::memset(free_, 0, sizeof free_); // a table is made per document: one wide store
    }
    ~TXmlHeap();
    void* Carve(std::size_t size);
    /// The size of a chunk smaller than a region that, by the load's gauge,
    /// holds what the load still needs and `size` more; 0 when a region is
    /// what it needs.
    std::size_t GaugedChunkSize(std::size_t size) const noexcept;
    /// Puts what is left of the current chunk on the free lists.
    void RetireCurrentChunk() noexcept;
    /// Gives back every chunk none of whose blocks is in use.
    void Sweep() noexcept;
    void ReleaseChunk(Chunk* chunk) noexcept;
    /// Gives back every chunk; `clearLists` empties the free lists too (a
    /// heap that goes with its table need not).
    void ReleaseChunks(bool clearLists = true) noexcept;
    void* AllocateLarge(std::size_t rounded);
    void FreeLarge(void* block) noexcept;
    void FreeLargeBlocks() noexcept;
    /// Gives back every chunk and drops the table reference: the heap is
    /// as its table made it.
    void Discard() noexcept;

    TXmlNameTable* table_;
    std::int64_t live_ = 0;
    char* next_ = nullptr;
    char* end_ = nullptr;
    Chunk* chunks_ = nullptr; // the current chunk first
    std::size_t nextChunkSize_ = 0;
    std::size_t held_ = 0;
    std::size_t freedSinceSweep_ = 0;
    LargeBlock* large_ = nullptr;
    const TXmlLoadGauge* gauge_ = nullptr;
    std::size_t gaugeHeld_ = 0; // held_ when the load began
    bool foreign_ = false;
    FreeBlock* free_[kClasses];
};

/// A load's gauge set on a heap for as long as the load runs.
class TXmlGaugeScope {
public:
    TXmlGaugeScope(TXmlHeap& heap, const TXmlLoadGauge& gauge) noexcept
        : heap_(heap), outer_(heap.SetGauge(&gauge)) {}
    ~TXmlGaugeScope() { heap_.SetGauge(outer_); }
    TXmlGaugeScope(const TXmlGaugeScope&) = delete;
    TXmlGaugeScope& operator=(const TXmlGaugeScope&) = delete;

private:
    TXmlHeap& heap_;
    const TXmlLoadGauge* outer_;
};

/// Characters kept in a heap whose owner knows it (a node and its Heap()):
/// a view with a block of its own, none while empty.
class THeapChars {
public:
    THeapChars() noexcept = default;
    THeapChars(const THeapChars&) = delete;
    THeapChars& operator=(const THeapChars&) = delete;

    std::string_view View() const noexcept { return {data_, size_}; }
    /// Replaces the characters; on failure they stay as they were.
    void Assign(TXmlHeap& heap, std::string_view text);
    void Release(TXmlHeap& heap) noexcept;

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
};

/// Bytes held by the chunks of every heap, and by what is kept for later
/// documents (regions, and a small document's first chunk and name table):
/// what the library's own memory amounts to.
std::size_t XmlHeapBytes() noexcept;
std::size_t XmlCachedBytes() noexcept;
/// Room for `bytes` more of what is kept for later documents, within the
/// limit SetXmlMemoryCache sets: true when it fits, and counted from then on
/// until ReleaseCachedBytes.
bool ReserveCachedBytes(std::size_t bytes) noexcept;
void ReleaseCachedBytes(std::size_t bytes) noexcept;

/// One object of `bytes` kept for whoever needs one next, counted within
/// that limit while it is kept. Any thread may keep or take; a slot made
/// with a constant is ready before any code runs, and never destroyed.
template <class T>
class TXmlSpare {
public:
    explicit constexpr TXmlSpare(std::size_t bytes) noexcept : bytes_(bytes) {}

    /// The object kept, which no longer counts; null when none is.
    T* Take() noexcept {
        if (!kept_.load(std::memory_order_relaxed))
            return nullptr;
        T* taken = kept_.exchange(nullptr, std::memory_order_acq_rel);
        if (taken)
            ReleaseCachedBytes(bytes_);
        return taken;
    }
    /// Keeps `object` when none is kept and the limit has room for it;
    /// otherwise false, and the object stays the caller's.
    bool Keep(T* object) noexcept {
        if (kept_.load(std::memory_order_relaxed) || !ReserveCachedBytes(bytes_))
            return false;
        T* none = nullptr;
        if (kept_.compare_exchange_strong(none, object, std::memory_order_acq_rel))
            return true;
        ReleaseCachedBytes(bytes_);
        return false;
    }

private:
    std::atomic<T*> kept_{nullptr};
    const std::size_t bytes_;
};

} // namespace ruz
