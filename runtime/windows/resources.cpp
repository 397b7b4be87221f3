// Resources of the program image on Windows: the resource compiler puts them
// into the image (cmake/EmbedResources.cmake), and the loader finds them.
#include "runtime/os_resources.h"

#include "runtime/windows/os_text.h"

#include <new>
#include <string>

namespace rt::os {

std::string_view FindImageResource(std::string_view type, std::string_view name) noexcept {
    std::string typeText;
    std::string nameText;
    try {
        typeText.assign(type);
        nameText.assign(name);
    } catch (const std::bad_alloc&) {
        return {};
    }
    // A NUL would cut the name short and find another resource.
    if (typeText.empty() || nameText.empty() || typeText.find('\0') != std::string::npos ||
        nameText.find('\0') != std::string::npos)
        return {};
    // The resource compiler stores names in capitals and the look-up folds
    // ASCII letters: "xml" finds "XML".
    HMODULE image = ::GetModuleHandleA(nullptr);
    HRSRC found = ::FindResourceA(image, nameText.c_str(), typeText.c_str());
    if (found == nullptr)
        return {};
    HGLOBAL loaded = ::LoadResource(image, found);
    if (loaded == nullptr)
        return {};
    const DWORD size = ::SizeofResource(image, found);
    if (size == 0)
        return {};
    // Mapped with the image: valid for the life of the process, never freed.
    const void* bytes = ::LockResource(loaded);
    if (bytes == nullptr)
        return {};
    return {static_cast<const char*>(bytes), size};
}

} // namespace rt::os
