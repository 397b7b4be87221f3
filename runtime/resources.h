// Resources of the program image: files whose bytes the build embeds into
// the program (cmake/EmbedResources.cmake), found by type and name. On Linux
// the build registers them while the program starts; on Windows the resource
// compiler puts them into the image, where the OS finds them. The registry is
// only read after the start, so look-ups are safe from any thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace rt {

/// The bytes of the resource of that type and name, valid for the life of
/// the process; empty when there is none or it is empty. Type and name
/// compare without regard to ASCII letter case.
std::string_view FindResource(std::string_view type, std::string_view name) noexcept;

/// Adds a resource; a later one of the same type and name hides an earlier
/// one. The texts and bytes must live as long as the process (the generated
/// sources hand over static data).
void RegisterResource(std::string_view type, std::string_view name, std::string_view bytes);

/// Registers a resource while the program starts, from a static object of a
/// generated source.
struct TResourceRegistration {
    TResourceRegistration(const char* type, const char* name, const unsigned char* bytes,
                          std::size_t size) {
        RegisterResource(type, name, {reinterpret_cast<const char*>(bytes), size});
    }
};

} // namespace rt
