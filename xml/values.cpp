// The library's text forms of values. Unlike the run time's Variant-to-text
// rule these are fixed, locale-free and lossless enough that a saved document
// reads back the same values anywhere.
#include "ruzAzuruz/xml_values.h"

#include "runtime/datetime.h"
#include "runtime/format.h"
#include "ruzAzuruz/exception.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace ruz {
namespace {

[[noreturn]] void RaiseDate(std::string_view text) {
    rt::Raise<rt::EConvertError>("''%s'' is not a valid date and time", {text});
}

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Sizes are 64-bit here: a 32-bit count of bytes may need more than 2^31
// characters, and byte arrays may be longer than a 32-bit count.
std::string Base64(const std::uint8_t* data, std::size_t size, std::size_t lineLength) {
    // Three bytes give four characters and a started group counts in full: 5 bytes make (1 + 1) *
    // 4 = 8. Dividing first avoids the overflow that rounding up by addition could bring.
    const std::size_t encoded = (size / 3 + (size % 3 != 0 ? 1 : 0)) * 4;
    std::size_t total = encoded;
    // Counts the breaks between lines, none after the last: 8 characters in lines of 4 give 7 / 4
    // = 1 break, so 2 more characters.
    if (lineLength > 0 && encoded > lineLength)
        total += (encoded - 1) / lineLength * 2;
    std::string text;
    text.reserve(total);
    std::size_t column = 0;
    auto put = [&](char c) {
        // The break is written only when another character follows a full line, so the text never
        // ends in one. This must agree with the count behind `total`.
        if (lineLength > 0 && column == lineLength) {
            text += "\r\n";
            column = 0;
        }
        text += c;
        ++column;
    };
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        // Three bytes form 24 bits that are cut into four values of 6. "Man" starts with 77 >> 2 =
        // 19, which is "T", and comes out as "TWFu".
        const std::uint32_t group =
            (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) | data[i + 2];
        put(kBase64Alphabet[group >> 18]);
        put(kBase64Alphabet[(group >> 12) & 63]);
        put(kBase64Alphabet[(group >> 6) & 63]);
        put(kBase64Alphabet[group & 63]);
    }
    if (size - i == 1) {
        // One byte left over: its 8 bits fill one character and the top of a second, so "M" gives
        // "TQ==".
        put(kBase64Alphabet[data[i] >> 2]);
        put(kBase64Alphabet[(data[i] & 3) << 4]);
        put('=');
        put('=');
    } else if (size - i == 2) {
        // Two bytes left over: 16 bits fill two characters and four bits of a third, so "Ma" gives
        // "TWE=".
        const std::uint32_t group = (std::uint32_t{data[i]} << 8) | data[i + 1];
        put(kBase64Alphabet[group >> 10]);
        put(kBase64Alphabet[(group >> 4) & 63]);
        put(kBase64Alphabet[(group << 2) & 63]);
        put('=');
    }
    return text;
}

unsigned Base64Value(char c) noexcept {
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned>(c - 'A');
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned>(c - 'a' + 26);
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0' + 52);
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return 0; // "=" and anything else
}

// Only `text` is folded, so `upper` has to be given in capitals already. Folding by hand keeps the
// result independent of the locale.
bool SameAscii(std::string_view text, std::string_view upper) noexcept {
    if (text.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[i])
            return false;
    }
    return true;
}

} // namespace

std::string ValueToText(const rt::Variant& value) {
    // Tested before the switch so that the integer kinds need no cases of their own.
    if (value.IsInteger())
        return std::to_string(value.IntegerValue());
    switch (value.Kind()) {
    case rt::VariantKind::Null:
        return "{{null}}";
    case rt::VariantKind::Float32:
        // A Float32 is widened and written with 15 digits like a double, so 0.1 stored as a float
        // shows its real value: "1.00000001490116E-0001".
        return FloatToXmlText(value.Float32Value());
    case rt::VariantKind::Float64:
        return FloatToXmlText(value.Float64Value());
    case rt::VariantKind::Currency:
        // The stored integer counts ten-thousandths: 125000 is 12.5 and is written as
        // "1.25000000000000E+0001".
        return FloatToXmlText(static_cast<double>(value.CurrencyScaled()) / 10000.0);
    case rt::VariantKind::DateTime:
        return DateTimeToXmlText(value.Float64Value());
    case rt::VariantKind::Boolean:
        return value.BooleanValue() ? "1" : "0";
    case rt::VariantKind::String:
        return std::string(value.StringView());
    case rt::VariantKind::ByteArray: {
        const auto bytes = value.BytesView();
        return Base64(bytes.data(), bytes.size(), 0);
    }
    default:
        // Empty and wide strings: the run time's rule gives "" and the text in
        // the process code page.
        return rt::VariantToText(value);
    }
}

std::string FloatToXmlText(double value) {
    // NaN and the infinities have to leave before the number is formatted: their standard text has
    // no exponent mark, on which the reshaping below relies. XmlTextToFloat reads these spellings
    // back, as it ignores case.
    if (std::isnan(value))
        return "Nan";
    if (std::isinf(value))
        return value < 0 ? "-Inf" : "Inf";
    if (value == 0)
        value = 0; // no sign for a negative zero: it is not a negative value
    // "d.dddddddddddddde+XX", exactly rounded to 15 significant digits; only
    // the exponent needs reshaping to its fixed four digits.
    char buffer[64];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    const std::string_view scientific(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const std::size_t mark = scientific.find('e');
    int exponent = 0;
    const char* exponentText = scientific.data() + mark + 1;
    // The sign is taken off by hand because from_chars does not accept a leading "+". Thus 1234.5
    // goes from "1.23450000000000e+03" to "1.23450000000000E+0003".
    const bool negativeExponent = *exponentText == '-';
    if (*exponentText == '+' || *exponentText == '-')
        ++exponentText;
    std::from_chars(exponentText, scientific.data() + scientific.size(), exponent);
    // "E", the sign, four digits and the terminator take 7 characters; the exponent of a double
    // never has more than three digits of its own.
    char tail[8];
    std::snprintf(tail, sizeof tail, "E%c%04d", negativeExponent ? '-' : '+', exponent);
    return std::string(scientific.substr(0, mark)) + tail;
}

double XmlTextToFloat(std::string_view text) {
    double value = 0;
    if (rt::TryStrToFloat(text, value))
        return value;
    // The special values fail the number form at their first or second
    // character; these are exactly the texts that do so and name them.
    if (SameAscii(text, "INF") || SameAscii(text, "+INF"))
        return std::numeric_limits<double>::infinity();
    if (SameAscii(text, "-INF"))
        return -std::numeric_limits<double>::infinity();
    // A fixed bit pattern makes every NaN read from text the same one.
    if (SameAscii(text, "NAN"))
        return std::bit_cast<double>(std::uint64_t{0xFFF8000000000000});
    rt::Raise<rt::Exception>("'%s' is not a valid floating point value", {text});
}

std::string DateTimeToXmlText(double value) {
    rt::DateTimeParts parts;
    if (!rt::TryDecodeDateTime(value, parts))
        RaiseDate(rt::FloatToStr(value));
    char text[32];
    // The text stops at whole seconds; the milliseconds of the value are not written.
    std::snprintf(text, sizeof text, "%.4d-%.2d-%.2dT%.2d:%.2d:%.2d", parts.year, parts.month,
                  parts.day, parts.hour, parts.minute, parts.second);
    return text;
}

double XmlTextToDateTime(std::string_view text) {
    static constexpr char kSeparators[6] = {'-', '-', 'T', ':', ':', '\0'};
    int fields[6] = {};
    std::size_t pos = 0;
    // Each round takes a run of digits and then the one separator that belongs behind that field.
    // A missing or different separator ends the reading, so a text that stops after the day means
    // midnight. The last field always ends it, so whatever follows the seconds is ignored.
    for (int field = 0; field < 6 && pos < text.size(); ++field) {
        const std::size_t start = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
            ++pos;
        // A field without digits keeps its 0 and the reading goes on if the separator is right.
        if (pos > start)
            fields[field] = rt::StrToInt(text.substr(start, pos - start));
        if (field < 5 && pos < text.size() && text[pos] == kSeparators[field])
            ++pos;
        else
            pos = text.size(); // the remaining fields stay 0
    }
    rt::DateTimeParts parts;
    parts.year = fields[0];
    parts.month = fields[1];
    parts.day = fields[2];
    parts.hour = fields[3];
    parts.minute = fields[4];
    parts.second = fields[5];
    parts.millisecond = 0;
    double value = 0;
    // The fields have not been checked for range up to here; TryEncodeDateTime decides whether
    // they form a date and time.
    if (!rt::TryEncodeDateTime(parts, value))
        RaiseDate(text);
    return value;
}

std::string EncodeBase64(const void* data, std::int32_t size, std::int32_t lineLength) {
    // Null data is accepted together with size 0 and gives an empty text. A line length of 0 or
    // less means one unbroken line.
    if (size < 0 || (size > 0 && data == nullptr))
        rt::Raise<rt::Exception>("Invalid data size %d for Base64", {size});
    return Base64(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size),
                  lineLength > 0 ? static_cast<std::size_t>(lineLength) : 0);
}

std::vector<std::uint8_t> DecodeBase64(std::string_view text) {
    std::string chars;
    chars.reserve(text.size());
    // Drops blanks, line breaks and other control characters, so wrapped output of EncodeBase64
    // can be read. Without the cast, characters above 127 would be negative where char is signed,
    // and would be dropped too.
    for (char c : text)
        if (static_cast<unsigned char>(c) > 32)
            chars += c;
    const std::size_t n = chars.size();
    if (n < 4)
        return {};
    // A started group counts in full, so 5 characters announce 6 bytes. Padding then takes off
    // what was not there: "TQ==" gives 3 - 2 = 1 byte, "TWE=" gives 2.
    std::size_t length = (n + 3) / 4 * 3;
    if (chars[n - 2] == '=')
        length -= 2;
    else if (chars[n - 1] == '=')
        length -= 1;
    // Bytes that no group writes (behind a "=" inside the text) keep this
    // filler, so the length stays what the text announces.
    std::vector<std::uint8_t> bytes(length, 42);
    for (std::size_t at = 0, first = 0; at < length; at += 3, first += 4) {
        unsigned v[4] = {};
        bool padded[4] = {};
        for (std::size_t k = 0; k < 4; ++k) {
            // Positions behind the end of the text count as zero bits and not as padding.
            if (first + k < n) {
                v[k] = Base64Value(chars[first + k]);
                padded[k] = chars[first + k] == '=';
            }
        }
        // The casts cut off the bits that belong to the byte before: for "TWFu", 22 << 4 | 5 >> 2
        // is 353, and its low 8 bits are 97, "a".
        const std::uint8_t group[3] = {static_cast<std::uint8_t>((v[0] << 2) | (v[1] >> 4)),
                                       static_cast<std::uint8_t>((v[1] << 4) | (v[2] >> 2)),
                                       static_cast<std::uint8_t>((v[2] << 6) | v[3])};
        // Padding inside the text shortens only its own group. "TQ==TWFu" announces 6 bytes: the
        // first group writes one, two keep the filler, and the second group fills the last three.
        const std::size_t count = padded[2] ? 1 : padded[3] ? 2 : 3;
        for (std::size_t i = 0; i < count && at + i < length; ++i)
            bytes[at + i] = group[i];
    }
    return bytes;
}

} // namespace ruz
