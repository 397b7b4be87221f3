// Values derived from the process code page (character classes, tables of
// UTF-8 forms), made once for each code page a process uses. The process
// may change its code page; text made before keeps pointing at the values of
// the old one, so none is ever freed.
#pragma once

#include "runtime/codepage.h"

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace rt {

/// The T of the process code page as it stands: `make()` the first time it
/// is asked for in that code page, the same object ever after. Kept to the
/// end of the process, its list included: destroyed at exit, the list would
/// leave the values held by nothing, a leak to a leak checker.
template <class T, class Make>
const T& OncePerCodePage(Make make) {
    static std::mutex guard;
    static auto& made = *new std::vector<std::pair<std::uint16_t, const T*>>();
    const std::uint16_t codePage = ProcessCodePage();
    const std::lock_guard<std::mutex> lock(guard);
    for (const auto& [page, value] : made)
        if (page == codePage)
            return *value;
    made.emplace_back(codePage, new T(make(codePage)));
    return *made.back().second;
}

} // namespace rt
