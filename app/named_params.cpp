#include "app/named_params.h"

#include "runtime/command_line.h"

#include <optional>

namespace vela {
namespace {

// Blanks and control characters; bytes from 128 up are letters of the
// process code page and never separators.
bool IsBlankOrControl(char c) noexcept {
    return static_cast<unsigned char>(c) <= 32;
}

std::string_view Trim(std::string_view text) noexcept {
    while (!text.empty() && IsBlankOrControl(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlankOrControl(text.back()))
        text.remove_suffix(1);
    return text;
}

// Only a to z fold: a name must match the same way whatever the locale.
char UpperAscii(char c) noexcept {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameName(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    return true;
}

std::string_view ArgumentName(std::string_view arg) noexcept {
    if (!arg.empty() && (arg.front() == '-' || arg.front() == '/'))
        arg.remove_prefix(1);
    return Trim(arg.substr(0, arg.find('=')));
}

// The whole argument is the value of a bare name, its "-" or "/" included.
std::string_view ArgumentValue(std::string_view arg) noexcept {
    std::size_t equals = arg.find('=');
    return Trim(equals == std::string_view::npos ? arg : arg.substr(equals + 1));
}

bool NeedsQuotes(std::string_view arg) noexcept {
    if (arg.empty())
        return true;
    for (char c : arg)
        if (IsBlankOrControl(c))
            return true;
    return false;
}

} // namespace

std::string FindNamedParam(const std::vector<std::string>& args, std::string_view name) {
    const std::string_view wanted = Trim(name);
    for (std::size_t i = 1; i < args.size(); ++i)
        if (SameName(ArgumentName(args[i]), wanted))
            return std::string(ArgumentValue(args[i]));
    return {};
}

std::string GetNamedParam(std::string_view name) {
    // Where the OS keeps the command line as one text (Windows), the host's
    // parameters are split from it by the rules above, not by the C run
    // time's, which treat backslashes before quotes differently.
    if (std::optional<std::string> raw = rt::os::RawCommandLine())
        return FindNamedParam(SplitCommandLine(*raw), name);
    return FindNamedParam(rt::os::CommandLineArguments(), name);
}

std::vector<std::string> SplitCommandLine(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    // The process code page has single-byte characters only, so stepping
    // byte by byte never splits a character.
    std::vector<std::string> args;
    std::size_t pos = 0;
    for (;;) {
        while (pos < text.size()) {
            if (IsBlankOrControl(text[pos]))
                ++pos;
            else if (text[pos] == '"' && pos + 1 < text.size() && text[pos + 1] == '"')
                pos += 2;
            else
                break;
        }
        if (pos >= text.size())
            return args;
        std::string arg;
        bool quoted = false;
        for (; pos < text.size(); ++pos) {
            char c = text[pos];
            if (c == '"')
                quoted = !quoted;
            else if (!quoted && IsBlankOrControl(c))
                break;
            else
                arg.push_back(c);
        }
        args.push_back(std::move(arg));
    }
}

std::string JoinCommandLine(const std::vector<std::string>& args) {
    std::string text;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (i > 0)
            text.push_back(' ');
        if (NeedsQuotes(arg)) {
            text.push_back('"');
            text.append(arg);
            text.push_back('"');
        } else {
            text.append(arg);
        }
    }
    return text;
}

std::string CommandLineText() {
    if (std::optional<std::string> raw = rt::os::RawCommandLine())
        return std::move(*raw);
    return JoinCommandLine(rt::os::CommandLineArguments());
}

} // namespace vela
