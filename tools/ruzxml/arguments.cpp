/*
 * Turns a command line into Arguments or a UsageError, and builds the help text. ParseArguments
 * goes through the line once, sorting words into the command, options, files and paths, and then
 * has CheckCombination judge the result as a whole. Encoding names are looked up in the library's
 * table, the same one the help text lists. CodePageOption is a separate, smaller scan that needs
 * only the typed strings and reports no errors.
 */
#include "tools/ruzxml/arguments.h"

#include "tools/ruzxml/get_path.h"
#include "xml/text/encodings.h"

#include <array>
#include <utility>

namespace ruzxml {
namespace {

struct CommandName {
    std::string_view name;
    Command command;
};

// Help and Version are missing on purpose: they are reached only through options, so the word
// "help" typed as a command is an unknown command.
constexpr std::array<CommandName, 5> kCommands{{{"check", Command::Check},
                                                {"format", Command::Format},
                                                {"binary", Command::Binary},
                                                {"dump", Command::Dump},
                                                {"get", Command::Get}}};

// The match is exact, letter case included, unlike that of encoding names.
std::optional<Command> CommandOf(std::string_view name) {
    for (const CommandName& entry : kCommands)
        if (entry.name == name)
            return entry.command;
    return std::nullopt;
}

// The library's own spelling of an encoding it can write, found as the
// library finds the name of a declaration (ignoring letter case); nothing for
// a name outside its table.
std::optional<std::string> EncodingOf(std::string_view name) {
    // 0 stands for a name that was not found, and the test in the loop keeps it from matching any
    // entry. When several entries share a code page, the first one in the table supplies the
    // spelling.
    const std::uint16_t codePage = ruz::CodePageOfEncoding(name);
    for (const ruz::TXmlEncoding& encoding : ruz::kXmlEncodings)
        if (codePage != 0 && encoding.codePage == codePage)
            return std::string(encoding.name);
    return std::nullopt;
}

// The code page of an encoding name, as the declaration's name is found;
// nothing for a name outside the table.
std::optional<std::uint16_t> CodePageOf(std::string_view name) {
    const std::uint16_t codePage = ruz::CodePageOfEncoding(name);
    return codePage != 0 ? std::optional<std::uint16_t>(codePage) : std::nullopt;
}

// Starts from fresh Arguments, so files and options read before --help or --version are dropped
// and never checked against each other.
Arguments OnlyCommand(Command command) {
    Arguments arguments;
    arguments.command = command;
    return arguments;
}

// Leaves the second member of UsageError at its default; the error for a path that is not valid,
// in CheckCombination, is the one that sets it to false.
UsageError Usage(std::string reason) {
    return UsageError{std::move(reason)};
}

// The options each command takes; checked once the whole line is read, since
// options may come before the command.
std::optional<UsageError> CheckCombination(const Arguments& parsed, std::string_view name) {
    const std::string command(name);
    // Only the number of files and paths is judged here; options follow below. The order decides
    // which message wins when several things are wrong: "binary --strict" without a file complains
    // about the file.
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
    // More than one file cannot occur here, because ParseArguments puts every operand after the
    // first one into paths.
    case Command::Get:
        if (parsed.files.empty())
            return Usage("get needs a file and at least one path");
        if (parsed.paths.empty())
            return Usage("get needs at least one path after the file");
        break;
    case Command::Help:
    case Command::Version:
        break;
    }
    // Only input files are counted. An output of "-" is standard output and does not clash with
    // reading standard input, so "format - -o -" passes.
    std::size_t stdInputs = 0;
    for (const Argument& file : parsed.files)
        stdInputs += IsStdStream(file) ? 1 : 0;
    if (stdInputs > 1)
        return Usage("standard input (-) can be read only once");
    if (parsed.command == Command::Binary && !parsed.output)
        return Usage("binary needs an output file: -o OUT");
    // From here on, each option is refused for the commands that have no use for it.
    // --keep-whitespace and --code-page are not tested, as they go with every command.
    if (parsed.output && parsed.command != Command::Format && parsed.command != Command::Binary)
        return Usage("option -o does not apply to " + command);
    if (parsed.wide && parsed.command != Command::Binary)
        return Usage("option --wide does not apply to " + command);
    if (parsed.encoding && parsed.command != Command::Format)
        return Usage("option --encoding does not apply to " + command);
    if (parsed.strict && parsed.command != Command::Check && parsed.command != Command::Format)
        return Usage("option --strict does not apply to " + command);
    // Only get fills paths, so the loop is empty for the other commands. The check uses the path's
    // text, while the message repeats it as typed.
    for (const Argument& path : parsed.paths)
        if (std::optional<std::string> error = PathError(path.text))
            return UsageError{"path '" + path.typed + "' is not valid: " + *error, false};
    return std::nullopt;
}

} // namespace

// Reads from left to right and stops at the first error, or at a request for help or the version.
// What comes first therefore wins: "bogus --help" reports an unknown command, while "--help bogus"
// shows the help. Checks that need the whole line wait until the loop is done.
std::variant<Arguments, UsageError> ParseArguments(const std::vector<Argument>& args) {
    Arguments parsed;
    std::optional<std::string> commandName;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i].typed;
        // A lone "-" is a file: standard input.
        const bool isOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!isOption) {
            // The first operand is the command, wherever it stands among the options. In "get
            // a.xml x y", get becomes the command, a.xml the file, and x and y the paths.
            if (!commandName) {
                if (!CommandOf(arg))
                    return Usage("unknown command '" + arg + "'");
                commandName = arg;
                parsed.command = *CommandOf(arg);
            } else if (parsed.command == Command::Get && !parsed.files.empty()) {
                parsed.paths.push_back(args[i]);
            } else {
                parsed.files.push_back(args[i]);
            }
        } else if (arg == "--") {
            // From here on every word is an operand, even "-h" or a second "--". If no command has
            // been seen yet, the next word is still taken as the command.
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            return OnlyCommand(Command::Help);
        } else if (arg == "--version") {
            return OnlyCommand(Command::Version);
        } else if (arg == "--keep-whitespace") {
            parsed.keepWhitespace = true;
        } else if (arg == "--strict") {
            parsed.strict = true;
        } else if (arg == "--wide") {
            parsed.wide = true;
        } else if (arg == "-o") {
            if (parsed.output)
                return Usage("option -o given twice");
            // This test must come before ++i, which would otherwise step past the end. The next
            // word is taken as the value whatever it looks like, so "-o --strict" names a file
            // "--strict" and does not turn the option on. The same holds for the two options
            // below.
            if (i + 1 == args.size())
                return Usage("option -o needs a file name");
            parsed.output = args[++i];
        } else if (arg == "--encoding") {
            if (parsed.encoding)
                return Usage("option --encoding given twice");
            if (i + 1 == args.size())
                return Usage("option --encoding needs an encoding name");
            const std::string& name = args[++i].typed;
            // Keeps the library's spelling and not the typed one, so the letter case used on the
            // command line does not matter later. An empty result is an error at once, so a set
            // value also shows that the option was already given.
            parsed.encoding = EncodingOf(name);
            if (!parsed.encoding)
                return Usage("unknown encoding '" + name + "' (the encodings are listed below)");
        } else if (arg == "--code-page") {
            if (parsed.codePage)
                return Usage("option --code-page given twice");
            if (i + 1 == args.size())
                return Usage("option --code-page needs an encoding name");
            const std::string& name = args[++i].typed;
            parsed.codePage = CodePageOf(name);
            if (!parsed.codePage)
                return Usage("unknown code page '" + name + "' (the encodings are listed below)");
        } else {
            return Usage("unknown option '" + arg + "'");
        }
    }
    // Reached with an empty command line as well as with one that holds options only.
    // CheckCombination needs the name for its messages, so this test has to come first.
    if (!commandName)
        return Usage("no command given");
    if (std::optional<UsageError> error = CheckCombination(parsed, *commandName))
        return *std::move(error);
    return parsed;
}

// Takes the first --code-page that has a word after it and stands before any "--". A name outside
// the table and an option without a value both give nothing here; ParseArguments is the one that
// reports them. The bound is written as i + 1 < size because size - 1 would wrap around for an
// empty list.
std::optional<std::uint16_t> CodePageOption(const std::vector<std::string>& typed) {
    for (std::size_t i = 0; i + 1 < typed.size() && typed[i] != "--"; ++i)
        if (typed[i] == "--code-page")
            return CodePageOf(typed[i + 1]);
    return std::nullopt;
}

namespace {

// The encodings of the library's table, as many to a line as fit.
std::string EncodingLines() {
    constexpr std::size_t kWidth = 79;
    constexpr std::string_view kIndent = "  ";
    std::string lines;
    std::string line(kIndent);
    // The comma belongs to the item before it, so it is counted in the width and never starts a
    // line.
    for (std::size_t i = 0; i < ruz::kXmlEncodings.size(); ++i) {
        std::string item(ruz::kXmlEncodings[i].name);
        if (i + 1 < ruz::kXmlEncodings.size())
            item += ',';
        // The 1 is the blank before the item: a line of 70 characters takes an item of 8, making
        // 79, but not one of 9. Asking first whether the line holds more than its indent keeps an
        // overlong item from leaving an empty line behind.
        if (line.size() > kIndent.size() && line.size() + 1 + item.size() > kWidth) {
            lines += line + '\n';
            line = kIndent;
        }
        if (line.size() > kIndent.size())
            line += ' ';
        line += item;
    }
    // The last line is still pending when the loop ends, since lines are stored only when the next
    // item does not fit.
    return lines + line + '\n';
}

// The list of encodings comes from the table that --encoding and --code-page are looked up in, so
// the help follows when the table changes. The commands and options are plain text and must be
// kept in step with ParseArguments and CheckCombination by hand.
std::string MakeUsageText() {
    return "Usage: ruzxml COMMAND [OPTIONS] FILE...\n"
           "\n"
           "Commands:\n"
           "  check FILE... [--strict]   load each file (text or binary XML); report those\n"
           "                             that fail, one line each\n"
           "  format FILE [-o OUT] [--encoding NAME] [--strict]\n"
           "                             write FILE as text XML to standard output or OUT\n"
           "  binary FILE -o OUT [--wide]\n"
           "                             write FILE in the binary form to OUT\n"
           "  dump FILE                  list the loaded tree, one line per node\n"
           "  get FILE PATH...           print the text at each path, one line each\n"
           "\n"
           "Options:\n"
           "  --keep-whitespace          load text exactly as it stands, whitespace-only\n"
           "                             text included; write without indentation\n"
           "  --strict                   check, format: text XML must also be well-formed\n"
           "                             by XML 1.0 (one root element, no repeated\n"
           "                             attribute, XML's names and characters...)\n"
           "  -o OUT                     the file to write; - for standard output\n"
           "  --encoding NAME            format: write in the encoding NAME (below, in any\n"
           "                             letter case); the XML declaration names it, and\n"
           "                             is added when the document has none\n"
           "  --wide                     binary: store names and texts as UTF-16\n"
           "  --code-page NAME           hold names, texts and file names in the encoding\n"
           "                             NAME (below); UTF-8 by default on Linux, the\n"
           "                             system's ANSI code page on Windows\n"
           "  -h, --help                 show this help\n"
           "  --version                  show the version\n"
           "  --                         every later argument is a file name or a path\n"
           "\n"
           "A FILE of - is standard input, read as bytes, text or binary XML alike\n"
           "(./- is a file named -). Messages call it <stdin>, standard output <stdout>.\n"
           "\n"
           "Paths of get: element names from the document element down, separated by \\,\n"
           "the first match at each step (config\\run\\file); a last step @NAME names an\n"
           "attribute (config\\run\\@mode; @NAME alone, one of the document). Elements\n"
           "give their text, attributes their value.\n"
           "\n"
           "Encodings:\n" +
           EncodingLines() +
           "\n"
           "Errors go to standard error as FILE: KIND: MESSAGE; a path that matches\n"
           "nothing as FILE: PATH: not found.\n"
           "Exit codes: 0 success; 1 a file failed to load or to be written, or a path\n"
           "matched nothing; 2 a command line that cannot be run (an unknown command,\n"
           "option or encoding, a path that is not valid).\n";
}

} // namespace

// The text is built on the first call and kept, so the reference stays valid until the program
// ends and later calls cost nothing.
const std::string& UsageText() {
    static const std::string text = MakeUsageText();
    return text;
}

} // namespace ruzxml
