#include "runtime/os_memory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace rt::os {

void* AllocateRegion(std::size_t size, bool largePages) noexcept {
    // From the C heap rather than a mapping of its own: freed regions are
    // then kept and reused by the C library like any block, and memory
    // accounting that watches the C heap sees them.
    void* region = std::aligned_alloc(kLargePageSize, size);
    if (!region)
        return nullptr;
    // Where the system makes room for huge pages when they are first
    // touched, a fresh process that loads a large document once would wait
    // for it region by region: such regions keep ordinary pages.
    if (!largePages)
        return region;
    // Advice only: where huge pages are off, the region is ordinary memory.
    ::madvise(region, size, MADV_HUGEPAGE);
    // A region the C heap had already used holds small pages, which stay
    // small: dropped here, they come back as large pages on first use. On
    // a region never used this costs nothing. With small pages a large tree
    // loads at half the speed (address translation misses on every page).
    ::madvise(region, size, MADV_DONTNEED);
    return region;
}

void FreeRegion(void* region, std::size_t size) noexcept {
    static_cast<void>(size);
    std::free(region);
}

void ForgetRegionContents(void* region, std::size_t size) noexcept {
    // Lazily freed: pages the system does not reclaim in the meantime are
    // used again without the fault and clearing a fresh page costs.
    ::madvise(region, size, MADV_FREE);
}

} // namespace rt::os
