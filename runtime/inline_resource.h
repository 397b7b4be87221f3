// A memory resource that serves its first requests from room of its own and
// the rest from the general heap: the scratch lists of an operation that is
// usually small (the elements open in a short document, the attributes of
// a start tag) then cost no allocation, and a large one still gives back
// what it outgrew as it goes.
#pragma once

#include <cstddef>
#include <functional>
#include <memory_resource>

namespace rt {

template <std::size_t Bytes>
class TInlineFirstResource final : public std::pmr::memory_resource {
public:
    TInlineFirstResource() noexcept = default;
    TInlineFirstResource(const TInlineFirstResource&) = delete;
    TInlineFirstResource& operator=(const TInlineFirstResource&) = delete;

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        const std::size_t start = (used_ + alignment - 1) / alignment * alignment;
        if (alignment <= alignof(std::max_align_t) && start <= Bytes && bytes <= Bytes - start) {
            used_ = start + bytes;
            return room_ + start;
        }
        return std::pmr::new_delete_resource()->allocate(bytes, alignment);
    }
    void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override {
        const auto* at = static_cast<const unsigned char*>(block);
        if (std::less_equal<>()(room_, at) && std::less<>()(at, room_ + Bytes))
            return; // the room is given back whole, with the resource
        std::pmr::new_delete_resource()->deallocate(block, bytes, alignment);
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }

    alignas(std::max_align_t) unsigned char room_[Bytes];
    std::size_t used_ = 0;
};

} // namespace rt
