// Counts what every library in this program asks of the C heap, C++ `new`
// included (it allocates through malloc): the calls, the bytes held and the
// most held at once. Off unless started, so timed runs pay only a test of a
// flag per call.
#pragma once

#include <cstdint>

namespace bench::alloc {

struct TStats {
    std::int64_t calls = 0; // blocks asked for, a realloc included
    std::int64_t held = 0;  // bytes held now, less those held when counting started
    std::int64_t peak = 0;  // the most `held` was since counting started
};

/// Starts counting from zero.
void Start() noexcept;
/// What was counted since Start, which may go on.
TStats Now() noexcept;
void Stop() noexcept;

} // namespace bench::alloc
