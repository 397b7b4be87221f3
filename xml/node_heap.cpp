#include "xml/internal/node_heap.h"

#include "runtime/os_memory.h"
#include "xml/internal/name_table.h"
#include "xml/xml_library.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <mutex>
#include <utility>

namespace ruz {

namespace {

// A small document (a configuration) fits the first chunk; a large one soon
// reaches whole large pages, which the OS can map in one fault each.
constexpr std::size_t kFirstChunk = std::size_t{16} << 10;
constexpr std::size_t kRegionSize = rt::os::kLargePageSize;

constexpr std::size_t RoundUp(std::size_t size, std::size_t grain) noexcept {
    return (size + grain - 1) / grain * grain;
}

// Regions of freed documents, kept for the next ones: a host that loads a
// large document again and again would otherwise pay the system for clearing
// every page of it on every load, about a quarter of a load. The contents are
// forgotten (the system may take the pages back under pressure), and the cap
// bounds what an idle process keeps; TrimXmlMemory gives them all back.
class TRegionCache {
public:
    static constexpr std::size_t kMostRegions = 64; // 128 MiB

    void* Take() noexcept {
        const std::lock_guard lock(mutex_);
        return count_ > 0 ? regions_[--count_] : nullptr;
    }

    /// False when the cache is full: the caller frees the region.
    bool Keep(void* region) noexcept {
        {
            const std::lock_guard lock(mutex_);
            if (count_ == kMostRegions)
                return false;
            regions_[count_++] = region;
        }
        rt::os::ForgetRegionContents(region, kRegionSize);
        return true;
    }

    void Trim() noexcept {
        std::array<void*, kMostRegions> regions;
        std::size_t count;
        {
            const std::lock_guard lock(mutex_);
            regions = regions_;
            count = std::exchange(count_, 0);
        }
        for (std::size_t i = 0; i < count; ++i)
            rt::os::FreeRegion(regions[i], kRegionSize);
    }

private:
    std::mutex mutex_;
    std::array<void*, kMostRegions> regions_{};
    std::size_t count_ = 0;
};

// Never destroyed: heaps may be freed by static destructors of other units.
TRegionCache& Regions() {
    static auto* cache = new TRegionCache;
    return *cache;
}

} // namespace

void TrimXmlMemory() noexcept {
    Regions().Trim();
}

struct TXmlHeap::Chunk {
    Chunk* next;
    std::size_t size;
};

TXmlHeap* TXmlHeap::Create(TXmlNameTable& table) {
    auto* heap = new TXmlHeap(table);
    table.AddRef();
    return heap;
}

TXmlHeap::~TXmlHeap() {
    ReleaseChunks();
}

void* TXmlHeap::AllocateSlowly(std::size_t size) {
    // Allocate has found neither a freed block nor room in the chunk.
    size = Rounded(size);
    void* block;
    try {
        block = kCarve && size <= kLargest ? Carve(size) : ::operator new(size);
    } catch (...) {
        // A heap that never got a block must not keep its table forever.
        if (live_ == 0)
            Discard();
        throw;
    }
    ++live_;
    return block;
}

void* TXmlHeap::Carve(std::size_t size) {
    // What is left of the current chunk goes to the free lists, so that no
    // space is lost when a large block opens a new chunk.
    while (static_cast<std::size_t>(end_ - next_) >= sizeof(FreeBlock)) {
        const std::size_t piece = std::min(static_cast<std::size_t>(end_ - next_), kLargest);
        const std::size_t rounded = piece / kGrain * kGrain;
        auto* rest = reinterpret_cast<FreeBlock*>(next_);
        rest->next = free_[rounded / kGrain];
        free_[rounded / kGrain] = rest;
        next_ += rounded;
    }
    const std::size_t header = RoundUp(sizeof(Chunk), 16);
    std::size_t chunkSize = nextChunkSize_ ? nextChunkSize_ : kFirstChunk;
    void* raw;
    if (chunkSize >= kRegionSize) {
        raw = Regions().Take();
        if (!raw)
            raw = rt::os::AllocateRegion(chunkSize);
        if (!raw)
            throw std::bad_alloc();
    } else {
        raw = ::operator new(chunkSize);
        nextChunkSize_ = chunkSize * 2;
    }
    auto* chunk = static_cast<Chunk*>(raw);
    chunk->next = chunks_;
    chunk->size = chunkSize;
    chunks_ = chunk;
    next_ = static_cast<char*>(raw) + header;
    end_ = static_cast<char*>(raw) + chunkSize;
    void* block = next_;
    next_ += size;
    return block;
}

char* TXmlHeap::CopyOf(std::string_view text) {
    auto* data = static_cast<char*>(Allocate(text.size()));
    std::memcpy(data, text.data(), text.size());
    return data;
}

void TXmlHeap::FreeSlowly(void* block, std::size_t size) noexcept {
    size = Rounded(size);
    if (!kCarve || size > kLargest) {
        ::operator delete(block);
    } else {
        auto* freed = static_cast<FreeBlock*>(block);
        freed->next = free_[size / kGrain];
        free_[size / kGrain] = freed;
    }
    // Nothing lives here any more: the memory goes back now rather than
    // with the table, which may serve other documents for long.
    if (--live_ == 0)
        Discard();
}

void TXmlHeap::Discard() noexcept {
    TXmlNameTable& table = *table_;
    table.HeapGone(this);
    delete this;
    table.Release();
}

void TXmlHeap::ReleaseChunks() noexcept {
    while (Chunk* chunk = chunks_) {
        chunks_ = chunk->next;
        if (chunk->size >= kRegionSize) {
            if (!Regions().Keep(chunk))
                rt::os::FreeRegion(chunk, chunk->size);
        } else
            ::operator delete(chunk);
    }
    next_ = end_ = nullptr;
    nextChunkSize_ = 0;
    std::fill(std::begin(free_), std::end(free_), nullptr);
}

void THeapChars::Assign(TXmlHeap& heap, std::string_view text) {
    char* data = text.empty() ? nullptr : heap.CopyOf(text);
    Release(heap);
    data_ = data;
    size_ = text.size();
}

void THeapChars::Release(TXmlHeap& heap) noexcept {
    if (data_)
        heap.Free(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

} // namespace ruz
