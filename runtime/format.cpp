/*
 * Expands placeholders in one pass from left to right: plain text is copied, each placeholder is
 * parsed field by field, its argument is rendered into a piece, and the piece is padded and
 * appended. The number of the next argument carries over from one placeholder to the next, and an
 * explicit index resets it. A malformed placeholder or an unsuitable argument raises EConvertError
 * quoting the whole format string, so no partial text is returned.
 */
#include "runtime/format.h"

#include "ruzAzuruz/exception.h"

#include <charconv>
#include <limits>

namespace rt {
namespace {

[[noreturn]] void Invalid(std::string_view format) {
    throw EConvertError("Format '" + std::string(format) +
                        "' invalid or incompatible with argument");
}

[[noreturn]] void NoArgument(std::string_view format) {
    throw EConvertError("No argument for format '" + std::string(format) + "'");
}

// Reads a run of decimal digits; widths and indexes beyond this bound are
// nonsense and would only ask for huge allocations.
bool ReadCount(std::string_view format, size_t& pos, int& value) {
    constexpr int kLimit = 1 << 20;
    size_t start = pos;
    value = 0;
    while (pos < format.size() && format[pos] >= '0' && format[pos] <= '9') {
        value = value * 10 + (format[pos] - '0');
        // Tested after every digit, so value stays far below the int range. Stopping here leaves
        // pos past the start, which tells a number too large from no digits at all.
        if (value > kLimit)
            return false;
        ++pos;
    }
    return pos > start;
}

std::string Digits(std::uint64_t magnitude, unsigned base) {
    // Enough for the longest case, the 20 decimal digits of a 64-bit value.
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, static_cast<int>(base));
    std::string text(buffer, result.ptr);
    if (base == 16)
        for (char& c : text)
            if (c >= 'a' && c <= 'f')
                c = static_cast<char>(c - 'a' + 'A');
    return text;
}

} // namespace

std::string Format(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(format.size() + 16 * args.size());
    size_t next = 0;
    size_t pos = 0;
    while (pos < format.size()) {
        size_t percent = format.find('%', pos);
        if (percent == std::string_view::npos) {
            out.append(format.substr(pos));
            break;
        }
        out.append(format.substr(pos, percent - pos));
        pos = percent + 1;
        if (pos >= format.size())
            Invalid(format);
        if (format[pos] == '%') {
            out.push_back('%');
            ++pos;
            continue;
        }

        // %[index:][-][width][.precision]type
        int number = 0;
        size_t save = pos;
        // The digits are an index only if a colon follows; otherwise they are read again as the
        // width. In "%1:5d" the 1 picks the argument, in "%5d" the 5 is the width.
        if (ReadCount(format, pos, number) && pos < format.size() && format[pos] == ':') {
            next = static_cast<size_t>(number);
            ++pos;
        } else {
            pos = save;
        }
        bool left = false;
        if (pos < format.size() && format[pos] == '-') {
            left = true;
            ++pos;
        }
        int width = 0;
        save = pos;
        // No digits means width 0; a position that moved means a width above the limit.
        if (!ReadCount(format, pos, width) && pos != save)
            Invalid(format);
        int precision = -1;
        if (pos < format.size() && format[pos] == '.') {
            ++pos;
            if (!ReadCount(format, pos, precision))
                Invalid(format);
        }
        if (pos >= format.size())
            Invalid(format);
        char type = format[pos++];
        if (type >= 'A' && type <= 'Z')
            type = static_cast<char>(type - 'A' + 'a');
        if (next >= args.size())
            NoArgument(format);
        const FormatArg& arg = args[next++];

        std::string piece;
        switch (type) {
        case 's':
            if (!arg.IsText())
                Invalid(format);
            piece = arg.Text();
            if (precision >= 0 && piece.size() > static_cast<size_t>(precision))
                piece.resize(static_cast<size_t>(precision));
            break;
        case 'd':
        case 'u':
        case 'x': {
            if (arg.IsText())
                Invalid(format);
            std::int64_t value = arg.Number();
            bool negative = false;
            std::uint64_t magnitude;
            if (type == 'd') {
                negative = value < 0;
                // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose
                // magnitude does not fit the signed type.
                magnitude = negative ? 0 - static_cast<std::uint64_t>(value)
                                     : static_cast<std::uint64_t>(value);
            } else if (value < 0 && value >= std::numeric_limits<std::int32_t>::min()) {
                // With x, -1 becomes FFFFFFFF, and with u 4294967295; values below the 32-bit
                // range keep all 64 bits.
                magnitude = static_cast<std::uint32_t>(value);
            } else {
                magnitude = static_cast<std::uint64_t>(value);
            }
            std::string digits = Digits(magnitude, type == 'x' ? 16 : 10);
            // Zeros go in before the sign is added, so -5 with "%.3d" gives -005.
            if (precision > 0 && digits.size() < static_cast<size_t>(precision))
                digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
            piece = negative ? "-" + digits : digits;
            break;
        }
        default:
            Invalid(format);
        }
        // The width never cuts: 42 with "%5d" gets three spaces in front, and a longer piece stays
        // whole.
        if (piece.size() < static_cast<size_t>(width)) {
            size_t pad = static_cast<size_t>(width) - piece.size();
            if (left)
                piece.append(pad, ' ');
            else
                piece.insert(0, pad, ' ');
        }
        out.append(piece);
    }
    return out;
}

} // namespace rt
