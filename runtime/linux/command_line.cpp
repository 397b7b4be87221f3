// The command line on Linux: the arguments main() received, as bytes that are
// UTF-8 by the convention of Linux programs.
#include "runtime/command_line.h"

#include "runtime/linux/os_text.h"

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

} // namespace

void InitCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    std::vector<std::string> typed;
    const std::size_t count = argc > 0 ? static_cast<std::size_t>(argc) : 0;
    arguments.reserve(count);
    typed.reserve(count);
    for (int i = 0; i < argc && argv[i] != nullptr; ++i) {
        arguments.push_back(OsTextToAnsi(argv[i]));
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
    // The kernel passes argv as separate strings; the text a shell was given
    // is gone by the time the program starts.
    return std::nullopt;
}

} // namespace rt::os
