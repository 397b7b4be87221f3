// Named command-line parameters: the host passes its settings as name=value
// arguments, each name optionally led by "-" or "/" and matched without
// regard to the case of a to z. These rules decide which forms a host may
// use, so they must not drift.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vela {

/// The trimmed value of the first argument after argument 0 whose name
/// matches `name`; empty when none does. Looks in the process's command line:
/// the OS's own text split by SplitCommandLine where the OS keeps one
/// (Windows), else the arguments main() handed in (rt::os::InitCommandLine);
/// never fails.
std::string GetNamedParam(std::string_view name);

/// GetNamedParam over given arguments, argument 0 being the program path.
std::string FindNamedParam(const std::vector<std::string>& args, std::string_view name);

/// Splits a command-line text into arguments the way a Windows command line
/// is split: blanks and control characters separate, a double quote opens or
/// closes a stretch in which they do not, quotes are dropped, a pair of
/// quotes before an argument is no argument, backslashes are ordinary, and a
/// NUL ends the text. Where the OS hands over arguments already split (Linux)
/// those take the place of this.
std::vector<std::string> SplitCommandLine(std::string_view text);

/// The arguments as one text, joined by single blanks, with double quotes
/// around each argument that is empty or holds a blank or control character,
/// so that SplitCommandLine gives back every non-empty argument that holds no
/// double quote.
std::string JoinCommandLine(const std::vector<std::string>& args);

/// The process's command line as one text: the OS's own text where it keeps
/// one (Windows), else program path and arguments joined by JoinCommandLine.
std::string CommandLineText();

} // namespace vela
