// The commands of ruzxml. Each reports its failures itself, one line per
// failing file (and for get, per path that matches nothing), and returns the
// exit code: 0 when everything loaded, was found and was written, 1
// otherwise.
#pragma once

#include "tools/ruzxml/arguments.h"

namespace ruzxml {

/// Loads every file, also after one has failed.
int RunCheck(const Arguments& arguments);
/// Writes text XML to the output file, or to standard output without one;
/// in the encoding of --encoding when given.
int RunFormat(const Arguments& arguments);
/// Writes the binary form; --wide stores names and texts as UTF-16.
int RunBinary(const Arguments& arguments);
/// Lists the tree on standard output.
int RunDump(const Arguments& arguments);
/// Prints the text at each path, one line each; goes on after a path that
/// matches nothing.
int RunGet(const Arguments& arguments);

} // namespace ruzxml
