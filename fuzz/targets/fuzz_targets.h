// The fuzz targets: functions that feed one input of arbitrary bytes to a
// part of the program and check what comes out. The libFuzzer programs and
// the replay test call the same functions. A target returns normally for
// every input the code handles soundly (an error of the run time's kinds
// included); a fault ends in a failed check, a sanitizer report or an error
// of another kind escaping.
#pragma once

#include <span>
#include <string_view>

namespace vela::fuzz {

using FuzzFunction = void (*)(std::string_view input);

struct FuzzTarget {
    /// Also the folder name under fuzz/corpus/ and fuzz/regressions/.
    std::string_view name;
    FuzzFunction run;
};

/// Every target, in a fixed order.
std::span<const FuzzTarget> AllFuzzTargets() noexcept;
/// The target of that name, or nullptr.
const FuzzTarget* FindFuzzTarget(std::string_view name) noexcept;

void FuzzNamedParams(std::string_view input);
void FuzzXmlValues(std::string_view input);
void FuzzCubeTable(std::string_view input);
void FuzzXmlText(std::string_view input);
void FuzzXmlBinary(std::string_view input);
void FuzzXmlRoundTrip(std::string_view input);

} // namespace vela::fuzz
