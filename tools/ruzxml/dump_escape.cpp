/*
 * Turns bytes into printable text appended to the caller's line, so that a line break inside a
 * value or name cannot split a listing line.
 */
#include "tools/ruzxml/dump_escape.h"

namespace ruzxml {
namespace {

void AppendHex(std::string& line, unsigned char byte) {
    static constexpr char kDigits[] = "0123456789abcdef";
    line += "\\x";
    // High four bits first: byte 0x1b gives digits 1 and 11, hence "\x1b".
    line += kDigits[byte >> 4];
    line += kDigits[byte & 15];
}

} // namespace

void AppendQuoted(std::string& line, std::string_view text) {
    line += '"';
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            line += "\\\"";
            break;
        case '\\':
            line += "\\\\";
            break;
        case '\r':
            line += "\\r";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\t':
            line += "\\t";
            break;
        default:
            if (byte < 32 || byte >= 127)
                AppendHex(line, byte);
            else
                line += c;
        }
    }
    line += '"';
}

void AppendName(std::string& line, std::string_view name) {
    for (char c : name) {
        // Where char is signed, 0xe9 would be negative and count as below 32; as unsigned it is
        // 233 and passes unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127)
            AppendHex(line, byte);
        else
            line += c;
    }
}

} // namespace ruzxml
