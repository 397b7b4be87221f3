// How the dump keeps one node to one line: texts are quoted with their
// special and non-ASCII bytes escaped, names are written as they stand but
// for control bytes, which only a binary document can put into a name.
#pragma once

#include <string>
#include <string_view>

namespace ruzxml {

/// Appends `"TEXT"`: `"` as \", `\` as \\, CR \r, LF \n, TAB \t, any other
/// byte below 32 or from 127 up as \xHH (lower-case hex); the rest as it is.
void AppendQuoted(std::string& line, std::string_view text);

/// Appends the name, bytes below 32 and 127 as \xHH.
void AppendName(std::string& line, std::string_view name);

} // namespace ruzxml
