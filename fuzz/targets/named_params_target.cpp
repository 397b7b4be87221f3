// Command-line splitting and the named-parameter lookup. The input's first
// line is a wanted name, the rest a command-line text. The lookup is checked
// against a plain restatement of the matching rules, for the name of every
// argument and for the wanted name.
#include "app/named_params.h"
#include "fuzz/targets/fuzz_check.h"
#include "fuzz/targets/fuzz_targets.h"

#include <algorithm>

namespace vela::fuzz {
namespace {

bool Blank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && Blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && Blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string UpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return upper;
}

std::string_view NameOf(std::string_view arg) {
    if (!arg.empty() && (arg[0] == '-' || arg[0] == '/'))
        arg.remove_prefix(1);
    return Trimmed(arg.substr(0, arg.find('=')));
}

std::string_view ValueOf(std::string_view arg) {
    const auto equals = arg.find('=');
    return Trimmed(equals == std::string_view::npos ? arg : arg.substr(equals + 1));
}

std::string Expected(const std::vector<std::string>& args, std::string_view name) {
    const std::string wanted = UpperAscii(Trimmed(name));
    for (std::size_t i = 1; i < args.size(); ++i)
        if (UpperAscii(NameOf(args[i])) == wanted)
            return std::string(ValueOf(args[i]));
    return {};
}

std::string Show(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args)
        text += "[" + arg + "]";
    return text;
}

} // namespace

void FuzzNamedParams(std::string_view input) {
    const auto newline = input.find('\n');
    const std::string_view wanted =
        newline == std::string_view::npos ? std::string_view() : input.substr(0, newline);
    const std::string_view line =
        newline == std::string_view::npos ? input : input.substr(newline + 1);

    const std::vector<std::string> args = SplitCommandLine(line);
    std::size_t total = 0;
    for (const std::string& arg : args) {
        VELA_FUZZ_CHECK(arg.find('"') == std::string::npos, "argument [" + arg + "]");
        VELA_FUZZ_CHECK(arg.find('\0') == std::string::npos, "argument [" + arg + "]");
        total += arg.size();
    }
    VELA_FUZZ_CHECK(total <= line.size(), Show(args));

    // Joining and splitting again gives back every argument but the empty
    // ones, which a command line cannot carry.
    std::vector<std::string> nonEmpty;
    std::copy_if(args.begin(), args.end(), std::back_inserter(nonEmpty),
                 [](const std::string& arg) { return !arg.empty(); });
    const std::string joined = JoinCommandLine(args);
    VELA_FUZZ_CHECK(SplitCommandLine(joined) == nonEmpty,
                    Show(args) + " joined as [" + joined + "]");

    // Every argument's own name finds the first argument of that name; the
    // number of arguments is bounded so that this stays quadratic in little.
    const std::size_t checked = std::min<std::size_t>(args.size(), 64);
    for (std::size_t i = 0; i < checked; ++i) {
        const std::string_view name = NameOf(args[i]);
        const std::string found = FindNamedParam(args, name);
        VELA_FUZZ_CHECK(found == Expected(args, name),
                        "name [" + std::string(name) + "] gave [" + found + "] in " + Show(args));
    }
    const std::string found = FindNamedParam(args, wanted);
    VELA_FUZZ_CHECK(found == Expected(args, wanted),
                    "name [" + std::string(wanted) + "] gave [" + found + "] in " + Show(args));
    VELA_FUZZ_CHECK(found == Trimmed(found), "untrimmed [" + found + "]");
    // The program path never matches, whatever it looks like.
    if (!args.empty())
        VELA_FUZZ_CHECK(FindNamedParam({args[0]}, NameOf(args[0])).empty(), Show(args));
}

} // namespace vela::fuzz
