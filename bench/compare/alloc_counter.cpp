// The C heap functions are replaced for the whole process (an executable's
// definitions take precedence over the C library's, also for calls from the
// shared libraries of the peers) and forward to the C library's own heap
// under its internal names, so that every block still comes from that heap
// and the counts show what it holds, not what a second allocator would.
// This ties the program to the GNU C library, as the rest of it is tied to
// Linux.
#include "alloc_counter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

#include <malloc.h>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
}

namespace bench::alloc {

namespace {

std::atomic<bool> gCounting{false};
std::atomic<std::int64_t> gCalls{0};
std::atomic<std::int64_t> gHeld{0};
std::atomic<std::int64_t> gPeak{0};

// What the heap sets aside for a block: what the caller may use, and the
// size word in front of it.
std::int64_t Footprint(void* block) noexcept {
    return static_cast<std::int64_t>(malloc_usable_size(block) + sizeof(std::size_t));
}

void Change(std::int64_t bytes) noexcept {
    const std::int64_t held = gHeld.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    std::int64_t peak = gPeak.load(std::memory_order_relaxed);
    while (held > peak && !gPeak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
    }
}

void* Allocated(void* block) noexcept {
    if (block && gCounting.load(std::memory_order_relaxed)) {
        gCalls.fetch_add(1, std::memory_order_relaxed);
        Change(Footprint(block));
    }
    return block;
}

} // namespace

void Start() noexcept {
    gCalls = 0;
    gHeld = 0;
    gPeak = 0;
    gCounting = true;
}

TStats Now() noexcept {
    return {gCalls.load(), gHeld.load(), gPeak.load()};
}

void Stop() noexcept {
    gCounting = false;
}

} // namespace bench::alloc

using bench::alloc::Allocated;

extern "C" {

void* malloc(std::size_t size) noexcept {
    return Allocated(__libc_malloc(size));
}

void* calloc(std::size_t count, std::size_t size) noexcept {
    return Allocated(__libc_calloc(count, size));
}

void free(void* block) noexcept {
    if (block && bench::alloc::gCounting.load(std::memory_order_relaxed))
        bench::alloc::Change(-bench::alloc::Footprint(block));
    __libc_free(block);
}

void* realloc(void* block, std::size_t size) noexcept {
    if (!bench::alloc::gCounting.load(std::memory_order_relaxed))
        return __libc_realloc(block, size);
    const std::int64_t before = block ? bench::alloc::Footprint(block) : 0;
    void* moved = __libc_realloc(block, size);
    // A failed realloc keeps the block; one to size 0 frees it.
    if (moved || size == 0)
        bench::alloc::Change(-before);
    return Allocated(moved);
}

void* reallocarray(void* block, std::size_t count, std::size_t size) noexcept {
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(block, bytes);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
    return Allocated(__libc_memalign(alignment, size));
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    return Allocated(__libc_memalign(alignment, size));
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* block = Allocated(__libc_memalign(alignment, size));
    if (!block)
        return ENOMEM;
    *result = block;
    return 0;
}

void* valloc(std::size_t size) noexcept {
    return Allocated(__libc_valloc(size));
}

void* pvalloc(std::size_t size) noexcept {
    return Allocated(__libc_pvalloc(size));
}

} // extern "C"
