// The libFuzzer entry of one fuzz program; the build names its target with
// VELA_FUZZ_TARGET. The target's own checks abort on a fault, and so does any
// error that escapes it, which is what the engine records as a crash.
#include "fuzz/targets/fuzz_targets.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#ifndef VELA_FUZZ_TARGET
#error "VELA_FUZZ_TARGET names the target of this program"
#endif

namespace {

const vela::fuzz::FuzzTarget& Target() {
    static const vela::fuzz::FuzzTarget* target = vela::fuzz::FindFuzzTarget(VELA_FUZZ_TARGET);
    if (!target) {
        std::fprintf(stderr, "unknown fuzz target %s\n", VELA_FUZZ_TARGET);
        std::abort();
    }
    return *target;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Target().run(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
