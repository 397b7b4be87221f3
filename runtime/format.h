// The run time's message formatting. Every fixed message of the program goes
// through Format, so its placeholder rules are the ones the messages rely on:
//
//   %%            a percent sign
//   %[index:][-][width][.precision]type
//      type  s   a text argument; precision cuts it to that many characters
//            d   a signed integer; precision is the minimum number of digits
//            u   an unsigned integer (negative arguments as their 32-bit pattern)
//            x   an integer in upper-case hexadecimal; precision as for d
//      index     picks the argument by position (0-based); later placeholders
//                without an index continue after it
//      width     pads to that many characters, on the left unless "-" is given
//
// A placeholder whose argument is missing or of the wrong kind, or an unknown
// type letter, raises EConvertError.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace rt {

/// One argument of Format: a text or an integer.
class FormatArg {
public:
    FormatArg(std::string_view text) noexcept : isText_(true), text_(text) {}
    FormatArg(const std::string& text) noexcept : isText_(true), text_(text) {}
    FormatArg(const char* text) noexcept : isText_(true), text_(text ? text : "") {}
    FormatArg(char) = delete; // a char is neither a text nor meant as a number
    FormatArg(int value) noexcept : number_(value) {}
    FormatArg(long value) noexcept : number_(value) {}
    FormatArg(long long value) noexcept : number_(value) {}
    FormatArg(unsigned value) noexcept : number_(value) {}
    FormatArg(unsigned long value) noexcept : number_(static_cast<std::int64_t>(value)) {}
    FormatArg(unsigned long long value) noexcept : number_(static_cast<std::int64_t>(value)) {}

    bool IsText() const noexcept { return isText_; }
    std::string_view Text() const noexcept { return text_; }
    std::int64_t Number() const noexcept { return number_; }

private:
    bool isText_ = false;
    std::string_view text_;
    std::int64_t number_ = 0;
};

/// Formats `format` with `args` by the rules above.
std::string Format(std::string_view format, std::span<const FormatArg> args);

inline std::string Format(std::string_view format, std::initializer_list<FormatArg> args) {
    return Format(format, std::span<const FormatArg>(args.begin(), args.size()));
}

/// Raises an error of kind E whose message is Format(format, args). The one
/// place where the program's errors get their text.
template <class E>
[[noreturn]] void Raise(std::string_view format, std::initializer_list<FormatArg> args = {}) {
    if (args.size() == 0)
        throw E(std::string(format));
    throw E(Format(format, args));
}

} // namespace rt
