// ruzxml: checks, reformats, converts, lists and queries XML documents with
// the ruzAzuruz library. Exit code 0 on success, 1 when a file failed to load
// or to be written or a path matched nothing, 2 for a command line that
// cannot be run.
#include "runtime/codepage.h"
#include "runtime/command_line.h"
#include "runtime/std_stream.h"
#include "tools/ruzxml/arguments.h"
#include "tools/ruzxml/commands.h"
#include "tools/ruzxml/failure_report.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kFailed = 1;
constexpr int kUsageError = 2;

// Help and version are the command's output: a failure to write them is one
// too.
int Print(std::string_view text) {
    rt::TStdStream out(rt::os::StdChannel::Output);
    const bool written =
        ruzxml::Attempt(ruzxml::kStdOutName, [&] { out.WriteBuffer(text.data(), text.size()); });
    return written ? 0 : kFailed;
}

int RunParsed(const ruzxml::Arguments& arguments) {
    using ruzxml::Command;
    switch (arguments.command) {
    case Command::Check:
        return ruzxml::RunCheck(arguments);
    case Command::Format:
        return ruzxml::RunFormat(arguments);
    case Command::Binary:
        return ruzxml::RunBinary(arguments);
    case Command::Dump:
        return ruzxml::RunDump(arguments);
    case Command::Get:
        return ruzxml::RunGet(arguments);
    case Command::Version:
        return Print("ruzxml " RUZXML_VERSION "\n");
    case Command::Help:
        break;
    }
    return Print(ruzxml::UsageText());
}

// The arguments after the program name. Paths among them are handed to the
// library as text in the process code page, like every other text, and
// shown in messages as they were typed: the conversion may lose characters
// the code page lacks.
std::vector<ruzxml::Argument> ArgumentsAfterProgram() {
    const std::vector<std::string>& text = rt::os::CommandLineArguments();
    const std::vector<std::string>& typed = rt::os::CommandLineArgumentsAsTyped();
    std::vector<ruzxml::Argument> args;
    for (std::size_t i = 1; i < text.size() && i < typed.size(); ++i)
        args.push_back({text[i], typed[i]});
    return args;
}

int Run(int argc, char** argv) {
    // The arguments are taken into the code page they name, if they name
    // one, so it is set before they are read.
    std::vector<std::string> typed;
    for (int i = 1; i < argc && argv[i] != nullptr; ++i)
        typed.emplace_back(argv[i]);
    if (const std::optional<std::uint16_t> codePage = ruzxml::CodePageOption(typed))
        rt::SetProcessCodePage(*codePage);
    rt::os::InitCommandLine(argc, argv);
    auto parsed = ruzxml::ParseArguments(ArgumentsAfterProgram());
    if (const auto* error = std::get_if<ruzxml::UsageError>(&parsed)) {
        std::string text = "ruzxml: " + error->reason + "\n";
        if (error->showUsage)
            text += ruzxml::UsageText();
        (void)rt::os::WriteStdChannel(rt::os::StdChannel::Error, text);
        return kUsageError;
    }
    return RunParsed(std::get<ruzxml::Arguments>(parsed));
}

} // namespace

int main(int argc, char** argv) {
    // Each command reports the failures of its files; what is left (memory
    // running out while the command line is read) is the program's own.
    int exitCode = kFailed;
    ruzxml::Attempt("ruzxml", [&] { exitCode = Run(argc, argv); });
    return exitCode;
}
