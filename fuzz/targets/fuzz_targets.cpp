/*
 * Holds the table that both the listing and the lookup read, so one entry here makes a target
 * reachable by either.
 */
#include "fuzz/targets/fuzz_targets.h"

namespace vela::fuzz {
namespace {

constexpr FuzzTarget kTargets[] = {
    {"named_params", FuzzNamedParams}, {"xml_values", FuzzXmlValues},
    {"cube_table", FuzzCubeTable},     {"xml_text", FuzzXmlText},
    {"xml_binary", FuzzXmlBinary},     {"xml_round_trip", FuzzXmlRoundTrip},
};

} // namespace

std::span<const FuzzTarget> AllFuzzTargets() noexcept {
    return kTargets;
}

// Exact, case-sensitive match; the result points into the static table.
const FuzzTarget* FindFuzzTarget(std::string_view name) noexcept {
    for (const FuzzTarget& target : kTargets)
        if (target.name == name)
            return &target;
    return nullptr;
}

} // namespace vela::fuzz
