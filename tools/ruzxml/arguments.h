// The command line of ruzxml: which command, on which files, with which
// options, or why it cannot be run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ruzxml {

enum class Command { Check, Format, Binary, Dump, Help, Version };

struct Arguments {
    Command command = Command::Help;
    std::vector<std::string> files;
    /// -o OUT; format writes to standard output without it.
    std::optional<std::string> output;
    bool wide = false;
    bool keepWhitespace = false;
};

/// Why a command line cannot be run: one line, without its line break.
struct UsageError {
    std::string reason;
};

/// Reads the arguments after the program name. Options may stand before or
/// after the command; "--" makes every later argument a file name. -h,
/// --help and --version are answered as soon as they are met.
std::variant<Arguments, UsageError> ParseArguments(const std::vector<std::string>& args);

/// The help text, ending with a line break.
std::string_view UsageText() noexcept;

} // namespace ruzxml
