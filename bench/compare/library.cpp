#include "library.h"

#include <algorithm>
#include <utility>

namespace bench {

namespace {

// Filled during static initialisation, from other files: a function-local
// table is built on first use, whatever the order the files start in.
std::vector<std::pair<int, TLibraryFactory>>& Registry() {
    static std::vector<std::pair<int, TLibraryFactory>> registry;
    return registry;
}

} // namespace

bool RegisterLibrary(int order, TLibraryFactory factory) {
    Registry().emplace_back(order, factory);
    return true;
}

std::vector<std::unique_ptr<TLibrary>> MakeLibraries() {
    auto entries = Registry();
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::unique_ptr<TLibrary>> libraries;
    for (const auto& entry : entries)
        libraries.push_back(entry.second());
    return libraries;
}

} // namespace bench
