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

} // namespace

void InitCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    arguments.reserve(argc > 0 ? static_cast<std::size_t>(argc) : 0);
    for (int i = 0; i < argc && argv[i] != nullptr; ++i)
        arguments.push_back(OsTextToAnsi(argv[i]));
    Arguments() = std::move(arguments);
}

const std::vector<std::string>& CommandLineArguments() noexcept {
    return Arguments();
}

std::optional<std::string> RawCommandLine() {
    // The kernel passes argv as separate strings; the text a shell was given
    // is gone by the time the program starts.
    return std::nullopt;
}

} // namespace rt::os
