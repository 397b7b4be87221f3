// Variant values of every kind made from fuzzer bytes, for the targets that
// store or convert values.
#pragma once

#include "fuzz/targets/fuzz_input.h"
#include "ruzAzuruz/variant.h"

#include <span>
#include <string>
#include <string_view>

namespace vela::fuzz {

/// Every kind a Variant can hold.
std::span<const rt::VariantKind> AllVariantKinds() noexcept;

/// A value of `kind` from `payload`: text kinds take all of it (two bytes per
/// wide character), fixed-size kinds their first bytes, zero-filled.
rt::Variant VariantOfKind(rt::VariantKind kind, std::string_view payload);

/// A kind chosen by one byte, then its payload: up to 8 bytes for fixed-size
/// kinds, a length-prefixed text of at most `maxText` bytes for the others.
rt::Variant TakeVariant(TFuzzInput& input, std::size_t maxText);

/// The kind code and the payload, for failure reports.
std::string DescribeVariant(const rt::Variant& value);

} // namespace vela::fuzz
