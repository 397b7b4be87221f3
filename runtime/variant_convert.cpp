// Variant conversions by the platform rule. The locale decisions are listed in
// variant.h; the choices made here where no caller depends on them:
//   * empty converts to "", false, 0 and day 0; null converts to nothing and
//     raises EVariantCastError;
//   * true counts as -1 wherever a boolean becomes a number, matching its
//     stored all-ones pattern;
//   * a byte array becomes text one byte per character, and converts to
//     nothing else;
//   * a number outside the target's integer range raises EVariantCastError
//     "Overflow while converting variant of type (%s) into type (%s)"; text
//     out of range fails like any other text that is no integer;
//   * a date-time outside the years 1 to 9999 (or NaN) has no text and raises
//     the date error with its number.
#include "runtime/codepage.h"
#include "runtime/datetime.h"
#include "runtime/format.h"
#include "ruzAzuruz/exception.h"
#include "ruzAzuruz/variant.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace rt {
namespace {

// ---- Errors ------------------------------------------------------------------

[[noreturn]] void RaiseCast(VariantKind from, VariantKind to) {
    Raise<EVariantCastError>("Could not convert variant of type (%s) into type (%s)",
                             {VariantKindName(from), VariantKindName(to)});
}

[[noreturn]] void RaiseOverflow(VariantKind from, VariantKind to) {
    Raise<EVariantCastError>("Overflow while converting variant of type (%s) into type (%s)",
                             {VariantKindName(from), VariantKindName(to)});
}

[[noreturn]] void RaiseDate(std::string_view text) {
    Raise<EConvertError>("''%s'' is not a valid date and time", {text});
}

// ---- Numbers -------------------------------------------------------------------

// A value on its way through arithmetic and comparison: exact integers and
// currency stay integers; everything else is a double.
struct Number {
    enum class Form { Integer, Currency, Float } form = Form::Integer;
    std::int64_t integer = 0; // Integer: the value; Currency: the amount times 10,000
    double real = 0;
    bool isDate = false;

    double AsDouble() const noexcept {
        switch (form) {
        case Form::Integer:
            return static_cast<double>(integer);
        case Form::Currency:
            return static_cast<double>(integer) / 10000.0;
        case Form::Float:
            break;
        }
        return real;
    }
};

constexpr std::int64_t kCurrencyScale = 10000;

Number IntegerNumber(std::int64_t value) noexcept {
    Number n;
    n.integer = value;
    return n;
}

Number FloatNumber(double value) noexcept {
    Number n;
    n.form = Number::Form::Float;
    n.real = value;
    return n;
}

// The text as a number: integers exactly (hexadecimal forms included), else a
// decimal float.
bool TextToNumber(std::string_view text, Number& number) noexcept {
    std::int64_t integer = 0;
    if (TryStrToInt64(text, integer)) {
        number = IntegerNumber(integer);
        return true;
    }
    double real = 0;
    if (TryStrToFloat(text, real)) {
        number = FloatNumber(real);
        return true;
    }
    return false;
}

// Numbers of the kinds that are numbers by themselves; false for text, empty,
// null and byte arrays.
bool KindNumber(const Variant& value, Number& number) noexcept {
    if (value.IsInteger()) {
        number = IntegerNumber(value.IntegerValue());
        return true;
    }
    switch (value.Kind()) {
    case VariantKind::Float32:
        number = FloatNumber(value.Float32Value());
        return true;
    case VariantKind::Float64:
        number = FloatNumber(value.Float64Value());
        return true;
    case VariantKind::DateTime:
        number = FloatNumber(value.Float64Value());
        number.isDate = true;
        return true;
    case VariantKind::Currency:
        number.form = Number::Form::Currency;
        number.integer = value.CurrencyScaled();
        return true;
    case VariantKind::Boolean:
        number = IntegerNumber(value.BooleanValue() ? -1 : 0);
        return true;
    default:
        return false;
    }
}

std::string TextOf(const Variant& value) {
    if (value.Kind() == VariantKind::WideString)
        return WideToAnsi(value.WideView());
    return std::string(value.StringView());
}

// Rounds half to even into [low, high]; false when the result lies outside
// or the value is NaN. Decided on the double before any cast, so no value can
// make the conversion undefined.
bool RoundToInteger(double value, double low, double highExclusive, std::int64_t& out) noexcept {
    if (std::isnan(value))
        return false;
    double rounded = std::floor(value);
    const double rest = value - rounded;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(rounded, 2.0) != 0))
        rounded += 1;
    if (!(rounded >= low && rounded < highExclusive))
        return false;
    out = static_cast<std::int64_t>(rounded);
    return true;
}

// Currency amount rounded half to even to whole units.
std::int64_t RoundCurrency(std::int64_t scaled) noexcept {
    std::int64_t units = scaled / kCurrencyScale;
    const std::int64_t rest = scaled % kCurrencyScale;
    const std::int64_t half = kCurrencyScale / 2;
    const std::int64_t step = scaled < 0 ? -1 : 1;
    const std::int64_t magnitude = rest < 0 ? -rest : rest;
    if (magnitude > half || (magnitude == half && units % 2 != 0))
        units += step;
    return units;
}

std::int64_t ToInteger(const Variant& value, VariantKind target, std::int64_t low,
                       std::int64_t high) {
    const VariantKind kind = value.Kind();
    if (value.IsText()) {
        const std::string text = TextOf(value);
        std::int64_t result = 0;
        bool ok = false;
        if (target == VariantKind::Int32) {
            std::int32_t narrow = 0;
            ok = TryStrToInt(text, narrow);
            result = narrow;
        } else {
            ok = TryStrToInt64(text, result);
        }
        if (!ok)
            Raise<EConvertError>("'%s' is not a valid integer value", {text});
        return result;
    }
    if (kind == VariantKind::Empty)
        return 0;
    Number number;
    if (!KindNumber(value, number))
        RaiseCast(kind, target);
    std::int64_t result = 0;
    switch (number.form) {
    case Number::Form::Integer:
        result = number.integer;
        break;
    case Number::Form::Currency:
        result = RoundCurrency(number.integer);
        break;
    case Number::Form::Float:
        // 2^63 bounds the 64-bit range exactly; the 32-bit range is checked
        // below on the integer.
        if (!RoundToInteger(number.real, -9223372036854775808.0, 9223372036854775808.0, result))
            RaiseOverflow(kind, target);
        break;
    }
    if (result < low || result > high)
        RaiseOverflow(kind, target);
    return result;
}

// ---- Date-time text -------------------------------------------------------------

std::string TwoDigits(int value) {
    return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

std::string DateTimeText(double value) {
    DateTimeParts parts;
    if (!TryDecodeDateTime(value, parts))
        RaiseDate(FloatToStr(value));
    const bool hasDate = parts.year != 1899 || parts.month != 12 || parts.day != 30;
    const bool hasTime =
        parts.hour != 0 || parts.minute != 0 || parts.second != 0 || parts.millisecond != 0;
    std::string text;
    // Day 0 at midnight still needs something to show: its date.
    if (hasDate || !hasTime) {
        char date[16];
        std::snprintf(date, sizeof date, "%04d-", parts.year);
        text = date + TwoDigits(parts.month) + "-" + TwoDigits(parts.day);
    }
    if (hasTime) {
        if (!text.empty())
            text += ' ';
        text +=
            TwoDigits(parts.hour) + ":" + TwoDigits(parts.minute) + ":" + TwoDigits(parts.second);
    }
    return text;
}

// Reads `count` to `maxCount` digits at `pos`.
bool ReadField(std::string_view text, std::size_t& pos, std::size_t maxCount, int& value) {
    std::size_t count = 0;
    value = 0;
    while (pos < text.size() && count < maxCount && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++count;
    }
    return count > 0 && (pos >= text.size() || text[pos] < '0' || text[pos] > '9');
}

bool Expect(std::string_view text, std::size_t& pos, char c) {
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// The time "HH:NN[:SS[.ZZZ]]" at `pos`.
bool ReadTime(std::string_view text, std::size_t& pos, DateTimeParts& parts) {
    if (!ReadField(text, pos, 2, parts.hour) || !Expect(text, pos, ':') ||
        !ReadField(text, pos, 2, parts.minute))
        return false;
    if (Expect(text, pos, ':')) {
        if (!ReadField(text, pos, 2, parts.second))
            return false;
        if (Expect(text, pos, '.')) {
            // Fraction digits of a second: ".5" is half a second.
            const std::size_t start = pos;
            if (!ReadField(text, pos, 3, parts.millisecond))
                return false;
            for (std::size_t digits = pos - start; digits < 3; ++digits)
                parts.millisecond *= 10;
        }
    }
    return true;
}

// The fixed forms that DateTimeText writes: "YYYY-MM-DD", "HH:NN[:SS[.ZZZ]]"
// or both joined by one blank; blanks around the text are ignored.
double TextToDateTime(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && text[end - 1] == ' ')
        --end;
    const std::string_view body = text.substr(begin, end - begin);
    DateTimeParts parts;
    std::size_t pos = 0;
    bool ok = false;
    if (body.find('-') != std::string_view::npos) {
        ok = ReadField(body, pos, 4, parts.year) && Expect(body, pos, '-') &&
             ReadField(body, pos, 2, parts.month) && Expect(body, pos, '-') &&
             ReadField(body, pos, 2, parts.day);
        if (ok && Expect(body, pos, ' '))
            ok = ReadTime(body, pos, parts);
    } else {
        ok = ReadTime(body, pos, parts);
    }
    double result = 0;
    if (!ok || pos != body.size() || !TryEncodeDateTime(parts, result))
        RaiseDate(text);
    return result;
}

// ---- Currency text --------------------------------------------------------------

std::string CurrencyText(std::int64_t scaled) {
    // The magnitude as unsigned, so that the most negative amount has one too.
    const std::uint64_t magnitude =
        scaled < 0 ? 0u - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    std::string text = scaled < 0 ? "-" : "";
    text += std::to_string(magnitude / kCurrencyScale);
    std::uint64_t fraction = magnitude % kCurrencyScale;
    if (fraction != 0) {
        std::string digits = std::to_string(fraction + kCurrencyScale).substr(1);
        while (digits.back() == '0')
            digits.pop_back();
        text += '.' + digits;
    }
    return text;
}

// The text of a single-precision float: its shortest form that reads back as
// the same single, instead of the digits of its binary expansion
// (0.1f is "0.1", not "0.100000001490116").
std::string Float32Text(float value) {
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    double shortest = 0;
    if (std::isfinite(value) && std::from_chars(buffer, written.ptr, shortest).ec == std::errc())
        return FloatToStr(shortest);
    return FloatToStr(value);
}

} // namespace

std::string VariantKindName(VariantKind kind) {
    switch (kind) {
    case VariantKind::Empty:
        return "Empty";
    case VariantKind::Null:
        return "Null";
    case VariantKind::Int16:
        return "Smallint";
    case VariantKind::Int32:
        return "Integer";
    case VariantKind::Float32:
        return "Single";
    case VariantKind::Float64:
        return "Double";
    case VariantKind::Currency:
        return "Currency";
    case VariantKind::DateTime:
        return "Date";
    case VariantKind::WideString:
        return "OleStr";
    case VariantKind::Boolean:
        return "Boolean";
    case VariantKind::Int8:
        return "ShortInt";
    case VariantKind::UInt8:
        return "Byte";
    case VariantKind::UInt16:
        return "Word";
    case VariantKind::UInt32:
        return "LongWord";
    case VariantKind::Int64:
        return "Int64";
    case VariantKind::String:
        return "String";
    case VariantKind::ByteArray:
        return "Array Byte";
    }
    return "Unknown";
}

std::string VariantToText(const Variant& value) {
    if (value.IsInteger())
        return std::to_string(value.IntegerValue());
    switch (value.Kind()) {
    case VariantKind::Empty:
        return {};
    case VariantKind::String:
    case VariantKind::WideString:
        return TextOf(value);
    case VariantKind::Float32:
        return Float32Text(value.Float32Value());
    case VariantKind::Float64:
        return FloatToStr(value.Float64Value());
    case VariantKind::Currency:
        return CurrencyText(value.CurrencyScaled());
    case VariantKind::DateTime:
        return DateTimeText(value.Float64Value());
    case VariantKind::Boolean:
        return value.BooleanValue() ? "True" : "False";
    case VariantKind::ByteArray: {
        const auto bytes = value.BytesView();
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    default:
        RaiseCast(value.Kind(), VariantKind::String);
    }
}

bool VariantToBool(const Variant& value) {
    if (value.IsText()) {
        const std::string text = TextOf(value);
        Number number;
        if (TextToNumber(text, number))
            return number.AsDouble() != 0;
        if (SameTextAnsi(text, "True"))
            return true;
        if (SameTextAnsi(text, "False"))
            return false;
        RaiseCast(value.Kind(), VariantKind::Boolean);
    }
    if (value.IsEmpty())
        return false;
    Number number;
    if (!KindNumber(value, number))
        RaiseCast(value.Kind(), VariantKind::Boolean);
    // Integers and currency compare exactly; a double is true when non-zero.
    return number.form == Number::Form::Float ? number.real != 0 : number.integer != 0;
}

std::int32_t VariantToInt32(const Variant& value) {
    return static_cast<std::int32_t>(ToInteger(value, VariantKind::Int32,
                                               std::numeric_limits<std::int32_t>::min(),
                                               std::numeric_limits<std::int32_t>::max()));
}

std::int64_t VariantToInt64(const Variant& value) {
    return ToInteger(value, VariantKind::Int64, std::numeric_limits<std::int64_t>::min(),
                     std::numeric_limits<std::int64_t>::max());
}

double VariantToFloat64(const Variant& value) {
    if (value.IsText()) {
        const std::string text = TextOf(value);
        double result = 0;
        if (!TryStrToFloat(text, result))
            Raise<EConvertError>("'%s' is not a valid floating point value", {text});
        return result;
    }
    if (value.IsEmpty())
        return 0;
    Number number;
    if (!KindNumber(value, number))
        RaiseCast(value.Kind(), VariantKind::Float64);
    return number.AsDouble();
}

double VariantToDateTime(const Variant& value) {
    if (value.IsText())
        return TextToDateTime(TextOf(value));
    if (value.IsEmpty())
        return 0;
    Number number;
    if (!KindNumber(value, number))
        RaiseCast(value.Kind(), VariantKind::DateTime);
    return number.AsDouble();
}

namespace {

// Equality of two numbers without a detour through double where it would
// lose digits: 2^53 + 1 as an integer is not equal to the double 2^53. A
// currency amount and a double compare as the amount's nearest double, so
// that the currency 0.1 equals the double 0.1.
bool SameNumber(const Number& a, const Number& b) noexcept {
    using Form = Number::Form;
    if (a.form == b.form && a.form != Form::Float)
        return a.integer == b.integer;
    if (a.form != Form::Float && b.form != Form::Float) {
        const Number& currency = a.form == Form::Currency ? a : b;
        const Number& integer = a.form == Form::Currency ? b : a;
        return currency.integer % kCurrencyScale == 0 &&
               currency.integer / kCurrencyScale == integer.integer;
    }
    const Number& real = a.form == Form::Float ? a : b;
    const Number& other = a.form == Form::Float ? b : a;
    if (other.form != Form::Integer)
        return real.real == other.AsDouble();
    // 2^63 bounds the 64-bit range exactly; inside it an integral double
    // converts without loss.
    if (!(real.real >= -9223372036854775808.0 && real.real < 9223372036854775808.0) ||
        real.real != std::trunc(real.real))
        return false;
    return static_cast<std::int64_t>(real.real) == other.integer;
}

} // namespace

bool VariantEquals(const Variant& a, const Variant& b) {
    if (a.IsEmpty() || b.IsEmpty())
        return a.IsEmpty() && b.IsEmpty();
    if (a.IsNull() || b.IsNull())
        return a.IsNull() && b.IsNull();
    if (a.Kind() == VariantKind::ByteArray || b.Kind() == VariantKind::ByteArray) {
        if (a.Kind() != b.Kind())
            RaiseCast(a.Kind() == VariantKind::ByteArray ? b.Kind() : a.Kind(),
                      VariantKind::ByteArray);
        const auto x = a.BytesView();
        const auto y = b.BytesView();
        return std::equal(x.begin(), x.end(), y.begin(), y.end());
    }
    if (a.IsText() && b.IsText()) {
        if (a.Kind() == VariantKind::WideString && b.Kind() == VariantKind::WideString)
            return a.WideView() == b.WideView();
        return TextOf(a) == TextOf(b);
    }
    if (a.Kind() == VariantKind::Boolean && b.Kind() == VariantKind::Boolean)
        return a.BooleanValue() == b.BooleanValue();
    Number x;
    Number y;
    if (a.IsText() || b.IsText()) {
        const Variant& text = a.IsText() ? a : b;
        const Variant& other = a.IsText() ? b : a;
        if (!TextToNumber(TextOf(text), x))
            return TextOf(text) == VariantToText(other);
        if (!KindNumber(other, y))
            RaiseCast(other.Kind(), VariantKind::Float64);
        return SameNumber(x, y);
    }
    if (!KindNumber(a, x))
        RaiseCast(a.Kind(), b.Kind());
    if (!KindNumber(b, y))
        RaiseCast(b.Kind(), a.Kind());
    return SameNumber(x, y);
}

namespace {

Variant IntegerResult(std::int64_t value) {
    if (value >= std::numeric_limits<std::int32_t>::min() &&
        value <= std::numeric_limits<std::int32_t>::max())
        return Variant(static_cast<std::int32_t>(value));
    return Variant::Int64(value);
}

Variant AddNumbers(const Number& a, const Number& b) {
    using Form = Number::Form;
    if (a.isDate || b.isDate)
        return Variant::DateTime(a.AsDouble() + b.AsDouble());
    if (a.form == Form::Float || b.form == Form::Float)
        return Variant(a.AsDouble() + b.AsDouble());
    std::int64_t sum = 0;
    if (a.form == Form::Integer && b.form == Form::Integer) {
        if (!__builtin_add_overflow(a.integer, b.integer, &sum))
            return IntegerResult(sum);
        return Variant(a.AsDouble() + b.AsDouble());
    }
    // Currency with currency or an integer stays currency while it fits.
    std::int64_t x = a.integer;
    std::int64_t y = b.integer;
    if ((a.form == Form::Integer && __builtin_mul_overflow(x, kCurrencyScale, &x)) ||
        (b.form == Form::Integer && __builtin_mul_overflow(y, kCurrencyScale, &y)) ||
        __builtin_add_overflow(x, y, &sum))
        return Variant(a.AsDouble() + b.AsDouble());
    return Variant::Currency(sum);
}

} // namespace

Variant VariantAdd(const Variant& a, const Variant& b) {
    if (a.IsNull() || b.IsNull())
        return Variant::Null();
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    if (a.Kind() == VariantKind::ByteArray || b.Kind() == VariantKind::ByteArray)
        RaiseCast(VariantKind::ByteArray,
                  a.IsText() || b.IsText() ? VariantKind::String : VariantKind::Float64);
    if (a.IsText() && b.IsText()) {
        if (a.Kind() == VariantKind::WideString && b.Kind() == VariantKind::WideString) {
            std::u16string joined(a.WideView());
            joined += b.WideView();
            return Variant::WideString(joined);
        }
        return Variant::String(TextOf(a) + TextOf(b));
    }
    Number x;
    Number y;
    if (a.IsText() ? !TextToNumber(TextOf(a), x) : !KindNumber(a, x))
        RaiseCast(a.Kind(), VariantKind::Float64);
    if (b.IsText() ? !TextToNumber(TextOf(b), y) : !KindNumber(b, y))
        RaiseCast(b.Kind(), VariantKind::Float64);
    return AddNumbers(x, y);
}

} // namespace rt
