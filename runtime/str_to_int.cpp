// Text to integer, the run time's way: used for command-line numbers, Variant
// conversions and hexadecimal attributes alike, so all accept the same forms.
#include "runtime/format.h"
#include "ruzAzuruz/exception.h"
#include "ruzAzuruz/variant.h"

#include <limits>

namespace rt {
namespace {

int DigitValue(char c) noexcept {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

// Optional leading blanks, an optional sign, then decimal digits, or
// hexadecimal digits after "$", "x" or "0x". Hexadecimal text may fill the
// whole unsigned range of the target and then wraps ("$FFFFFFFF" is -1),
// which is how hexadecimal bit patterns are written by hand.
template <class Int>
bool Parse(std::string_view text, Int& value) noexcept {
    using UInt = std::make_unsigned_t<Int>;
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    unsigned base = 10;
    if (pos < text.size() && (text[pos] == '$' || text[pos] == 'x' || text[pos] == 'X')) {
        base = 16;
        ++pos;
    } else if (pos + 1 < text.size() && text[pos] == '0' &&
               (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        base = 16;
        pos += 2;
    }
    if (pos >= text.size())
        return false;
    UInt magnitude = 0;
    const UInt limit = base == 16 ? std::numeric_limits<UInt>::max()
                                  : static_cast<UInt>(std::numeric_limits<Int>::max()) + 1u;
    for (; pos < text.size(); ++pos) {
        int digit = DigitValue(text[pos]);
        if (digit >= static_cast<int>(base))
            return false;
        if (magnitude > (limit - static_cast<UInt>(digit)) / base)
            return false;
        magnitude = static_cast<UInt>(magnitude * base + static_cast<UInt>(digit));
    }
    if (base == 10 && !negative && magnitude > static_cast<UInt>(std::numeric_limits<Int>::max()))
        return false;
    value = static_cast<Int>(negative ? static_cast<UInt>(0u - magnitude) : magnitude);
    return true;
}

} // namespace

bool TryStrToInt(std::string_view text, std::int32_t& value) noexcept {
    return Parse<std::int32_t>(text, value);
}

bool TryStrToInt64(std::string_view text, std::int64_t& value) noexcept {
    return Parse<std::int64_t>(text, value);
}

std::int32_t StrToInt(std::string_view text) {
    std::int32_t value = 0;
    if (!TryStrToInt(text, value))
        Raise<EConvertError>("'%s' is not a valid integer value", {text});
    return value;
}

} // namespace rt
