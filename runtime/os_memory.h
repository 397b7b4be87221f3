// Large blocks of memory straight from the operating system, for allocators
// that carve many small objects out of a few big regions. The regions are
// aligned to kLargePageSize and, where the platform has large pages, ask for
// them: a tree of a million nodes then takes a few hundred page faults
// instead of tens of thousands.
#pragma once

#include <cstddef>

namespace rt::os {

inline constexpr std::size_t kLargePageSize = std::size_t{2} << 20;

/// `size` bytes (a multiple of kLargePageSize), uninitialised; null when
/// there is no memory to give. `largePages`: in large pages where the
/// platform has them, for a region that will be used again and again (its
/// first use may wait while the system makes room for them); otherwise in
/// ordinary pages, which a one-off use gets at once.
void* AllocateRegion(std::size_t size, bool largePages) noexcept;
/// Gives back a region AllocateRegion returned, with the same size.
void FreeRegion(void* region, std::size_t size) noexcept;
/// Tells the system that the contents of a region are no longer needed
/// while the region itself is kept: where the platform allows, its pages may
/// be taken back under memory pressure, and the region reads as zeros or as
/// its old contents when it is used again. Either is fine for a caller that
/// writes before it reads.
void ForgetRegionContents(void* region, std::size_t size) noexcept;

} // namespace rt::os
