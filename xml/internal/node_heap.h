// Internal: where a name table's nodes, child lists and attribute arrays live.
//
// A loaded document is millions of small blocks that are made together and
// mostly freed together. The heap carves them out of large chunks and keeps
// freed blocks on a list per size, so a load makes a few dozen allocations
// instead of several per element, and freeing a tree never goes back to the
// general allocator block by block.
//
// Every block knows its heap through its owner (a node records the heap it
// was made in). A table makes its heap when the first node is made and the
// heap goes with its last block; while it lives it holds one reference to
// its table, which is how every node keeps its table: one atomic count for
// the heap instead of one per node. A heap is used by one thread at a time,
// like the tree it holds, so its own count is not atomic.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>
#include <utility>

namespace ruz {

class TXmlNameTable;

class TXmlHeap {
public:
    TXmlHeap(const TXmlHeap&) = delete;
    TXmlHeap& operator=(const TXmlHeap&) = delete;

    /// A heap for the nodes of `table`, which it keeps alive; it destroys
    /// itself with its last block (see Free), so the caller must allocate
    /// at once.
    static TXmlHeap* Create(TXmlNameTable& table);

    /// The table of every node made here.
    TXmlNameTable& Table() const noexcept { return *table_; }

    /// `size` bytes aligned for any node field; raises std::bad_alloc.
    void* Allocate(std::size_t size) {
        // Most blocks come off a free list or the current chunk, in line.
        if constexpr (kCarve) {
            const std::size_t rounded = Rounded(size);
            if (rounded <= kLargest) {
                if (FreeBlock* head = free_[rounded / kGrain]) {
                    free_[rounded / kGrain] = head->next;
                    ++live_;
                    return head;
                }
                if (static_cast<std::size_t>(end_ - next_) >= rounded) {
                    void* block = next_;
                    next_ += rounded;
                    ++live_;
                    return block;
                }
            }
        }
        return AllocateSlowly(size);
    }
    /// Takes back a block of this heap with the size it was asked for. The
    /// last block takes the heap with it, and the heap's table reference.
    void Free(void* block, std::size_t size) noexcept {
        if constexpr (kCarve) {
            const std::size_t rounded = Rounded(size);
            if (rounded <= kLargest && live_ > 1) {
                auto* freed = static_cast<FreeBlock*>(block);
                freed->next = free_[rounded / kGrain];
                free_[rounded / kGrain] = freed;
                --live_;
                return;
            }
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

    /// Blocks allocated and not yet freed.
    std::int64_t LiveBlocks() const noexcept { return live_; }

private:
    struct Chunk;
    struct FreeBlock {
        FreeBlock* next;
    };
    static constexpr std::size_t kGrain = 8;
    static constexpr std::size_t kLargest = 1024; // larger blocks go to operator new
    static constexpr std::size_t kClasses = kLargest / kGrain + 1;
    // Under AddressSanitizer every block is its own allocation, so that a
    // block used after it was freed is still caught.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool kCarve = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    static constexpr bool kCarve = false;
#else
    static constexpr bool kCarve = true;
#endif
#else
    static constexpr bool kCarve = true;
#endif

    static constexpr std::size_t Rounded(std::size_t size) noexcept {
        return (std::max(size, sizeof(FreeBlock)) + kGrain - 1) / kGrain * kGrain;
    }
    void* AllocateSlowly(std::size_t size);
    void FreeSlowly(void* block, std::size_t size) noexcept;

    explicit TXmlHeap(TXmlNameTable& table) noexcept : table_(&table) {}
    ~TXmlHeap();
    void* Carve(std::size_t size);
    void ReleaseChunks() noexcept;
    /// Destroys the heap and drops its table reference.
    void Discard() noexcept;

    TXmlNameTable* table_;
    std::int64_t live_ = 0;
    char* next_ = nullptr;
    char* end_ = nullptr;
    Chunk* chunks_ = nullptr;
    std::size_t nextChunkSize_ = 0;
    FreeBlock* free_[kClasses] = {};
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

} // namespace ruz
