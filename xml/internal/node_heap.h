// Internal: where a name table's nodes, child lists and attribute arrays live.
//
// A loaded document is millions of small blocks that are made together and
// mostly freed together. The heap carves them out of large chunks and keeps
// freed blocks on a list per size, so a load makes a few dozen allocations
// instead of several per element, and freeing a tree never goes back to the
// general allocator block by block.
//
// Every block knows its heap through its owner (a node records the heap it
// was made in), and the heap lives as long as any of its blocks does: the
// table that made it may go first, as may the document. A heap is used by
// one thread at a time, like the tree it holds, so its count is not atomic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace ruz {

class TXmlHeap {
public:
    TXmlHeap(const TXmlHeap&) = delete;
    TXmlHeap& operator=(const TXmlHeap&) = delete;

    /// A heap whose owner (a name table) calls Abandon when it goes.
    static TXmlHeap* Create();
    /// The owner goes; the heap follows its last block.
    void Abandon() noexcept;

    /// `size` bytes aligned for any node field; raises std::bad_alloc.
    void* Allocate(std::size_t size);
    /// Takes back a block of this heap with the size it was asked for. May
    /// destroy the heap (its last block, after Abandon).
    void Free(void* block, std::size_t size) noexcept;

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

    TXmlHeap() noexcept = default;
    ~TXmlHeap();
    void* Carve(std::size_t size);
    void ReleaseChunks() noexcept;

    std::int64_t live_ = 0;
    bool abandoned_ = false;
    char* next_ = nullptr;
    char* end_ = nullptr;
    Chunk* chunks_ = nullptr;
    std::size_t nextChunkSize_ = 0;
    FreeBlock* free_[kClasses] = {};
};

} // namespace ruz
