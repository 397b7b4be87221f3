// Date-time values: a 64-bit float counting days since 30 December 1899, the
// fraction being the time of day (0.5 is noon). Dates before the epoch are
// negative; their fraction still counts forward from midnight, so
// -1.25 is 29 December 1899 06:00 (the sign applies to the day part only).
#pragma once

#include <cstdint>

namespace rt {

struct DateTimeParts {
    int year = 1899;     ///< 1 to 9999
    int month = 12;      ///< 1 to 12
    int day = 30;        ///< 1 to the month's length
    int hour = 0;        ///< 0 to 23
    int minute = 0;      ///< 0 to 59
    int second = 0;      ///< 0 to 59
    int millisecond = 0; ///< 0 to 999
};

/// Encodes the parts; false when any part is out of its range.
bool TryEncodeDateTime(const DateTimeParts& parts, double& value) noexcept;
/// Decodes a date-time, exact to the millisecond for every value whose date
/// lies in the years 1 to 9999; false outside that range or for NaN.
bool TryDecodeDateTime(double value, DateTimeParts& parts) noexcept;

} // namespace rt
