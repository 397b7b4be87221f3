// Date-time encoding and decoding. Day numbers are computed in integers on the
// proleptic Gregorian calendar; only the time of day passes through floating
// point, as a whole number of milliseconds, so that every millisecond of the
// years 1 to 9999 survives a round trip.
#include "runtime/datetime.h"

#include <cmath>
#include <cstdint>

namespace rt {
namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;
// Day numbers counted from 1 January 1970, the base of the civil-date
// arithmetic below; the serial day 0 (30 December 1899) is 25,569 days
// before it.
constexpr std::int64_t kSerialEpochOffset = 25'569;
constexpr std::int64_t kFirstSerialDay = -693'593; // 1 January 1
constexpr std::int64_t kLastSerialDay = 2'958'465; // 31 December 9999

bool IsLeapYear(int year) noexcept {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) noexcept {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a civil date; eras of 400 years repeat exactly.
std::int64_t DaysFromCivil(int year, int month, int day) noexcept {
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146'097 + dayOfEra - 719'468;
}

void CivilFromDays(std::int64_t days, int& year, int& month, int& day) noexcept {
    days += 719'468;
    const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
    const std::int64_t dayOfEra = days - era * 146'097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

} // namespace

bool TryEncodeDateTime(const DateTimeParts& parts, double& value) noexcept {
    if (parts.year < 1 || parts.year > 9999 || parts.month < 1 || parts.month > 12 ||
        parts.day < 1 || parts.day > DaysInMonth(parts.year, parts.month) || parts.hour < 0 ||
        parts.hour > 23 || parts.minute < 0 || parts.minute > 59 || parts.second < 0 ||
        parts.second > 59 || parts.millisecond < 0 || parts.millisecond > 999)
        return false;
    const std::int64_t days =
        DaysFromCivil(parts.year, parts.month, parts.day) + kSerialEpochOffset;
    const std::int64_t ms =
        ((parts.hour * 60LL + parts.minute) * 60 + parts.second) * 1000 + parts.millisecond;
    const double time = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
    // Before the epoch the time still counts forward from midnight, so it is
    // taken away from the (negative) day number rather than added to it.
    value = days < 0 ? static_cast<double>(days) - time : static_cast<double>(days) + time;
    return true;
}

bool TryDecodeDateTime(double value, DateTimeParts& parts) noexcept {
    // Checked before any conversion to an integer: NaN, infinities and far
    // away values fail here. The margin of one day lets the rounding below
    // carry into the last valid day and still be rejected after it.
    if (!(value > static_cast<double>(kFirstSerialDay - 2) &&
          value < static_cast<double>(kLastSerialDay + 2)))
        return false;
    const double whole = std::trunc(value);
    std::int64_t days = static_cast<std::int64_t>(whole);
    // Subtracting the integral part is exact, so the only rounding is that of
    // the stored value itself, far below half a millisecond for these years.
    const double fraction = std::fabs(value - whole);
    std::int64_t ms = std::llround(fraction * static_cast<double>(kMsPerDay));
    if (ms >= kMsPerDay) {
        // A time that rounds up to the next midnight belongs to the day
        // further from the epoch, on either side of it.
        ms -= kMsPerDay;
        days += value < 0 ? -1 : 1;
    }
    if (days < kFirstSerialDay || days > kLastSerialDay)
        return false;
    CivilFromDays(days - kSerialEpochOffset, parts.year, parts.month, parts.day);
    parts.millisecond = static_cast<int>(ms % 1000);
    parts.second = static_cast<int>(ms / 1000 % 60);
    parts.minute = static_cast<int>(ms / 60'000 % 60);
    parts.hour = static_cast<int>(ms / 3'600'000);
    return true;
}

} // namespace rt
