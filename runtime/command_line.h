// The program's command line as the operating system hands it over. Callers
// ask again each time instead of main() passing argv around, so any part of
// the program can look a parameter up.
#pragma once

#include <string>
#include <vector>

namespace rt::os {

/// The arguments of this process, argument 0 being the program path as it was
/// started. Empty when the operating system cannot tell.
std::vector<std::string> CommandLineArguments();

} // namespace rt::os
