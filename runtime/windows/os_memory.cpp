#include "runtime/os_memory.h"

#include <malloc.h>

namespace rt::os {

// Large pages on this platform need a privilege few accounts hold; aligned
// blocks of the C heap serve instead.
void* AllocateRegion(std::size_t size, bool largePages) noexcept {
    static_cast<void>(largePages);
    return ::_aligned_malloc(size, kLargePageSize);
}

void FreeRegion(void* region, std::size_t size) noexcept {
    static_cast<void>(size);
    ::_aligned_free(region);
}

// The regions are blocks of the C heap, whose pages the system cannot be told
// about one by one: they simply stay as they are.
void ForgetRegionContents(void* region, std::size_t size) noexcept {
    static_cast<void>(region);
    static_cast<void>(size);
}

} // namespace rt::os
