#include "runtime/os_memory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace rt::os {

void* AllocateRegion(std::size_t size) noexcept {
    // From the C heap rather than a mapping of its own: freed regions are
    // then kept and reused by the C library like any block, and memory
    // accounting that watches the C heap sees them.
    void* region = std::aligned_alloc(kLargePageSize, size);
    // Advice only: where huge pages are off, the region is ordinary memory.
    if (region)
        ::madvise(region, size, MADV_HUGEPAGE);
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
