/*
 * Pins how a Variant of each kind converts to text, Boolean, integers, floating point and dates,
 * and how two Variants compare and add. Most tests walk a table whose label names the failing row,
 * then hand the calls that must throw to ExpectFailures. The number and text helpers, FloatToStr,
 * TryStrToFloat and IntToHex, are tested on their own between them, and some tests feed the output
 * of one conversion into its opposite.
 */
#include "runtime/datetime.h"
#include "ruzAzuruz/variant.h"

#include "support/test_support.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

using rt::Variant;
using rt::VariantKind;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using vela::test::Date;

// Wraps the characters of a text as a byte array Variant. Taking a string_view lets callers pass a
// length, so that NUL bytes can be part of the data.
Variant Bytes(std::string_view text) {
    return Variant::Bytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// A conversion that must fail, with the kind and the message it must raise.
struct Failure {
    const char* label;
    // The conversion is stored as a closure and not run while the table is being built;
    // ExpectFailures calls it where the exception is expected.
    std::function<void()> call;
    bool cast; // EVariantCastError, else EConvertError
    const char* message;
};

// Runs each call once and checks both the exception type and the whole message. Callers list only
// calls that must throw, since one that returns normally counts as a failure.
void ExpectFailures(const std::vector<Failure>& failures) {
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.label);
        // The exception type is an argument of the macro and must be known at compile time, so the
        // flag chooses between two expansions.
        if (f.cast)
            EXPECT_THROW_MSG(f.call(), rt::EVariantCastError, f.message);
        else
            EXPECT_THROW_MSG(f.call(), rt::EConvertError, f.message);
    }
}

TEST(VariantKindName, NamesEveryKind) {
    // The last row casts a number that belongs to none of the kinds, to show that an unlisted
    // value yields "Unknown" and no error.
    const std::pair<VariantKind, const char*> cases[] = {
        {VariantKind::Empty, "Empty"},          {VariantKind::Null, "Null"},
        {VariantKind::Int16, "Smallint"},       {VariantKind::Int32, "Integer"},
        {VariantKind::Float32, "Single"},       {VariantKind::Float64, "Double"},
        {VariantKind::Currency, "Currency"},    {VariantKind::DateTime, "Date"},
        {VariantKind::WideString, "OleStr"},    {VariantKind::Boolean, "Boolean"},
        {VariantKind::Int8, "ShortInt"},        {VariantKind::UInt8, "Byte"},
        {VariantKind::UInt16, "Word"},          {VariantKind::UInt32, "LongWord"},
        {VariantKind::Int64, "Int64"},          {VariantKind::String, "String"},
        {VariantKind::ByteArray, "Array Byte"}, {static_cast<VariantKind>(9), "Unknown"},
    };
    for (const auto& [kind, name] : cases)
        EXPECT_EQ(rt::VariantKindName(kind), name);
}

TEST(VariantToText, EveryKind) {
    struct Case {
        const char* label;
        Variant value;
        std::string text;
    };
    // Currency is a 64-bit count of ten-thousandths, so 12500 is 1.25 and -1 is -0.0001. A date is
    // a count of days from 1899-12-30 whose fraction is the time of day and runs forward even for
    // negative values: -1.25 is the day before, at a quarter of the day, so 1899-12-29 06:00:00.
    // Wide text goes to Windows-1252: U+0081 and U+0090 keep their value because those bytes have
    // no character, but U+0080 becomes "?" because byte 80 is the euro sign.
    const Case cases[] = {
        {"empty", Variant(), ""},
        {"int8", Variant::Int8(-128), "-128"},
        {"uint8", Variant::UInt8(255), "255"},
        {"int16", Variant::Int16(-300), "-300"},
        {"uint16", Variant::UInt16(65535), "65535"},
        {"int32", Variant(-5), "-5"},
        {"uint32", Variant::UInt32(4000000000u), "4000000000"},
        {"int64 min", Variant::Int64(INT64_MIN), "-9223372036854775808"},
        {"float32 0.1", Variant::Float32(0.1f), "0.1"},
        {"float32 1/3", Variant::Float32(1.0f / 3), "0.33333334"},
        {"float32 inf", Variant::Float32(std::numeric_limits<float>::infinity()), "INF"},
        {"float64", Variant(2.5), "2.5"},
        {"currency 1.25", Variant::Currency(12500), "1.25"},
        {"currency whole", Variant::Currency(-70000), "-7"},
        {"currency smallest", Variant::Currency(-1), "-0.0001"},
        {"currency min", Variant::Currency(INT64_MIN), "-922337203685477.5808"},
        {"date only", Variant::DateTime(Date(2024, 3, 5)), "2024-03-05"},
        {"date and time", Variant::DateTime(Date(2024, 3, 5, 7, 8, 9)), "2024-03-05 07:08:09"},
        {"time only", Variant::DateTime(0.75), "18:00:00"},
        {"day zero", Variant::DateTime(0), "1899-12-30"},
        {"before the epoch", Variant::DateTime(-1.25), "1899-12-29 06:00:00"},
        {"milliseconds dropped", Variant::DateTime(Date(2024, 3, 5, 7, 8, 9) + 0.75 / 86400),
         "2024-03-05 07:08:09"},
        {"true", Variant(true), "True"},
        {"raw true", Variant::Boolean16(1), "True"},
        {"false", Variant(false), "False"},
        {"string", Variant("abc"), "abc"},
        {"string with NUL", Variant::String(std::string_view("a\0b", 3)), std::string("a\0b", 3)},
        {"wide", Variant::WideString(u"\u00e9\u20ac\u0160\u0416x"), "\xe9\x80\x8a?x"},
        {"wide holes and surrogates", Variant::WideString(u"\u0081\u0090\U0001F600\xD800z\u0080"),
         "\x81\x90??z?"},
        {"bytes", Bytes(std::string_view("\0\xff", 2)), std::string("\0\xff", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(rt::VariantToText(c.value), c.text);
    }
    // Null has no text, unlike Empty, which gives an empty one. A date must also lie in the range
    // that four-digit years can show: 3000000 days reaches past the year 9999. These date messages
    // put two single quotes on each side of the value.
    ExpectFailures({
        {"null", [] { rt::VariantToText(Variant::Null()); }, true,
         "Could not convert variant of type (Null) into type (String)"},
        {"NaN date", [] { rt::VariantToText(Variant::DateTime(kNaN)); }, false,
         "''NAN'' is not a valid date and time"},
        {"date after 9999", [] { rt::VariantToText(Variant::DateTime(3e6)); }, false,
         "''3000000'' is not a valid date and time"},
    });
}

TEST(FloatToStr, ShortestFormOfUpTo15Digits) {
    // Text has at most 15 significant digits, so 0.1 + 0.2, which is slightly more than 0.3 as a
    // double, shows as 0.3. Exponent form starts at 1E15 and below 0.0001. Rounding comes before
    // that choice: 999999999999999.5 rounds up to a sixteenth digit and so becomes 1E15. Negative
    // zero loses its sign.
    const std::pair<double, const char*> cases[] = {
        {2.5, "2.5"},
        {0.1, "0.1"},
        {-0.1, "-0.1"},
        {0.0, "0"},
        {-0.0, "0"},
        {1e20, "1E20"},
        {1.5e-7, "1.5E-7"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {999999999999999.4, "999999999999999"},
        {999999999999999.5, "1E15"}, // rounding carries into a new digit
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {0.1 + 0.2, "0.3"},
        {-1234.5678, "-1234.5678"},
        {std::numeric_limits<double>::max(), "1.79769313486232E308"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        {kNaN, "NAN"},
        {kInf, "INF"},
        {-kInf, "-INF"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(rt::FloatToStr(value), text);
    }
}

TEST(TryStrToFloat, AcceptedAndRejectedForms) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // FloatToStr rounds the largest double up to 1.79769313486232E308, which a strict reader would
    // refuse as too large. That exact value is therefore taken as the largest double, however its
    // digits and exponent are written, while 1.797693134862321E308, a little higher, fails. A
    // magnitude that is too small is accepted as zero.
    const Case cases[] = {
        {"2.5", true, 2.5},
        {"  -1e3", true, -1000},
        {"+.5", true, 0.5},
        {"5.", true, 5},
        {"1E+2", true, 100},
        {"0.1", true, 0.1},
        {"1.7976931348623157e308", true, std::numeric_limits<double>::max()},
        {"4.9e-324", true, std::numeric_limits<double>::denorm_min()},
        {"1e-400", true, 0}, // too small reads as zero
        {"0.000001e-400", true, 0},
        {"0e99999999999999999999", true, 0},
        // The 15-digit text of the largest double lies just above it.
        {"1.79769313486232E308", true, std::numeric_limits<double>::max()},
        {"-0017976931348623.2000e295", true, -std::numeric_limits<double>::max()},
        {"1.797693134862321E308", false, 0},
        {"1.79769313486233E308", false, 0},
        {"1e400", false, 0}, // too large is no number
        {"1000000e303", false, 0},
        {"1e99999999999999999999", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {".", false, 0},
        {"-", false, 0},
        {"1,5", false, 0},
        {"1.5 ", false, 0},
        {"1.2.3", false, 0},
        {"1e", false, 0},
        {"1e+", false, 0},
        {"e5", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"0x10", false, 0},
        {"$10", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The start value is one that no row expects, so the check below also proves that a
        // rejected text leaves the caller's variable untouched.
        double value = -99;
        EXPECT_EQ(rt::TryStrToFloat(c.text, value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : -99);
    }
    double negativeZero = 1;
    ASSERT_TRUE(rt::TryStrToFloat("-0", negativeZero));
    // Negative zero compares equal to zero, so the sign bit has to be looked at directly. Reading
    // keeps the sign that FloatToStr drops.
    EXPECT_TRUE(std::signbit(negativeZero));
}

TEST(TryStrToFloat, ReadsBackFloatToStrOfFifteenDigitDecimals) {
    // A decimal of 15 significant digits survives double and back; this
    // catches a conversion that is off by one unit in the last place either
    // way.
    std::mt19937_64 random(7);
    // The bounds give exactly 15 digits without a leading zero. With exponents from -290 to 290
    // the values stay between about 1E-276 and 1E305, well inside the range of normal doubles,
    // where 15 digits survive.
    std::uniform_int_distribution<std::int64_t> mantissa(100000000000000, 999999999999999);
    std::uniform_int_distribution<int> exponent(-290, 290);
    for (int i = 0; i < 20000; ++i) {
        const std::string text =
            std::to_string(mantissa(random)) + "E" + std::to_string(exponent(random));
        double value = 0;
        // ASSERT ends the test at the first bad value, where EXPECT could print thousands of
        // failures. The fixed seed repeats the same sequence in each run.
        ASSERT_TRUE(rt::TryStrToFloat(text, value)) << text;
        double again = 0;
        ASSERT_TRUE(rt::TryStrToFloat(rt::FloatToStr(value), again)) << text;
        // The numbers are compared and not the texts, since one value can be written in several
        // ways: 100000000000000E5 comes back as 1E19.
        ASSERT_EQ(again, value) << text << " -> " << rt::FloatToStr(value);
    }
}

TEST(IntToHex, PadsAndShowsTheTwosComplementPattern) {
    struct Case {
        std::int64_t value;
        int digits;
        const char* text;
    };
    // The width is a minimum: short values are padded with zeros, longer ones are never cut, and
    // zero or a negative width adds nothing. The parameter has 64 bits, so -1 shows sixteen
    // digits; a caller who wants the 32-bit pattern converts to an unsigned 32-bit value first, as
    // the row for -2 does.
    const Case cases[] = {
        {255, 4, "00FF"},
        {255, 1, "FF"},
        {0, 0, "0"},
        {0, 3, "000"},
        {0xABCDEF, -5, "ABCDEF"},
        {-1, 1, "FFFFFFFFFFFFFFFF"},
        {static_cast<std::uint32_t>(-2), 1, "FFFFFFFE"}, // a 32-bit pattern
        {INT64_MIN, 0, "8000000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rt::IntToHex(c.value, c.digits), c.text);
    }
    EXPECT_EQ(rt::IntToHex(1, 1 << 30).size(), 64u); // no huge text for a nonsense width
}

TEST(VariantToBool, NumbersTextAndErrors) {
    struct Case {
        const char* label;
        Variant value;
        bool result;
    };
    // A number is true when it is not zero, without rounding to an integer first, so 1e-300 and a
    // Currency of 0.0001 are both true. Text may be True or False in mixed case, or a number,
    // where "$0" is read as hexadecimal zero.
    const Case cases[] = {
        {"empty", Variant(), false},
        {"zero", Variant(0), false},
        {"int64", Variant::Int64(1LL << 40), true},
        {"negative", Variant::Int8(-1), true},
        {"small float", Variant(1e-300), true},
        {"float zero", Variant(-0.0), false},
        {"currency", Variant::Currency(1), true},
        {"date", Variant::DateTime(0), false},
        {"boolean", Variant::Boolean16(2), true},
        {"text True", Variant("True"), true},
        {"text in any case", Variant("fALSe"), false},
        {"text TRUE", Variant("TRUE"), true},
        {"text number", Variant("0"), false},
        {"text float", Variant("0.5"), true},
        {"text hex", Variant("$0"), false},
        {"wide", Variant::WideString(u"true"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(rt::VariantToBool(c.value), c.result);
    }
    // Text that is neither a Boolean word nor a number is a cast error here, not a conversion
    // error, and names the source kind. The words allow no leading blank. Empty text fails too,
    // although an Empty Variant is false.
    ExpectFailures({
        {"yes", [] { rt::VariantToBool(Variant("yes")); }, true,
         "Could not convert variant of type (String) into type (Boolean)"},
        {"blank", [] { rt::VariantToBool(Variant(" true")); }, true,
         "Could not convert variant of type (String) into type (Boolean)"},
        {"wide", [] { rt::VariantToBool(Variant::WideString(u"")); }, true,
         "Could not convert variant of type (OleStr) into type (Boolean)"},
        {"null", [] { rt::VariantToBool(Variant::Null()); }, true,
         "Could not convert variant of type (Null) into type (Boolean)"},
        {"bytes", [] { rt::VariantToBool(Bytes("1")); }, true,
         "Could not convert variant of type (Array Byte) into type (Boolean)"},
    });
}

TEST(VariantToInt32, RoundsHalfToEvenAndChecksTheRange) {
    struct Case {
        const char* label;
        Variant value;
        std::int32_t result;
    };
    // A half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4, and the same holds for
    // Currency, where -15000 stands for -1.5 and gives -2. The range is checked after rounding, so
    // -2147483648.5 still fits because it rounds to -2147483648. True converts to -1, not 1.
    const Case cases[] = {
        {"empty", Variant(), 0},
        {"uint8", Variant::UInt8(200), 200},
        {"int64 in range", Variant::Int64(-2147483648LL), INT32_MIN},
        {"uint32 in range", Variant::UInt32(2147483647u), INT32_MAX},
        {"2.5", Variant(2.5), 2},
        {"3.5", Variant(3.5), 4},
        {"-2.5", Variant(-2.5), -2},
        {"-0.5", Variant(-0.5), 0},
        {"2.4999", Variant(2.4999), 2},
        {"-2.5001", Variant(-2.5001), -3},
        {"float32", Variant::Float32(7.5f), 8},
        {"top", Variant(2147483647.4), INT32_MAX},
        {"bottom rounds to even", Variant(-2147483648.5), INT32_MIN},
        {"currency 2.5", Variant::Currency(25000), 2},
        {"currency 3.5", Variant::Currency(35000), 4},
        {"currency -2.5001", Variant::Currency(-25001), -3},
        {"currency -1.5", Variant::Currency(-15000), -2},
        {"date", Variant::DateTime(45356.75), 45357},
        {"true", Variant(true), -1},
        {"false", Variant(false), 0},
        {"text", Variant("12"), 12},
        {"text with blanks and sign", Variant("  -7"), -7},
        {"text hex", Variant("$ff"), 255},
        {"wide text", Variant::WideString(u"42"), 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(rt::VariantToInt32(c.value), c.result);
    }
    // Values out of range raise a cast error that speaks of overflow, and so do NaN and the
    // infinities. 2147483647.5 belongs here because its even neighbour is 2147483648, one too
    // many. Text raises a conversion error instead and must be an integer as written: "1.5" is
    // refused, although the number 1.5 would be rounded.
    ExpectFailures({
        {"int64", [] { rt::VariantToInt32(Variant::Int64(2147483648LL)); }, true,
         "Overflow while converting variant of type (Int64) into type (Integer)"},
        {"uint32", [] { rt::VariantToInt32(Variant::UInt32(4000000000u)); }, true,
         "Overflow while converting variant of type (LongWord) into type (Integer)"},
        {"float", [] { rt::VariantToInt32(Variant(2147483647.5)); }, true,
         "Overflow while converting variant of type (Double) into type (Integer)"},
        {"huge float", [] { rt::VariantToInt32(Variant(1e300)); }, true,
         "Overflow while converting variant of type (Double) into type (Integer)"},
        {"NaN", [] { rt::VariantToInt32(Variant(kNaN)); }, true,
         "Overflow while converting variant of type (Double) into type (Integer)"},
        {"infinity", [] { rt::VariantToInt32(Variant::Float32(-INFINITY)); }, true,
         "Overflow while converting variant of type (Single) into type (Integer)"},
        {"currency", [] { rt::VariantToInt32(Variant::Currency(INT64_MAX)); }, true,
         "Overflow while converting variant of type (Currency) into type (Integer)"},
        {"text float", [] { rt::VariantToInt32(Variant("1.5")); }, false,
         "'1.5' is not a valid integer value"},
        {"text too big", [] { rt::VariantToInt32(Variant("99999999999")); }, false,
         "'99999999999' is not a valid integer value"},
        {"empty text", [] { rt::VariantToInt32(Variant("")); }, false,
         "'' is not a valid integer value"},
        {"null", [] { rt::VariantToInt32(Variant::Null()); }, true,
         "Could not convert variant of type (Null) into type (Integer)"},
        {"bytes", [] { rt::VariantToInt32(Bytes("1")); }, true,
         "Could not convert variant of type (Array Byte) into type (Integer)"},
    });
}

TEST(VariantToInt64, FullRange) {
    EXPECT_EQ(rt::VariantToInt64(Variant::Int64(INT64_MIN)), INT64_MIN);
    EXPECT_EQ(rt::VariantToInt64(Variant::UInt32(4000000000u)), 4000000000LL);
    // The lowest 64-bit integer is a power of two, so a double holds it exactly and it must be
    // accepted.
    EXPECT_EQ(rt::VariantToInt64(Variant(-9223372036854775808.0)), INT64_MIN);
    EXPECT_EQ(rt::VariantToInt64(Variant("9223372036854775807")), INT64_MAX);
    // The largest Currency is 922337203685477.5807, which rounds up in its last whole digit.
    EXPECT_EQ(rt::VariantToInt64(Variant::Currency(INT64_MAX)), 922337203685478);
    // 2^63 is exact as a double but one more than INT64_MAX. Comparing against INT64_MAX converted
    // to double would let it through, because that conversion rounds up to 2^63 as well.
    ExpectFailures({
        {"2^63", [] { rt::VariantToInt64(Variant(9223372036854775808.0)); }, true,
         "Overflow while converting variant of type (Double) into type (Int64)"},
        {"text", [] { rt::VariantToInt64(Variant("9223372036854775808")); }, false,
         "'9223372036854775808' is not a valid integer value"},
    });
}

TEST(VariantToFloat64, NumbersAndDecimalText) {
    struct Case {
        const char* label;
        Variant value;
        double result;
    };
    // Text follows the rules of TryStrToFloat: leading blanks and an exponent are fine and the
    // decimal mark is a point. A date gives its plain count of days, and true gives -1 as it does
    // for integers.
    const Case cases[] = {
        {"empty", Variant(), 0},
        {"int64", Variant::Int64(-3), -3},
        {"float32", Variant::Float32(0.5f), 0.5},
        {"currency", Variant::Currency(12500), 1.25},
        {"date", Variant::DateTime(45356.75), 45356.75},
        {"true", Variant(true), -1},
        {"text", Variant(" -1.5e3"), -1500},
        {"text integer", Variant("7"), 7},
        {"wide", Variant::WideString(u"0.25"), 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(rt::VariantToFloat64(c.value), c.result);
    }
    // Empty text is an error, while an Empty Variant reads as 0; the two must not be treated
    // alike.
    ExpectFailures({
        {"comma", [] { rt::VariantToFloat64(Variant("1,5")); }, false,
         "'1,5' is not a valid floating point value"},
        {"empty text", [] { rt::VariantToFloat64(Variant("")); }, false,
         "'' is not a valid floating point value"},
        {"null", [] { rt::VariantToFloat64(Variant::Null()); }, true,
         "Could not convert variant of type (Null) into type (Double)"},
    });
}

TEST(VariantToDateTime, NumbersAndTheFixedTextForm) {
    struct Case {
        const char* label;
        Variant value;
        double result;
    };
    // Numbers are taken directly as days. Text has the order year, month, day, then an optional
    // time, or a time alone: "18:00" is three quarters of a day. Fields may have fewer digits than
    // usual and blanks around the whole text are ignored, so " 1-2-3 4:05 " is the third of
    // February in the year 1.
    const Case cases[] = {
        {"empty", Variant(), 0},
        {"number of days", Variant(45356.5), 45356.5},
        {"integer", Variant(2), 2},
        {"date", Variant("2024-03-05"), Date(2024, 3, 5)},
        {"date and time", Variant("2024-03-05 07:08:09"), Date(2024, 3, 5, 7, 8, 9)},
        {"short fields", Variant(" 1-2-3 4:05 "), Date(1, 2, 3, 4, 5)},
        {"time", Variant("18:00"), 0.75},
        {"milliseconds", Variant("00:00:00.5"), 0.5 / 86400},
        {"wide", Variant::WideString(u"1899-12-29 06:00:00"), -1.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(rt::VariantToDateTime(c.value), c.result);
    }
    // What VariantToText writes reads back.
    for (double value : {Date(2024, 3, 5, 7, 8, 9), 0.0, 0.75, -1.25, Date(9999, 12, 31, 23)}) {
        SCOPED_TRACE(value);
        // Equality is exact, so the values have whole seconds; VariantToText drops fractions of a
        // second, which could not come back. The -1.25 covers a date before day zero.
        EXPECT_EQ(rt::VariantToDateTime(rt::VariantToText(Variant::DateTime(value))), value);
    }
    // Each of these breaks one rule: a day or month that does not exist, a letter or a second
    // blank between date and time, an hour of 24, an hour without minutes, a five-digit year,
    // slashes, or a point without digits. "45356" shows that a count of days is accepted as a
    // number but not as text.
    for (const char* text :
         {"", "2024-02-30", "2024-13-01", "2024-03-05T07:08:09", "24:00", "2024-03-05 07",
          "12345-01-01", "2024/03/05", "45356", "07:08:09.", "2024-03-05  07:08"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW_MSG(rt::VariantToDateTime(Variant(text)), rt::EConvertError,
                         std::string("''") + text + "'' is not a valid date and time");
    }
    EXPECT_THROW_MSG(rt::VariantToDateTime(Variant::Null()), rt::EVariantCastError,
                     "Could not convert variant of type (Null) into type (Date)");
}

TEST(VariantEquals, PairsOfKinds) {
    struct Case {
        const char* label;
        Variant a;
        Variant b;
        bool equal;
    };
    // Integers and doubles are compared by exact value: turning 2^53 + 1 into a double would round
    // it to 2^53 and make the two equal. True stands for -1, so it equals -1 and not 1. Text next
    // to a number, Boolean or date is read as that kind, and a word that cannot be read is simply
    // unequal. Empty and Null equal only themselves in these rows, not zero or empty text.
    const Case cases[] = {
        {"empty, empty", Variant(), Variant(), true},
        {"empty, zero", Variant(), Variant(0), false},
        {"empty, empty text", Variant(), Variant(""), false},
        {"empty, null", Variant(), Variant::Null(), false},
        {"null, null", Variant::Null(), Variant::Null(), true},
        {"null, text", Variant::Null(), Variant("x"), false},
        {"texts", Variant("abc"), Variant("abc"), true},
        {"texts differ in case", Variant("abc"), Variant("ABC"), false},
        {"text, wide", Variant("\x80"), Variant::WideString(u"\u20ac"), true},
        {"wides", Variant::WideString(u"\u0416"), Variant::WideString(u"\u0416"), true},
        {"wides differ", Variant::WideString(u"\u0416"), Variant::WideString(u"\u0417"), false},
        {"integer kinds", Variant::UInt8(5), Variant::Int64(5), true},
        {"integer and float", Variant(3), Variant(3.0), true},
        {"2^53 + 1 and 2^53", Variant::Int64((1LL << 53) + 1), Variant(9007199254740992.0), false},
        {"int64 max and 2^63", Variant::Int64(INT64_MAX), Variant(9223372036854775808.0), false},
        {"currency and integer", Variant::Currency(30000), Variant(3), true},
        {"currency fraction", Variant::Currency(30001), Variant(3), false},
        {"currency and float", Variant::Currency(1000), Variant(0.1), true},
        {"float32 and float64", Variant::Float32(0.5f), Variant(0.5), true},
        {"NaN", Variant(kNaN), Variant(kNaN), false},
        {"booleans", Variant::Boolean16(1), Variant(true), true},
        {"boolean and -1", Variant(true), Variant(-1), true},
        {"boolean and 1", Variant(true), Variant(1), false},
        {"text number and integer", Variant("7"), Variant(7), true},
        {"text float and float", Variant(" 2.50"), Variant(2.5), true},
        {"text hex and integer", Variant("$10"), Variant(16), true},
        {"text and boolean", Variant("True"), Variant(true), true},
        {"text and date", Variant("2024-03-05"), Variant::DateTime(Date(2024, 3, 5)), true},
        {"word and number", Variant("abc"), Variant(1), false},
        {"date and number", Variant::DateTime(2), Variant(2), true},
        {"bytes", Bytes("ab"), Bytes("ab"), true},
        {"bytes differ", Bytes("ab"), Bytes("abc"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(rt::VariantEquals(c.a, c.b), c.equal);
        // Equality must not depend on which side a kind stands, so each pair is also tried in
        // reverse.
        EXPECT_EQ(rt::VariantEquals(c.b, c.a), c.equal);
    }
    // Comparing can throw as well: byte arrays do not compare with text, and a NaN date has no
    // valid date text to set against a word.
    ExpectFailures({
        {"bytes and text", [] { rt::VariantEquals(Bytes("ab"), Variant("ab")); }, true,
         "Could not convert variant of type (String) into type (Array Byte)"},
        {"word and NaN date", [] { rt::VariantEquals(Variant("x"), Variant::DateTime(kNaN)); },
         false, "''NAN'' is not a valid date and time"},
    });
}

TEST(VariantAdd, JoinsTextsAndAddsNumbers) {
    struct Case {
        const char* label;
        Variant a;
        Variant b;
        VariantKind kind;
        std::string text;
    };
    // Two texts are joined, but text next to a number is read as a number, so "2" and 3 give 5. A
    // sum that outgrows its kind moves to a wider one: Int32 to Int64, then Int64 or Currency to
    // Float64, which shows 15 digits at most. True plus 1 is 0 because true counts as -1.
    const Case cases[] = {
        {"hex prefix", Variant("$"), Variant("ff"), VariantKind::String, "$ff"},
        {"text and wide", Variant("a"), Variant::WideString(u"\u20ac"), VariantKind::String,
         "a\x80"},
        {"wides", Variant::WideString(u"a"), Variant::WideString(u"b"), VariantKind::WideString,
         "ab"},
        {"integers", Variant(2), Variant::UInt8(3), VariantKind::Int32, "5"},
        {"integers past 32 bits", Variant(INT32_MAX), Variant(1), VariantKind::Int64, "2147483648"},
        {"integers past 64 bits", Variant::Int64(INT64_MAX), Variant(1), VariantKind::Float64,
         "9.22337203685478E18"},
        {"integer and float", Variant(1), Variant(0.5), VariantKind::Float64, "1.5"},
        {"currency and integer", Variant::Currency(12500), Variant(1), VariantKind::Currency,
         "2.25"},
        {"currency overflow", Variant::Currency(INT64_MAX), Variant::Currency(1),
         VariantKind::Float64, "922337203685478"},
        {"date and number", Variant::DateTime(Date(2024, 3, 5)), Variant(0.5),
         VariantKind::DateTime, "2024-03-05 12:00:00"},
        {"boolean", Variant(true), Variant(1), VariantKind::Int32, "0"},
        {"text number and integer", Variant("2"), Variant(3), VariantKind::Int32, "5"},
        {"text float and integer", Variant(1), Variant("0.25"), VariantKind::Float64, "1.25"},
        {"empty and text", Variant(), Variant("x"), VariantKind::String, "x"},
        {"integer and empty", Variant(4), Variant(), VariantKind::Int32, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Variant sum = rt::VariantAdd(c.a, c.b);
        // The kind is checked beside the text because a text such as "5" would look the same for
        // several kinds.
        EXPECT_EQ(sum.Kind(), c.kind);
        EXPECT_EQ(rt::VariantToText(sum), c.text);
    }
    // Null wins over text and numbers on either side, whereas Empty adds nothing and leaves the
    // other operand's value; two Empty operands stay Empty.
    EXPECT_TRUE(rt::VariantAdd(Variant::Null(), Variant("x")).IsNull());
    EXPECT_TRUE(rt::VariantAdd(Variant(1), Variant::Null()).IsNull());
    EXPECT_TRUE(rt::VariantAdd(Variant(), Variant()).IsEmpty());
    // Joining needs text on both sides. "$" with the number 255 is taken as an addition and fails,
    // so code that builds hexadecimal text has to turn the number into text first.
    ExpectFailures({
        {"hex prefix and number", [] { rt::VariantAdd(Variant("$"), Variant(255)); }, true,
         "Could not convert variant of type (String) into type (Double)"},
        {"number and word", [] { rt::VariantAdd(Variant(1.5), Variant("x")); }, true,
         "Could not convert variant of type (String) into type (Double)"},
        {"bytes", [] { rt::VariantAdd(Bytes("a"), Variant("b")); }, true,
         "Could not convert variant of type (Array Byte) into type (String)"},
    });
}

} // namespace
