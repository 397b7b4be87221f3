// Internal: equality of short character runs without a library call. The
// parser compares names and end tags of a few bytes millions of times, where
// the call into the C library costs more than the compare; the loads below
// stay inside both runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace ruz {

inline bool SameChars(const char* a, const char* b, std::size_t n) noexcept {
    const auto load64 = [](const char* p) {
        std::uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    const auto load32 = [](const char* p) {
        std::uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    if (n >= 8) {
        if (n > 16)
            return std::memcmp(a, b, n) == 0;
        // Two words that overlap where n is below 16.
        return load64(a) == load64(b) && load64(a + n - 8) == load64(b + n - 8);
    }
    if (n >= 4)
        return load32(a) == load32(b) && load32(a + n - 4) == load32(b + n - 4);
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

inline bool SameChars(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() && SameChars(a.data(), b.data(), a.size());
}

} // namespace ruz
