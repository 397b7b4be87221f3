/*
 * Checks the conversion between calendar parts and a serial day number, where whole days count
 * from 30 December 1899 and the fraction is the time of day. Known values fix the scale, and a
 * sweep over the years 1 to 9999 checks that encoding and decoding undo each other. The remaining
 * tests cover refused input and rounding to milliseconds. Parts are compared as text or field by
 * field.
 */
#include "runtime/datetime.h"

#include "support/test_support.h"

#include <cmath>
#include <limits>
#include <random>

namespace {

using rt::DateTimeParts;

using vela::test::DateParts;

std::string Show(const DateTimeParts& p) {
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.year, p.month, p.day,
                  p.hour, p.minute, p.second, p.millisecond);
    return text;
}

bool Same(const DateTimeParts& a, const DateTimeParts& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second && a.millisecond == b.millisecond;
}

TEST(DateTime, KnownSerialValues) {
    struct Case {
        DateTimeParts parts;
        double value;
    };
    // Before the epoch the sign belongs to the day alone and the fraction is still added as time:
    // -1.25 is day -1, 29 December, plus 0.25 of a day, 06:00. Truncating gives the day there,
    // while rounding down would give day -2.
    const Case cases[] = {
        {DateParts(1899, 12, 30), 0.0},      {DateParts(1899, 12, 30, 12), 0.5},
        {DateParts(1899, 12, 29, 6), -1.25}, // the time counts forward from midnight
        {DateParts(1899, 12, 29), -1.0},     {DateParts(1900, 1, 1), 2.0},
        {DateParts(1900, 3, 1), 61.0}, // 1900 is no leap year
        {DateParts(2024, 3, 5), 45356.0},    {DateParts(2024, 3, 5, 18), 45356.75},
        {DateParts(1600, 2, 29), -109512.0}, // 1600 is one
        {DateParts(1, 1, 1), -693593.0},     {DateParts(9999, 12, 31), 2958465.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.parts));
        double value = 99;
        ASSERT_TRUE(rt::TryEncodeDateTime(c.parts, value));
        EXPECT_EQ(value, c.value);
        DateTimeParts back;
        ASSERT_TRUE(rt::TryDecodeDateTime(c.value, back));
        EXPECT_EQ(Show(back), Show(c.parts));
    }
}

TEST(DateTime, EveryDayRoundTripsToTheMillisecond) {
    // Every day of the years 1 to 9999, each with a different time of day,
    // and both ends of every day.
    std::mt19937 random(20240305);
    std::uniform_int_distribution<int> msOfDay(0, 86'399'999);
    double previous = -1e9;
    int failures = 0;
    for (int year = 1; year <= 9999 && failures < 5; ++year) {
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= 31; ++day) {
                for (int ms : {0, msOfDay(random), 86'399'999}) {
                    // Splits the milliseconds into fields: 86,399,999 gives hour 23, minute 1439 %
                    // 60 = 59, second 86,399 % 60 = 59 and 999 milliseconds.
                    const DateTimeParts parts =
                        DateParts(year, month, day, ms / 3'600'000, ms / 60'000 % 60,
                                  ms / 1000 % 60, ms % 1000);
                    double value = 0;
                    // Every month is tried with 31 days, and the encoder's refusal skips days such
                    // as 30 February. The break leaves only the loop over times. A valid day that
                    // was wrongly refused would be skipped as well; the known values above guard
                    // against that in part.
                    if (!rt::TryEncodeDateTime(parts, value))
                        break; // past the month's end
                    DateTimeParts back;
                    if (!rt::TryDecodeDateTime(value, back) || !Same(back, parts)) {
                        ADD_FAILURE() << Show(parts) << " came back as " << Show(back);
                        // The limit is tested once a year, so the year in progress is finished
                        // before the sweep stops.
                        ++failures;
                    }
                    // Values grow with time on both sides of the epoch day
                    // boundaries (midnight of each day is its smallest value
                    // after the epoch, its largest magnitude before it).
                    if (value >= 0 && ms == 0 && !(value > previous)) {
                        ADD_FAILURE() << Show(parts) << " does not follow the previous day";
                        ++failures;
                    }
                    // Only midnights are remembered, so each day is compared with the midnight
                    // before it and not with a later time of that day.
                    if (ms == 0)
                        previous = value;
                }
            }
        }
    }
}

TEST(DateTime, RejectsPartsOutOfRange) {
    const DateTimeParts cases[] = {
        DateParts(0, 1, 1),
        DateParts(10000, 1, 1),
        DateParts(2024, 0, 1),
        DateParts(2024, 13, 1),
        DateParts(2024, 4, 31),
        DateParts(1900, 2, 29),
        DateParts(2023, 2, 29),
        DateParts(2024, 1, 0),
        DateParts(2024, 1, 1, 24),
        DateParts(2024, 1, 1, -1),
        DateParts(2024, 1, 1, 0, 60),
        DateParts(2024, 1, 1, 0, 0, 60),
        DateParts(2024, 1, 1, 0, 0, 0, 1000),
    };
    for (const DateTimeParts& parts : cases) {
        SCOPED_TRACE(Show(parts));
        // A marker value that shows whether a failed call wrote to its result.
        double value = 7;
        EXPECT_FALSE(rt::TryEncodeDateTime(parts, value));
        EXPECT_EQ(value, 7); // untouched
    }
    // 1900 above is refused and 2000 accepted: a century year is a leap year only when 400 divides
    // it.
    double leap = 0;
    EXPECT_TRUE(rt::TryEncodeDateTime(DateParts(2000, 2, 29), leap));
}

TEST(DateTime, DecodeRejectsValuesOutsideTheYears1To9999) {
    // Doubles of this size are about 4.7e-10 apart, so 2958465.9999999999 is stored as 2958466.0
    // and is out of range too. 9.3e18 is just above the largest 64-bit integer, so the range has
    // to be checked before any conversion to one.
    const double cases[] = {std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            -693594.0, // 31 December of year 0
                            2958466.0, // 1 January 10000
                            2958465.9999999999,
                            1e300,
                            -1e300,
                            9.3e18};
    for (double value : cases) {
        SCOPED_TRACE(value);
        DateTimeParts parts;
        EXPECT_FALSE(rt::TryDecodeDateTime(value, parts));
    }
}

TEST(DateTime, TimesRoundToTheNearestMillisecondAndCarryIntoTheDay) {
    struct Case {
        double value;
        const char* text;
    };
    // A value within half a millisecond of midnight moves to the next day number away from zero:
    // 45356.99999999999 becomes day 45357, and -0.99999999999 becomes day -1, 29 December. The
    // last value lies about 1.73 ms before midnight, which rounds to .998 and stays within the
    // year 9999.
    const Case cases[] = {
        {0.5 + 0.4 / 86'400'000, "1899-12-30 12:00:00.000"},
        {0.5 + 0.6 / 86'400'000, "1899-12-30 12:00:00.001"},
        {45356.99999999999, "2024-03-06 00:00:00.000"},
        {-0.99999999999, "1899-12-29 00:00:00.000"}, // further from the epoch
        {-0.25, "1899-12-30 06:00:00.000"},          // day 0, sign on no day
        {2958465.99999998, "9999-12-31 23:59:59.998"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DateTimeParts parts;
        ASSERT_TRUE(rt::TryDecodeDateTime(c.value, parts));
        EXPECT_EQ(Show(parts), c.text);
    }
}

} // namespace
