// The command line of ruzxml: which command, on which files, with which
// options, or why it cannot be run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ruzxml {

enum class Command { Check, Format, Binary, Dump, Get, Help, Version };

/// One argument of the command line, in both of its forms.
struct Argument {
    /// As the library takes it: text in the process code page.
    std::string text;
    /// Exactly as the user typed it: what the tool's own messages show.
    std::string typed;
};

/// The file name that stands for standard input (as FILE) and standard
/// output (as -o OUT).
inline constexpr std::string_view kStdStreamName = "-";

/// True for "-": standard input as a file to read, standard output as -o.
inline bool IsStdStream(const Argument& file) noexcept {
    return file.typed == kStdStreamName;
}

struct Arguments {
    Command command = Command::Help;
    /// The files to read, "-" for standard input (at most once).
    std::vector<Argument> files;
    /// get: the paths to look up, in the order given.
    std::vector<Argument> paths;
    /// -o OUT; format writes to standard output without it; "-" is standard
    /// output.
    std::optional<Argument> output;
    /// --encoding NAME, as the library's table spells the name.
    std::optional<std::string> encoding;
    /// --code-page NAME: the process code page, set before the arguments
    /// are read (CodePageOption).
    std::optional<std::uint16_t> codePage;
    bool wide = false;
    bool keepWhitespace = false;
    /// check and format: reject text XML that is not well-formed by XML 1.0.
    bool strict = false;
};

/// Why a command line cannot be run: one line, without its line break.
struct UsageError {
    std::string reason;
    /// Whether the help follows the reason. A path of get that is not valid
    /// is the library's verdict on one argument, not a misuse of the tool,
    /// and stands alone.
    bool showUsage = true;
};

/// Reads the arguments after the program name. Options may stand before or
/// after the command; "--" makes every later argument a file name (or, for
/// get, a path). -h, --help and --version are answered as soon as they are
/// met. The paths of get are checked here, with the library's own rules, so
/// that one that is not valid stops the command before anything is read.
std::variant<Arguments, UsageError> ParseArguments(const std::vector<Argument>& args);

/// The code page --code-page names among the arguments as typed (before
/// "--"), when it names one: the arguments themselves are read in it, so
/// it is looked for first. A name that is not one is left to ParseArguments.
std::optional<std::uint16_t> CodePageOption(const std::vector<std::string>& typed);

/// The help text, ending with a line break.
const std::string& UsageText();

} // namespace ruzxml
