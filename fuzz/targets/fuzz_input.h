// Structured values taken one by one from a fuzzer's bytes. Running out of
// bytes is not an error: every read then gives zeros or empty text, so any
// input describes some complete sequence of operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vela::fuzz {

class TFuzzInput {
public:
    explicit TFuzzInput(std::string_view bytes) noexcept : bytes_(bytes) {}

    bool Empty() const noexcept { return bytes_.empty(); }
    std::size_t Remaining() const noexcept { return bytes_.size(); }

    std::uint8_t Byte() noexcept {
        if (bytes_.empty())
            return 0;
        const auto value = static_cast<std::uint8_t>(bytes_.front());
        bytes_.remove_prefix(1);
        return value;
    }

    /// Up to `count` bytes, fewer at the end of the input.
    std::string_view Bytes(std::size_t count) noexcept {
        const std::string_view taken = bytes_.substr(0, count);
        bytes_.remove_prefix(taken.size());
        return taken;
    }

    /// A little-endian value of the type's size, zero-filled at the end.
    template <class T>
    T Scalar() noexcept {
        unsigned char raw[sizeof(T)] = {};
        const std::string_view taken = Bytes(sizeof(T));
        std::memcpy(raw, taken.data(), taken.size());
        T value;
        std::memcpy(&value, raw, sizeof(T));
        return value;
    }

    /// Text whose length (at most `maxLength`) is given by the next byte.
    std::string_view Text(std::size_t maxLength) noexcept {
        const std::size_t length = maxLength == 0 ? 0 : Byte() % (maxLength + 1);
        return Bytes(length);
    }

    /// Everything not taken yet.
    std::string_view Rest() noexcept {
        const std::string_view rest = bytes_;
        bytes_ = {};
        return rest;
    }

private:
    std::string_view bytes_;
};

} // namespace vela::fuzz
