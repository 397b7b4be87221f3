// The heap of a name table's nodes, and the cache of regions kept between
// documents.
#include "xml/internal/heap.h"

#include "runtime/os_memory.h"
#include "ruzAzuruz/xml_library.h"
#include "xml/internal/name_table.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>
#include <utility>
#include <vector>

namespace ruz {

namespace {

// A small document (a configuration) fits the first chunk; a large one soon
// reaches whole large pages, which the OS can map in one fault each.
constexpr std::size_t kFirstChunk = std::size_t{4} << 10;
constexpr std::size_t kRegionSize = rt::os::kLargePageSize;
constexpr std::size_t kDefaultCache = std::size_t{16} << 20;

constexpr std::size_t RoundUp(std::size_t size, std::size_t grain) noexcept {
    return (size + grain - 1) / grain * grain;
}

std::atomic<std::size_t> gHeapBytes{0};

// The first chunk of the last heap that gave one back, kept for the next
// heap: a program that loads one small document after another then takes
// no block from the C heap for its tree. One chunk of kFirstChunk bytes at
// most; TrimXmlMemory gives it back.
constinit TXmlSpare<void> gSpareFirstChunk(kFirstChunk);

// Regions of freed chunks, kept for the next ones: a host that loads a large
// document again and again would otherwise pay the system for clearing
// every page of it on every load, about a quarter of a load. The contents are
// forgotten (the system may take the pages back under pressure), and the
// limit bounds what an idle process keeps; TrimXmlMemory gives them all back.
class TRegionCache {
public:
    void* Take() noexcept {
        void* region;
        {
            const std::lock_guard lock(mutex_);
            if (regions_.empty())
                return nullptr;
            region = regions_.back();
            regions_.pop_back();
        }
        Release(kRegionSize);
        return region;
    }

    /// False when the cache is full: the caller frees the region.
    bool Keep(void* region) noexcept {
        if (!Reserve(kRegionSize))
            return false;
        {
            const std::lock_guard lock(mutex_);
            try {
                regions_.push_back(region);
            } catch (...) {
                Release(kRegionSize);
                return false;
            }
        }
        rt::os::ForgetRegionContents(region, kRegionSize);
        return true;
    }

    /// Room for `bytes` more of what is kept, regions or the smaller things
    /// kept beside them (see ReserveCachedBytes): true when it fits.
    bool Reserve(std::size_t bytes) noexcept {
        std::size_t kept = kept_.load(std::memory_order_relaxed);
        do {
            if (kept + bytes > limit_.load(std::memory_order_relaxed))
                return false;
        } while (!kept_.compare_exchange_weak(kept, kept + bytes, std::memory_order_relaxed));
        return true;
    }
    void Release(std::size_t bytes) noexcept { kept_.fetch_sub(bytes, std::memory_order_relaxed); }

    /// Frees regions until what is kept fits `limit` bytes, and keeps no
    /// more from then on; true when the smaller things must go too.
    bool Limit(std::size_t limit) noexcept {
        std::vector<void*> excess;
        {
            const std::lock_guard lock(mutex_);
            limit_.store(limit, std::memory_order_relaxed);
            while (!regions_.empty() && kept_.load(std::memory_order_relaxed) > limit) {
                excess.push_back(regions_.back());
                regions_.pop_back();
                Release(kRegionSize);
            }
        }
        for (void* region : excess)
            rt::os::FreeRegion(region, kRegionSize);
        return kept_.load(std::memory_order_relaxed) > limit;
    }

    std::size_t LimitBytes() const noexcept { return limit_.load(std::memory_order_relaxed); }
    std::size_t Bytes() const noexcept { return kept_.load(std::memory_order_relaxed); }

    void Trim() noexcept {
        std::vector<void*> regions;
        {
            const std::lock_guard lock(mutex_);
            regions.swap(regions_);
        }
        Release(regions.size() * kRegionSize);
        for (void* region : regions)
            rt::os::FreeRegion(region, kRegionSize);
    }

private:
    std::mutex mutex_;
    std::vector<void*> regions_;
    // Bytes kept: the regions, and a small document's first chunk and name
    // table when they are kept.
    std::atomic<std::size_t> kept_{0};
    std::atomic<std::size_t> limit_{kDefaultCache};
};

// Never destroyed: heaps may be freed by static destructors of other units.
TRegionCache& Regions() {
    static auto* cache = new TRegionCache;
    return *cache;
}

} // namespace

namespace {

void DropSmallCaches() noexcept {
    ::operator delete(gSpareFirstChunk.Take());
    TXmlNameTable::DropSpare();
}

} // namespace

bool ReserveCachedBytes(std::size_t bytes) noexcept {
    return Regions().Reserve(bytes);
}

void ReleaseCachedBytes(std::size_t bytes) noexcept {
    Regions().Release(bytes);
}

void TrimXmlMemory() noexcept {
    Regions().Trim();
    DropSmallCaches();
}

void SetXmlMemoryCache(std::size_t bytes) noexcept {
    if (Regions().Limit(bytes))
        DropSmallCaches();
}

std::size_t GetXmlMemoryCache() noexcept {
    return Regions().LimitBytes();
}

std::size_t XmlHeapBytes() noexcept {
    return gHeapBytes.load(std::memory_order_relaxed);
}

std::size_t XmlCachedBytes() noexcept {
    return Regions().Bytes();
}

struct TXmlHeap::Chunk {
    Chunk* next;
    std::size_t size;
    char* carved; // end of the blocks carved, once the chunk is no longer current
    bool unused;  // found without a live block by the sweep under way
};

namespace {
constexpr std::size_t kChunkHeader = RoundUp(sizeof(void*) * 4, 16);
// A gauged chunk holds at least this much, and is gauged only once the load
// has read as much: before that the tree's growth says little.
constexpr std::size_t kGaugeFloor = std::size_t{256} << 10;
constexpr std::size_t kGaugeGrain = std::size_t{64} << 10;
} // namespace
static_assert(sizeof(TXmlHeap::Chunk) <= kChunkHeader);

TXmlHeap::~TXmlHeap() {
    FreeLargeBlocks();
    ReleaseChunks(false);
}

void* TXmlHeap::AllocateSlowly(std::size_t size) {
    // Allocate has found neither a freed block nor room in the chunk.
    size = Rounded(size);
    void* block;
    try {
        if (size > kLargest) {
            block = AllocateLarge(size);
        } else {
            // Before the heap grows, what has been freed may give back
            // whole chunks, the current one included.
            Settle();
            if (static_cast<std::size_t>(end_ - next_) >= size) {
                block = next_;
                next_ += size;
                Unpoison(block, size);
            } else {
                block = Carve(size);
            }
        }
    } catch (...) {
        // A heap that never got a block must not keep its table forever.
        if (live_ == 0)
            Discard();
        throw;
    }
    ++live_;
    return block;
}

void TXmlHeap::RetireCurrentChunk() noexcept {
    // What is left of the current chunk goes to the free lists, so that no
    // space is lost when a large block opens a new chunk.
    while (static_cast<std::size_t>(end_ - next_) >= sizeof(FreeBlock)) {
        const std::size_t piece = std::min(static_cast<std::size_t>(end_ - next_), kLargest);
        const std::size_t rounded = piece / kGrain * kGrain;
        auto* rest = reinterpret_cast<FreeBlock*>(next_);
        Link(rest, free_[rounded / kGrain]);
        free_[rounded / kGrain] = rest;
        next_ += rounded;
    }
    if (chunks_)
        chunks_->carved = next_;
}

std::size_t TXmlHeap::GaugedChunkSize(std::size_t size) const noexcept {
    const std::size_t left = gauge_->bytesLeft(gauge_->reader);
    const std::size_t read = gauge_->inputBytes - std::min(left, gauge_->inputBytes);
    const std::size_t grown = held_ - std::min(gaugeHeld_, held_);
    if (read < kGaugeFloor || grown == 0)
        return SIZE_MAX;
    // The tree has grown in step with the input so far; an eighth more in
    // case the rest of the input is denser.
    const double need =
        static_cast<double>(grown) / static_cast<double>(read) * static_cast<double>(left) * 1.125;
    if (need >= static_cast<double>(kRegionSize))
        return SIZE_MAX;
    const std::size_t wanted =
        std::max(static_cast<std::size_t>(need), kGaugeFloor) + size + kChunkHeader;
    return RoundUp(wanted, kGaugeGrain);
}

void* TXmlHeap::Carve(std::size_t size) {
    std::size_t chunkSize = nextChunkSize_ ? nextChunkSize_ : kFirstChunk;
    bool gauged = false;
    if (gauge_ && chunkSize > 2 * kGaugeFloor) {
        // Half a region or less, or the region a chunk smaller than it
        // would not fill: a chunk sized to the rest of the load instead.
        const std::size_t wanted = GaugedChunkSize(size);
        if (wanted < chunkSize && (chunkSize < kRegionSize || wanted <= kRegionSize / 2)) {
            chunkSize = wanted;
            gauged = true;
        }
    }
    void* raw;
    if (chunkSize >= kRegionSize) {
        raw = Regions().Take();
        // Regions within what the cache keeps for the next load get large
        // pages, paid for once and used again; those beyond, which every
        // load of a tree that large takes afresh, ordinary ones.
        if (!raw)
            raw = rt::os::AllocateRegion(chunkSize, held_ + chunkSize <= Regions().LimitBytes());
        if (!raw)
            throw std::bad_alloc();
    } else {
        raw = chunkSize == kFirstChunk ? gSpareFirstChunk.Take() : nullptr;
        if (raw) {
            Unpoison(raw, chunkSize);
        } else {
            raw = ::operator new(chunkSize);
        }
        // A gauged chunk leaves the doubling where it was: the next chunk
        // is gauged anew, or grows as it would have.
        if (!gauged)
            nextChunkSize_ = chunkSize * 2;
    }
    RetireCurrentChunk();
    auto* chunk = static_cast<Chunk*>(raw);
    chunk->next = chunks_;
    chunk->size = chunkSize;
    chunk->carved = nullptr;
    chunk->unused = false;
    chunks_ = chunk;
    held_ += chunkSize;
    gHeapBytes.fetch_add(chunkSize, std::memory_order_relaxed);
    next_ = static_cast<char*>(raw) + kChunkHeader;
    end_ = static_cast<char*>(raw) + chunkSize;
    Poison(next_, static_cast<std::size_t>(end_ - next_));
    void* block = next_;
    next_ += size;
    Unpoison(block, size);
    return block;
}

char* TXmlHeap::CopyOf(std::string_view text) {
    auto* data = static_cast<char*>(Allocate(text.size()));
    std::memcpy(data, text.data(), text.size());
    return data;
}

void TXmlHeap::FreeSlowly(void* block, std::size_t size) noexcept {
    size = Rounded(size);
    if (size > kLargest) {
        FreeLarge(block);
    } else {
        Pool(block, size);
    }
    // Nothing lives here any more: the memory goes back now rather than
    // with the table, which may serve other documents for long.
    if (--live_ == 0)
        Discard();
}

void* TXmlHeap::AllocateLarge(std::size_t rounded) {
    auto* large = static_cast<LargeBlock*>(::operator new(sizeof(LargeBlock) + rounded));
    large->prev = nullptr;
    large->next = large_;
    if (large_)
        large_->prev = large;
    large_ = large;
    return large + 1;
}

void TXmlHeap::FreeLarge(void* block) noexcept {
    LargeBlock* large = static_cast<LargeBlock*>(block) - 1;
    if (large->prev)
        large->prev->next = large->next;
    else
        large_ = large->next;
    if (large->next)
        large->next->prev = large->prev;
    ::operator delete(large);
}

void TXmlHeap::FreeLargeBlocks() noexcept {
    while (LargeBlock* large = large_) {
        large_ = large->next;
        ::operator delete(large);
    }
}

void TXmlHeap::DropWhole() noexcept {
    // No node of the table is left to use a name; the chunks and large
    // blocks go as the last free would take them. A table that only its
    // heap holds goes with it, uses and all.
    FreeLargeBlocks();
    if (TXmlObjects::RefCount(*table_) > 1)
        table_->ForgetNameUses();
    Discard();
}

void TXmlHeap::Unpin() noexcept {
    if (--live_ == 0)
        Discard();
    else
        Settle();
}

void TXmlHeap::Settle() noexcept {
    if (freedSinceSweep_ >= std::max(kSweepFloor, held_ / 2))
        Sweep();
}

void TXmlHeap::Sweep() noexcept {
    freedSinceSweep_ = 0;
    // The chunks by address, each with the bytes of its free blocks: one
    // whose free blocks make up all it has carved holds no live block.
    struct Span {
        char* begin;
        char* end;
        std::size_t free;
        Chunk* chunk;
    };
    std::vector<Span> spans;
    try {
        std::size_t count = 0;
        for (Chunk* chunk = chunks_; chunk; chunk = chunk->next)
            ++count;
        spans.reserve(count);
    } catch (...) {
        return; // a sweep only saves memory; without one nothing is lost
    }
    for (Chunk* chunk = chunks_; chunk; chunk = chunk->next) {
        char* begin = reinterpret_cast<char*>(chunk) + kChunkHeader;
        spans.push_back({begin, chunk == chunks_ ? next_ : chunk->carved, 0, chunk});
    }
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.begin < b.begin; });
    // Blocks freed one after another mostly lie in one chunk.
    Span* last = nullptr;
    const auto spanOf = [&](const void* block) noexcept -> Span& {
        const char* at = static_cast<const char*>(block);
        if (last && at >= last->begin && at < last->end)
            return *last;
        auto it = std::upper_bound(spans.begin(), spans.end(), at,
                                   [](const char* a, const Span& s) { return a < s.begin; });
        last = &*(it - 1);
        return *last;
    };
    for (std::size_t c = 1; c < kClasses; ++c)
        for (FreeBlock* block = free_[c]; block; block = NextOf(block))
            spanOf(block).free += c * kGrain;

    bool any = false;
    for (Span& span : spans) {
        span.chunk->unused = span.free == static_cast<std::size_t>(span.end - span.begin);
        any = any || span.chunk->unused;
    }
    if (!any)
        return;

    // The lists lose the blocks of unused chunks and keep their order.
    for (std::size_t c = 1; c < kClasses; ++c) {
        FreeBlock* kept = nullptr;
        for (FreeBlock* block = free_[c]; block;) {
            FreeBlock* next = NextOf(block);
            if (!spanOf(block).chunk->unused) {
                if (kept)
                    Link(kept, block);
                else
                    free_[c] = block;
                kept = block;
            }
            block = next;
        }
        if (kept)
            Link(kept, nullptr);
        else
            free_[c] = nullptr;
    }
    // The current chunk starts again from its beginning; the others go.
    Chunk* current = chunks_;
    if (current->unused) {
        current->unused = false;
        next_ = reinterpret_cast<char*>(current) + kChunkHeader;
        Poison(next_, static_cast<std::size_t>(end_ - next_));
    }
    for (Chunk** link = &current->next; *link;) {
        Chunk* chunk = *link;
        if (chunk->unused) {
            *link = chunk->next;
            ReleaseChunk(chunk);
        } else {
            link = &chunk->next;
        }
    }
    // New chunks grow again from the size of what is left.
    std::size_t size = kFirstChunk;
    while (size < kRegionSize && size * 2 <= held_)
        size *= 2;
    nextChunkSize_ = size;
}

void TXmlHeap::ReleaseChunk(Chunk* chunk) noexcept {
    const std::size_t size = chunk->size;
    held_ -= size;
    gHeapBytes.fetch_sub(size, std::memory_order_relaxed);
    Unpoison(chunk, size);
    if (size >= kRegionSize) {
        if (!Regions().Keep(chunk))
            rt::os::FreeRegion(chunk, size);
        return;
    }
    if (size == kFirstChunk) {
        // Poisoned while kept: nothing may use it until a heap takes it.
        Poison(chunk, size);
        if (gSpareFirstChunk.Keep(chunk))
            return;
        Unpoison(chunk, size);
    }
    ::operator delete(chunk);
}

void TXmlHeap::Discard() noexcept {
    // A table only its heap holds goes next, with the free lists in it.
    ReleaseChunks(TXmlObjects::RefCount(*table_) > 1);
    live_ = 0;
    freedSinceSweep_ = 0;
    foreign_ = false;
    // The last reference may take the table, and this heap within it.
    TXmlNameTable& table = *table_;
    table.HeapGone();
    TXmlObjects::Drop(table);
}

void TXmlHeap::ReleaseChunks(bool clearLists) noexcept {
    while (Chunk* chunk = chunks_) {
        chunks_ = chunk->next;
        ReleaseChunk(chunk);
    }
    next_ = end_ = nullptr;
    nextChunkSize_ = 0;
    if (clearLists)
        std::memset(free_, 0, sizeof free_);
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
