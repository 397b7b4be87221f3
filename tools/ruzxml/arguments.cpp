#include "tools/ruzxml/arguments.h"

#include <array>
#include <utility>

namespace ruzxml {
namespace {

struct CommandName {
    std::string_view name;
    Command command;
};

constexpr std::array<CommandName, 4> kCommands{{{"check", Command::Check},
                                                {"format", Command::Format},
                                                {"binary", Command::Binary},
                                                {"dump", Command::Dump}}};

std::optional<Command> CommandOf(std::string_view name) {
    for (const CommandName& entry : kCommands)
        if (entry.name == name)
            return entry.command;
    return std::nullopt;
}

Arguments OnlyCommand(Command command) {
    Arguments arguments;
    arguments.command = command;
    return arguments;
}

UsageError Usage(std::string reason) {
    return UsageError{std::move(reason)};
}

// The options each command takes; checked once the whole line is read, since
// options may come before the command.
std::optional<UsageError> CheckCombination(const Arguments& parsed, std::string_view name) {
    const std::string command(name);
    switch (parsed.command) {
    case Command::Check:
        if (parsed.files.empty())
            return Usage("check needs at least one file");
        break;
    case Command::Format:
    case Command::Binary:
    case Command::Dump:
        if (parsed.files.empty())
            return Usage(command + " needs a file");
        if (parsed.files.size() > 1)
            return Usage(command + " takes one file, not " + std::to_string(parsed.files.size()));
        break;
    case Command::Help:
    case Command::Version:
        break;
    }
    if (parsed.command == Command::Binary && !parsed.output)
        return Usage("binary needs an output file: -o OUT");
    if (parsed.output && parsed.command != Command::Format && parsed.command != Command::Binary)
        return Usage("option -o does not apply to " + command);
    if (parsed.wide && parsed.command != Command::Binary)
        return Usage("option --wide does not apply to " + command);
    return std::nullopt;
}

} // namespace

std::variant<Arguments, UsageError> ParseArguments(const std::vector<std::string>& args) {
    Arguments parsed;
    std::optional<std::string> commandName;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool isOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!isOption) {
            if (!commandName) {
                if (!CommandOf(arg))
                    return Usage("unknown command '" + arg + "'");
                commandName = arg;
                parsed.command = *CommandOf(arg);
            } else {
                parsed.files.push_back(arg);
            }
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            return OnlyCommand(Command::Help);
        } else if (arg == "--version") {
            return OnlyCommand(Command::Version);
        } else if (arg == "--keep-whitespace") {
            parsed.keepWhitespace = true;
        } else if (arg == "--wide") {
            parsed.wide = true;
        } else if (arg == "-o") {
            if (parsed.output)
                return Usage("option -o given twice");
            if (i + 1 == args.size())
                return Usage("option -o needs a file name");
            parsed.output = args[++i];
        } else {
            return Usage("unknown option '" + arg + "'");
        }
    }
    if (!commandName)
        return Usage("no command given");
    if (std::optional<UsageError> error = CheckCombination(parsed, *commandName))
        return *std::move(error);
    return parsed;
}

std::string_view UsageText() noexcept {
    return "Usage: ruzxml COMMAND [OPTIONS] FILE...\n"
           "\n"
           "Commands:\n"
           "  check FILE...              load each file (text or binary XML); report those\n"
           "                             that fail, one line each\n"
           "  format FILE [-o OUT]       write FILE as text XML to standard output or OUT\n"
           "  binary FILE -o OUT [--wide]\n"
           "                             write FILE in the binary form to OUT\n"
           "  dump FILE                  list the loaded tree, one line per node\n"
           "\n"
           "Options:\n"
           "  --keep-whitespace          load text exactly as it stands, whitespace-only\n"
           "                             text included; write without indentation\n"
           "  -o OUT                     the file to write\n"
           "  --wide                     binary: store names and texts as UTF-16\n"
           "  -h, --help                 show this help\n"
           "  --version                  show the version\n"
           "  --                         every later argument is a file name\n"
           "\n"
           "Errors go to standard error as FILE: KIND: MESSAGE.\n"
           "Exit codes: 0 success, 1 a file failed to load or to be written,\n"
           "2 a command line that cannot be run.\n";
}

} // namespace ruzxml
