/*
 * Checks the conversions between values and the text that XML carries: variants, floating point
 * numbers, date-times and Base64. Most tests walk a table that pairs an input with the exact
 * output expected, with the case named by SCOPED_TRACE so that a failure can be traced to its row.
 * Refused input is checked by error type and message together. The read-back tests feed the output
 * of a writer to its reader, using generators with fixed seeds so that a run can be repeated.
 */
#include "ruzAzuruz/xml_values.h"

#include "runtime/datetime.h"

#include "support/test_support.h"

#include <bit>
#include <climits>
#include <cmath>
#include <limits>
#include <random>

namespace {

using rt::Variant;

constexpr double kInf = std::numeric_limits<double>::infinity();

using vela::test::Date;

// Each char becomes an unsigned byte, so one beyond ASCII ends up in 128 to 255 whether char is
// signed or not.
std::vector<std::uint8_t> BytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

// The way back from BytesOf, so that decoded bytes can be compared with a std::string input, zero
// bytes included.
std::string TextOf(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

TEST(ValueToText, EveryKind) {
    const std::string abc = "abc";
    struct Case {
        const char* label;
        Variant value;
        std::string text;
    };
    // Currency counts ten-thousandths: 12500 is 1.25 and -1 is -0.0001. The wide string ends up in
    // the single-byte code page, where the euro sign is \x80 and the Cyrillic letter, having no
    // place there, becomes "?". The 300 zero bytes are 100 groups of three, hence 400 times 'A'
    // with no break. A raw boolean of 2 must still give "1".
    const Case cases[] = {
        {"empty", Variant(), ""},
        {"null", Variant::Null(), "{{null}}"},
        {"int32", Variant(-5), "-5"},
        {"int8", Variant::Int8(-128), "-128"},
        {"uint8", Variant::UInt8(255), "255"},
        {"int16", Variant::Int16(-32768), "-32768"},
        {"uint16", Variant::UInt16(65535), "65535"},
        {"uint32", Variant::UInt32(4294967295u), "4294967295"},
        {"int64", Variant::Int64(INT64_MIN), "-9223372036854775808"},
        {"float64", Variant(2.5), "2.50000000000000E+0000"},
        {"float32", Variant::Float32(0.5f), "5.00000000000000E-0001"},
        {"currency", Variant::Currency(12500), "1.25000000000000E+0000"},
        {"negative currency", Variant::Currency(-1), "-1.00000000000000E-0004"},
        {"date-time", Variant::DateTime(Date(2024, 3, 5, 7, 8, 9)), "2024-03-05T07:08:09"},
        {"true", Variant(true), "1"},
        {"raw true", Variant::Boolean16(2), "1"},
        {"false", Variant(false), "0"},
        {"string", Variant("x y"), "x y"},
        {"wide", Variant::WideString(u"\u00e9\u20ac\u0416"), "\xe9\x80?"},
        {"bytes", Variant::Bytes(BytesOf(abc)), "YWJj"},
        {"long bytes get no line breaks", Variant::Bytes(std::vector<std::uint8_t>(300)),
         std::string(400, 'A')},
        {"no bytes", Variant::Bytes({}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ruz::ValueToText(c.value), c.text);
    }
}

TEST(FloatToXmlText, FifteenDigitsAndAFourDigitExponent) {
    // One digit before the point and fourteen after it, with the exponent always signed and four
    // digits wide. Negative zero loses its sign. The largest double is 1.7976931348623157E308, so
    // its fifteen digits round up to a number slightly above it.
    const std::pair<double, const char*> cases[] = {
        {1.5, "1.50000000000000E+0000"},
        {0, "0.00000000000000E+0000"},
        {-0.0, "0.00000000000000E+0000"},
        {-0.001, "-1.00000000000000E-0003"},
        {123456.789, "1.23456789000000E+0005"},
        {0.1, "1.00000000000000E-0001"},
        {1.0 / 3, "3.33333333333333E-0001"},
        {2.0 / 3, "6.66666666666667E-0001"},
        // Literals ending in 5 at the 16th digit are stored just off the tie;
        // only exact rounding tells which way they go.
        {1.000000000000005, "1.00000000000001E+0000"},
        {1.000000000000145, "1.00000000000014E+0000"},
        {0.1234567890123075, "1.23456789012307E-0001"},
        {99999999999999.95, "1.00000000000000E+0014"}, // rounding adds a digit
        {1e300, "1.00000000000000E+0300"},
        {std::numeric_limits<double>::max(), "1.79769313486232E+0308"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-0324"},
        {kInf, "Inf"},
        {-kInf, "-Inf"},
        {std::numeric_limits<double>::quiet_NaN(), "Nan"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ruz::FloatToXmlText(value), text);
    }
}

TEST(XmlTextToFloat, NumbersAndSpecialValues) {
    // Blanks may stand before a number but not after it, and not before "inf" either, as the
    // refused texts below show. A sign and a missing leading digit are fine: "+.5e1" is 0.5 times
    // 10. The text for the largest double lies just above that double and must still read as it,
    // while 1e400 is refused.
    const std::pair<const char*, double> cases[] = {
        {"1.50000000000000E+0000", 1.5},
        {"-1.00000000000000E-0003", -0.001},
        {"1.00000000000000E-0001", 0.1},
        {"4.94065645841247E-0324", std::numeric_limits<double>::denorm_min()},
        {"1.79769313486232E+0308", std::numeric_limits<double>::max()},
        {"2.5", 2.5},
        {"  -7", -7},
        {"+.5e1", 5},
        {"Inf", kInf},
        {"inf", kInf},
        {"+INF", kInf},
        {"-Inf", -kInf},
        {"-inf", -kInf},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ruz::XmlTextToFloat(text), value);
    }
    for (const char* text : {"Nan", "nan", "NAN"}) {
        SCOPED_TRACE(text);
        // NaN compares unequal even to itself, so the bits are compared instead. They also fix the
        // sign: the expected quiet NaN has its sign bit set.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(ruz::XmlTextToFloat(text)), 0xFFF8000000000000u);
    }
    for (const char* text :
         {"1,5", "", " ", "1.5 ", "-nan", "+nan", " inf", "infinity", "1e", "0x1p3", "1e400"}) {
        SCOPED_TRACE(text);
        // The library's own error, not the run time's conversion error.
        EXPECT_THROW_MSG(ruz::XmlTextToFloat(text), rt::Exception,
                         std::string("'") + text + "' is not a valid floating point value");
    }
}

TEST(XmlTextToFloat, ReadsBackWhatFloatToXmlTextWrites) {
    // Any decimal of 15 significant digits survives the double and its text.
    std::mt19937_64 random(11);
    // The bounds keep each nonzero product an ordinary double: at most about 1e15 times 1e290,
    // well below the largest, and at least 1e-300, well above the denormals, which hold fewer than
    // fifteen digits.
    std::uniform_int_distribution<std::int64_t> mantissa(-999999999999999, 999999999999999);
    std::uniform_int_distribution<int> exponent(-300, 290);
    for (int i = 0; i < 20000; ++i) {
        double value = 0;
        const std::string decimal =
            std::to_string(mantissa(random)) + "e" + std::to_string(exponent(random));
        // The value to compare with comes from the run time's parser. ASSERT ends the test at the
        // first mismatch instead of reporting up to 20000 of them.
        ASSERT_TRUE(rt::TryStrToFloat(decimal, value)) << decimal;
        const std::string text = ruz::FloatToXmlText(value);
        ASSERT_EQ(ruz::XmlTextToFloat(text), value) << decimal << " -> " << text;
    }
}

TEST(DateTimeToXmlText, IsoFormWithoutMilliseconds) {
    // A date-time counts days from 1899-12-30, and the fraction is the time of day even when the
    // number is negative: -1.25 is one day back, then 0.25 of a day forward, 06:00 on the 29th.
    // Milliseconds are cut off, not rounded, or the last case would run into the year 10000.
    const std::pair<double, const char*> cases[] = {
        {Date(2024, 3, 5, 7, 8, 9), "2024-03-05T07:08:09"},
        {Date(2024, 3, 5, 7, 8, 9, 750), "2024-03-05T07:08:09"},
        {0, "1899-12-30T00:00:00"},
        {-1.25, "1899-12-29T06:00:00"},
        {Date(1, 1, 1), "0001-01-01T00:00:00"},
        {Date(9999, 12, 31, 23, 59, 59, 999), "9999-12-31T23:59:59"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ruz::DateTimeToXmlText(value), text);
    }
    EXPECT_THROW_MSG(ruz::DateTimeToXmlText(std::numeric_limits<double>::quiet_NaN()),
                     rt::EConvertError, "''NAN'' is not a valid date and time");
    // The first day that can be written, 0001-01-01, is day -693593, so -700000 lies before it.
    EXPECT_THROW_MSG(ruz::DateTimeToXmlText(-7e5), rt::EConvertError,
                     "''-700000'' is not a valid date and time");
}

TEST(XmlTextToDateTime, FieldsFromTheLeftMissingOnesZero) {
    // Whatever follows the part that is understood is ignored: the fraction and "Z", a fourth time
    // field, or a time that is not introduced by 'T'. Fields need no fixed width, so "3" and
    // "0002024" are both read by value.
    const std::pair<const char*, double> cases[] = {
        {"2024-03-05T07:08:09", Date(2024, 3, 5, 7, 8, 9)},
        {"2024-03-05", Date(2024, 3, 5)},
        {"2024-03-05 07:08", Date(2024, 3, 5)}, // a blank is not 'T'
        {"2024-03-05T07:08:09.250Z", Date(2024, 3, 5, 7, 8, 9)},
        {"2024-03-05T07", Date(2024, 3, 5, 7)},
        {"2024-03-05T07:", Date(2024, 3, 5, 7)},
        {"2024-3-5T7:8:9", Date(2024, 3, 5, 7, 8, 9)},
        {"2024-03-05T07:08:09:99", Date(2024, 3, 5, 7, 8, 9)},
        {"0002024-03-05", Date(2024, 3, 5)},
        {"2024-03-05T:08", Date(2024, 3, 5, 0, 8)}, // an empty field counts 0
        {"9999-12-31T23:59:59", Date(9999, 12, 31, 23, 59, 59)},
        {"1899-12-29T06:00:00", -1.25},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ruz::XmlTextToDateTime(text), value);
    }
    // A missing date field counts as zero too, but zero is no valid day, so "2024-03" is refused
    // where a missing time is not. Hour 24, minute 60 and years outside 1 to 9999 are refused as
    // well.
    for (const char* text :
         {"", "2024-13-01", "2024-04-31", "2024-03", "2024-02-30", "2024-03-05T24:00:00",
          "0000-01-01", "10000-01-01", "abc", "-2024-03-05", "2024-03-05T07:60"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW_MSG(ruz::XmlTextToDateTime(text), rt::EConvertError,
                         std::string("''") + text + "'' is not a valid date and time");
    }
    // This field fails as a number before any date is formed, so the message quotes the field
    // alone and not the whole text.
    EXPECT_THROW_MSG(ruz::XmlTextToDateTime("2024-03-99999999999"), rt::EConvertError,
                     "'99999999999' is not a valid integer value");
}

TEST(XmlTextToDateTime, ReadsBackWhatDateTimeToXmlTextWrites) {
    // The text keeps whole seconds; the value read back is the second the
    // original lies in.
    std::mt19937 random(3);
    // The range runs from 0001-01-01 up to, but not including, the day after 9999-12-31, so every
    // value drawn can be decoded.
    std::uniform_real_distribution<double> days(-693593, 2958466);
    for (int i = 0; i < 20000; ++i) {
        const double value = days(random);
        rt::DateTimeParts parts;
        ASSERT_TRUE(rt::TryDecodeDateTime(value, parts));
        // Clearing the milliseconds and encoding again gives the start of the second, which is
        // what the text can hold; the original value would differ by its fraction.
        parts.millisecond = 0;
        double second = 0;
        ASSERT_TRUE(rt::TryEncodeDateTime(parts, second));
        const std::string text = ruz::DateTimeToXmlText(value);
        ASSERT_EQ(ruz::XmlTextToDateTime(text), second) << text;
    }
}

TEST(EncodeBase64, StandardAlphabetPaddingAndLines) {
    struct Case {
        std::string bytes;
        std::int32_t lineLength;
        const char* text;
    };
    // A line length of zero or less means no breaks. Other lengths need not be multiples of four:
    // six zero bytes make eight letters, which lines of three split as 3, 3 and 2. The break
    // stands only between lines, so text that fills its last line exactly ends without one.
    const Case cases[] = {
        {"", 0, ""},
        {"a", 0, "YQ=="},
        {"abc", 0, "YWJj"},
        {"f", 0, "Zg=="},
        {"fo", 0, "Zm8="},
        {"foo", 0, "Zm9v"},
        {"foob", 0, "Zm9vYg=="},
        {"fooba", 0, "Zm9vYmE="},
        {"foobar", 0, "Zm9vYmFy"},
        {"\xfb\xef\xbe", 0, "++++"},
        {"\xff\xff\xff", 0, "////"},
        {std::string(5, '\0'), 4, "AAAA\r\nAAA="},
        {std::string(6, '\0'), 4, "AAAA\r\nAAAA"}, // nothing after the last line
        {std::string(6, '\0'), 3, "AAA\r\nAAA\r\nAA"},
        {"foobar", 1, "Z\r\nm\r\n9\r\nv\r\nY\r\nm\r\nF\r\ny"},
        {"foobar", -1, "Zm9vYmFy"},
        {"foobar", INT32_MAX, "Zm9vYmFy"},
        {"", 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ruz::EncodeBase64(c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()),
                                    c.lineLength),
                  c.text);
    }
    EXPECT_EQ(ruz::EncodeBase64(nullptr, 0, 0), "");
    EXPECT_THROW_MSG(ruz::EncodeBase64("abc", -1, 0), rt::Exception,
                     "Invalid data size -1 for Base64");
    EXPECT_THROW_MSG(ruz::EncodeBase64("abc", INT32_MIN, 76), rt::Exception,
                     "Invalid data size -2147483648 for Base64");
    // A null pointer is accepted only with size 0; with any other size it gives the same message
    // as a negative size, though here the size itself is not negative.
    EXPECT_THROW_MSG(ruz::EncodeBase64(nullptr, 3, 0), rt::Exception,
                     "Invalid data size 3 for Base64");
}

TEST(DecodeBase64, LenientAlgorithm) {
    struct Case {
        const char* label;
        std::string text;
        std::vector<std::uint8_t> bytes;
    };
    // Codes up to 32 are dropped first, and fewer than four characters left give nothing. An
    // unknown character counts as 0 and keeps its place: "\xffYWJj" is read as 0, 24, 22, 9 and
    // then 35, giving 1, 133, 137 and 140, 0, 0, since a cut group is filled up with zeros.
    // Padding shortens the result only at the end of the text; inside, it leaves bytes of 42.
    const Case cases[] = {
        {"blanks and line breaks", " YW\r\nJj ", BytesOf("abc")},
        {"fewer than 4", "YQ", {}},
        {"three after blanks", "Y Q\t=", {}},
        {"one byte", "YQ==", {97}},
        {"two bytes", "YWJ=", {97, 98}},
        {"rfc", "Zm9vYmE=", BytesOf("fooba")},
        {"missing padding", "YWJjZA", {97, 98, 99, 100, 0, 0}},
        {"incomplete group", "YWJjZ", {97, 98, 99, 100, 0, 0}},
        {"padding inside keeps the filler", "YQ==YWJj", {97, 42, 42, 97, 98, 99}},
        {"padding inside and at the end", "YQ==\tYQ==", {97, 42, 42, 97}},
        {"only padding", "====", {0}},
        {"unknown characters count 0", "!!!!", {0, 0, 0}},
        {"'=' second-to-last", "YW=j", {97}},
        {"'=' early", "A=AA", {0, 0, 0}},
        {"bytes above 127", "\xffYWJj", {1, 133, 137, 140, 0, 0}},
        // Only codes up to 32 are dropped; DEL is a character like any other.
        {"control characters", std::string("Y\0W\x1fJ\x7fj", 7), {97, 98, 64, 140, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ruz::DecodeBase64(c.text), c.bytes);
    }
}

TEST(Base64, RoundTripsEveryLengthAndLineLength) {
    std::mt19937 random(5);
    // Sizes 0 to 69 meet every remainder by three, and so each form of padding. Lines of 1 and 3
    // break inside groups of four, which works only because the decoder drops the line breaks
    // before grouping.
    for (int size = 0; size < 70; ++size) {
        std::string bytes(static_cast<std::size_t>(size), '\0');
        for (char& b : bytes)
            b = static_cast<char>(random());
        for (std::int32_t lineLength : {0, 1, 3, 4, 76}) {
            SCOPED_TRACE(testing::Message() << size << " bytes, lines of " << lineLength);
            const std::string text = ruz::EncodeBase64(bytes.data(), size, lineLength);
            EXPECT_EQ(TextOf(ruz::DecodeBase64(text)), bytes);
        }
    }
}

} // namespace
