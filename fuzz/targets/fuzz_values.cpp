/*
 * Makes Variants from raw bytes and prints them as hex for reports. TakeVariant picks a kind from
 * the table and cuts a payload to suit it, which VariantOfKind turns into a value. The table's
 * order and length decide which kind a byte selects, so changing either changes what stored inputs
 * mean.
 */
#include "fuzz/targets/fuzz_values.h"

#include "fuzz/targets/fuzz_check.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vela::fuzz {
namespace {

constexpr rt::VariantKind kKinds[] = {
    rt::VariantKind::Empty,    rt::VariantKind::Null,      rt::VariantKind::Int16,
    rt::VariantKind::Int32,    rt::VariantKind::Float32,   rt::VariantKind::Float64,
    rt::VariantKind::Currency, rt::VariantKind::DateTime,  rt::VariantKind::WideString,
    rt::VariantKind::Boolean,  rt::VariantKind::Int8,      rt::VariantKind::UInt8,
    rt::VariantKind::UInt16,   rt::VariantKind::UInt32,    rt::VariantKind::Int64,
    rt::VariantKind::String,   rt::VariantKind::ByteArray,
};

bool HasTextPayload(rt::VariantKind kind) {
    return kind == rt::VariantKind::String || kind == rt::VariantKind::WideString ||
           kind == rt::VariantKind::ByteArray;
}

} // namespace

std::span<const rt::VariantKind> AllVariantKinds() noexcept {
    return kKinds;
}

rt::Variant VariantOfKind(rt::VariantKind kind, std::string_view payload) {
    switch (kind) {
    case rt::VariantKind::Empty:
        return {};
    case rt::VariantKind::Null:
        return rt::Variant::Null();
    case rt::VariantKind::String:
        return rt::Variant::String(payload);
    case rt::VariantKind::WideString: {
        // Halving drops an odd last byte: 5 bytes give 2 wide characters.
        std::u16string wide(payload.size() / 2, u'\0');
        std::memcpy(wide.data(), payload.data(), wide.size() * 2);
        return rt::Variant::WideString(wide);
    }
    case rt::VariantKind::ByteArray:
        return rt::Variant::Bytes(
            std::span(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()));
    default:
        break;
    }
    // Zeros stand in for missing bytes, so a short payload still fills any width tried below.
    std::uint8_t raw[8] = {};
    std::memcpy(raw, payload.data(), std::min(payload.size(), sizeof raw));
    rt::Variant value;
    // Widths are tried in ascending order and the first that FromScalarBytes accepts for this kind
    // wins.
    for (std::size_t size : {1, 2, 4, 8})
        if (rt::Variant::FromScalarBytes(kind, std::span(raw, size), value))
            return value;
    CheckFailed("a payload size fits", __FILE__, __LINE__,
                "kind " + std::to_string(static_cast<int>(kind)));
}

rt::Variant TakeVariant(TFuzzInput& input, std::size_t maxText) {
    // With 17 kinds, byte 20 selects index 3, Int32; exhausted input reads as 0 and selects Empty.
    const rt::VariantKind kind = kKinds[input.Byte() % std::size(kKinds)];
    // Empty and Null use up to 8 bytes as well, although VariantOfKind ignores them.
    return VariantOfKind(kind, HasTextPayload(kind) ? input.Text(maxText) : input.Bytes(8));
}

std::string DescribeVariant(const rt::Variant& value) {
    std::string text = "kind " + std::to_string(value.KindCode()) + " payload";
    auto hex = [&](std::span<const std::uint8_t> bytes) {
        static constexpr char kDigits[] = "0123456789abcdef";
        // High nibble first, so byte 0x3f appends " 3f".
        for (std::uint8_t b : bytes)
            text += {' ', kDigits[b >> 4], kDigits[b & 15]};
    };
    if (value.Kind() == rt::VariantKind::String)
        hex(std::span(reinterpret_cast<const std::uint8_t*>(value.StringView().data()),
                      value.StringView().size()));
    else if (value.Kind() == rt::VariantKind::WideString)
        hex(std::span(reinterpret_cast<const std::uint8_t*>(value.WideView().data()),
                      value.WideView().size() * 2));
    else if (value.Kind() == rt::VariantKind::ByteArray)
        hex(value.BytesView());
    else
        hex(value.ScalarBytes());
    return text;
}

} // namespace vela::fuzz
