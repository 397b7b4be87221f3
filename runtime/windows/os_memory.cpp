#include "runtime/os_memory.h"

#include <malloc.h>

namespace rt::os {

// Large pages on this platform need a privilege few accounts hold; aligned
// blocks of the C heap serve instead.
void* AllocateRegion(std::size_t size) noexcept {
    return ::_aligned_malloc(size, kLargePageSize);
}

void FreeRegion(void* region, std::size_t size) noexcept {
    static_cast<void>(size);
    ::_aligned_free(region);
}

} // namespace rt::os
