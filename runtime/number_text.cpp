// Floats and hexadecimal numbers as text, the run time's way. The decimal
// separator is always "." whatever the process locale says: the conversions go
// through <charconv>, which is exactly rounded and never looks at the locale.
#include "ruzAzuruz/variant.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace rt {
namespace {

constexpr int kFloatDigits = 15;
// Beyond this, the exponent's exact value no longer matters: the number has
// over- or underflowed either way, and saturating keeps the sums below safe.
constexpr std::int64_t kExponentCap = 1'000'000'000;

bool IsDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

// The largest double, 1.7976931348623157E308, written with 15 digits.
constexpr std::string_view kLargestDigits = "179769313486232";
constexpr std::int64_t kLargestExponent = 308;

// Whether the significant digits of `mantissa` (digits with at most one ".")
// are at most those of kLargestDigits, both read as 0.ddd...
bool AtMostLargestDigits(std::string_view mantissa) noexcept {
    std::size_t matched = 0;
    bool leading = true;
    for (char c : mantissa) {
        if (c == '.' || (leading && c == '0'))
            continue;
        leading = false;
        if (matched == kLargestDigits.size()) {
            if (c != '0')
                return false;
            continue;
        }
        if (c != kLargestDigits[matched])
            return c < kLargestDigits[matched];
        ++matched;
    }
    return true;
}

} // namespace

bool TryStrToFloat(std::string_view text, double& value) noexcept {
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Validate the whole form first: <charconv> alone would also take "inf",
    // "nan" and stop silently before trailing characters.
    const std::size_t numberStart = pos;
    std::size_t digits = 0;
    bool seenPoint = false;
    // Where the first non-zero digit stands tells an underflow from an
    // overflow when the value is out of range.
    std::int64_t integerSignificant = 0; // integer digits from the first non-zero one
    std::int64_t places = 0;             // digits after the point so far
    std::int64_t firstNonZeroPlace = 0;  // place of the first non-zero fraction digit
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (!IsDigit(c))
            break;
        ++digits;
        if (!seenPoint) {
            if (c != '0' || integerSignificant > 0)
                ++integerSignificant;
        } else {
            ++places;
            if (c != '0' && firstNonZeroPlace == 0)
                firstNonZeroPlace = places;
        }
    }
    if (digits == 0)
        return false;
    const bool nonZero = integerSignificant > 0 || firstNonZeroPlace > 0;
    const std::int64_t leadExponent =
        integerSignificant > 0 ? integerSignificant - 1 : -firstNonZeroPlace;
    const std::size_t mantissaEnd = pos;
    std::int64_t exponent = 0;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        bool negativeExponent = false;
        if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
            negativeExponent = text[pos] == '-';
            ++pos;
        }
        if (pos >= text.size() || !IsDigit(text[pos]))
            return false;
        for (; pos < text.size() && IsDigit(text[pos]); ++pos)
            if (exponent < kExponentCap)
                exponent = exponent * 10 + (text[pos] - '0');
        if (negativeExponent)
            exponent = -exponent;
    }
    if (pos != text.size())
        return false;

    double result = 0;
    const auto parsed = std::from_chars(text.data() + numberStart, text.data() + text.size(),
                                        result, std::chars_format::general);
    if (parsed.ec == std::errc::result_out_of_range) {
        // Too small to represent reads as zero. Too large is no number, except
        // up to the 15-digit text of the largest double, which lies above it:
        // what FloatToStr writes must read back.
        if (nonZero && leadExponent + exponent >= 0) {
            if (leadExponent + exponent != kLargestExponent ||
                !AtMostLargestDigits(text.substr(numberStart, mantissaEnd - numberStart)))
                return false;
            result = std::numeric_limits<double>::max();
        } else {
            result = 0;
        }
    } else if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) {
        return false;
    }
    value = negative ? -result : result;
    return true;
}

std::string FloatToStr(double value) {
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (value == 0)
        return "0";
    // "d.dddddddddddddde+XX": exactly rounded to 15 significant digits.
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value,
                                       std::chars_format::scientific, kFloatDigits - 1);
    const std::string_view scientific(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const bool negative = scientific.front() == '-';
    const std::size_t mark = scientific.find('e');
    std::string digits;
    for (char c : scientific.substr(negative ? 1 : 0, mark - (negative ? 1 : 0)))
        if (c != '.')
            digits += c;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    int exponent = 0;
    const char* exponentText = scientific.data() + mark + 1;
    if (*exponentText == '+')
        ++exponentText;
    std::from_chars(exponentText, scientific.data() + scientific.size(), exponent);

    std::string text = negative ? "-" : "";
    // Plain digits from 0.0001 up to 15 integer digits; beyond either end
    // the exponent form is shorter and keeps every significant digit.
    if (exponent >= -4 && exponent < kFloatDigits) {
        if (exponent >= 0) {
            const auto whole = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= whole) {
                text += digits;
                text.append(whole - digits.size(), '0');
            } else {
                text.append(digits, 0, whole);
                text += '.';
                text.append(digits, whole);
            }
        } else {
            text += "0.";
            text.append(static_cast<std::size_t>(-exponent - 1), '0');
            text += digits;
        }
        return text;
    }
    text += digits[0];
    if (digits.size() > 1) {
        text += '.';
        text.append(digits, 1);
    }
    text += 'E';
    text += std::to_string(exponent);
    return text;
}

std::string IntToHex(std::int64_t value, int digits) {
    // Widths beyond any 64-bit pattern are padding only; the bound keeps a
    // nonsense width from asking for a huge text.
    constexpr int kMaxDigits = 64;
    char buffer[32];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::uint64_t>(value), 16);
    std::string hex(buffer, written.ptr);
    for (char& c : hex)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    const int width = digits > kMaxDigits ? kMaxDigits : digits;
    if (width > static_cast<int>(hex.size()))
        hex.insert(0, static_cast<std::size_t>(width) - hex.size(), '0');
    return hex;
}

} // namespace rt
