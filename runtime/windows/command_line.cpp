// The command line on Windows. The OS keeps it as one text (GetCommandLineA);
// the host's parameters are split from that text by the program's own rules,
// and main()'s arguments, split by the C run time's rules, serve the tools.
#include "runtime/command_line.h"

#include "runtime/codepage.h"
#include "runtime/os_codepage.h"
#include "runtime/windows/os_text.h"

namespace rt::os {
namespace {

std::vector<std::string>& Arguments() noexcept {
    static std::vector<std::string> arguments;
    return arguments;
}

std::vector<std::string>& TypedArguments() noexcept {
    static std::vector<std::string> arguments;
    return arguments;
}

// The ANSI code page is the process code page unless the system's is one the
// run time has no table for; then its text goes through UTF-16.
bool AnsiIsProcessCodePage() noexcept {
    return ::GetACP() == ProcessCodePage();
}

std::string SystemAnsiToProcess(std::string_view text) {
    if (AnsiIsProcessCodePage())
        return std::string(text);
    std::optional<std::u16string> wide = PlatformToWide(static_cast<std::uint16_t>(CP_ACP), text);
    return wide ? WideToAnsi(*wide) : std::string();
}

} // namespace

void InitCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    std::vector<std::string> typed;
    const std::size_t count = argc > 0 ? static_cast<std::size_t>(argc) : 0;
    arguments.reserve(count);
    typed.reserve(count);
    for (int i = 0; i < argc && argv[i] != nullptr; ++i) {
        arguments.push_back(SystemAnsiToProcess(argv[i]));
        typed.emplace_back(argv[i]);
    }
    Arguments() = std::move(arguments);
    TypedArguments() = std::move(typed);
}

const std::vector<std::string>& CommandLineArguments() noexcept {
    return Arguments();
}

const std::vector<std::string>& CommandLineArgumentsAsTyped() noexcept {
    return TypedArguments();
}

std::optional<std::string> RawCommandLine() {
    if (AnsiIsProcessCodePage()) {
        const char* text = ::GetCommandLineA();
        return std::string(text ? text : "");
    }
    const wchar_t* text = ::GetCommandLineW();
    return OsTextToAnsi(text ? text : L"");
}

} // namespace rt::os
