/*
 * Keeps resources registered while the program runs in one list of views, with none of the bytes
 * copied, and looks them up by type and name. A look-up searches that list before it asks the OS
 * for a resource of the program image.
 */
#include "runtime/resources.h"

#include "runtime/os_resources.h"

#include <algorithm>
#include <vector>

namespace rt {
namespace {

struct Resource {
    std::string_view type;
    std::string_view name;
    std::string_view bytes;
};

// Made on first use: registrations run during static initialisation, in an
// order between translation units that nothing fixes.
std::vector<Resource>& Registry() {
    static std::vector<Resource> resources;
    return resources;
}

bool SameAsciiText(std::string_view a, std::string_view b) noexcept {
    // Folds A to Z alone, by adding 32 ('A' is 65, 'a' is 97); other bytes must match exactly,
    // whatever the locale.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

std::string_view FindResource(std::string_view type, std::string_view name) noexcept {
    const std::vector<Resource>& resources = Registry();
    // Runs from the newest entry back, so the first match is the latest registration.
    for (auto it = resources.rbegin(); it != resources.rend(); ++it)
        if (SameAsciiText(it->type, type) && SameAsciiText(it->name, name))
            return it->bytes;
    // Reached only when no entry matches: one registered with empty bytes is returned above as it
    // is.
    return os::FindImageResource(type, name);
}

void RegisterResource(std::string_view type, std::string_view name, std::string_view bytes) {
    Registry().push_back({type, name, bytes});
}

} // namespace rt
