// Resources the OS keeps in the program image (Windows); the run time's own
// registry (resources.h) asks here for what was not registered with it.
#pragma once

#include <string_view>

namespace rt::os {

/// The bytes of the image's resource of that type and name, valid for the
/// life of the process; empty when there is none, it is empty, or the
/// platform keeps no resources in its images (Linux, where the build
/// registers them with the run time instead).
std::string_view FindImageResource(std::string_view type, std::string_view name) noexcept;

} // namespace rt::os
