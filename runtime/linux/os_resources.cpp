// Linux images carry no resources the OS can find: the build registers the
// program's resources with the run time (cmake/EmbedResources.cmake).
#include "runtime/os_resources.h"

namespace rt::os {

std::string_view FindImageResource(std::string_view, std::string_view) noexcept {
    return {};
}

} // namespace rt::os
