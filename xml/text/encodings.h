// Internal: the encodings text XML may declare, and the conversion of input
// bytes into 8-bit characters of the process code page. The UTF-8 decoder is
// the library's own so that a block of input may end inside a character and
// the next block completes it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ruz {

struct TXmlEncoding {
    std::string_view name;
    std::uint16_t codePage;
};

inline constexpr std::uint16_t kUtf8CodePage = 65001;

/// Every name an XML declaration may give as its encoding, in lookup order.
/// The first is what new declarations name.
inline constexpr std::array<TXmlEncoding, 23> kXmlEncodings = {{
    {"UTF-8", kUtf8CodePage}, {"WINDOWS-1250", 1250}, {"WINDOWS-1251", 1251},
    {"WINDOWS-1252", 1252},   {"WINDOWS-1253", 1253}, {"WINDOWS-1254", 1254},
    {"WINDOWS-1255", 1255},   {"WINDOWS-1256", 1256}, {"WINDOWS-1257", 1257},
    {"WINDOWS-1258", 1258},   {"ISO-8859-1", 28591},  {"ISO-8859-2", 28592},
    {"ISO-8859-3", 28593},    {"ISO-8859-4", 28594},  {"ISO-8859-5", 28595},
    {"ISO-8859-6", 28596},    {"ISO-8859-7", 28597},  {"ISO-8859-8", 28598},
    {"ISO-8859-9", 28599},    {"ISO-8859-13", 28603}, {"ISO-8859-15", 28605},
    {"KOI8-R", 20866},        {"KOI8-U", 21866},
}};

/// The code page of the first entry whose name equals `name` ignoring ASCII
/// letter case (no trimming); 0 when there is none.
std::uint16_t CodePageOfEncoding(std::string_view name) noexcept;

/// Decodes UTF-8 into at most `capacity` UTF-16 units and returns how many
/// were written. On return `count` holds the bytes left undecoded at the end:
/// the start of a sequence that the bytes do not complete. Bad bytes become
/// "?", one per byte: a lead byte whose next bytes are not continuation bytes
/// (10xxxxxx) is one bad byte, and the byte after it is read for itself. A
/// four-byte form above U+10FFFF or in the surrogate range becomes one "?";
/// overlong forms are not rejected.
std::size_t DecodeUtf8(const std::uint8_t* bytes, std::size_t& count, char16_t* units,
                       std::size_t capacity) noexcept;

/// Decodes UTF-8 straight into 8-bit characters of the process code page,
/// one pass, with the same result as DecodeUtf8 (given room for as many
/// units as there are bytes) followed by rt::WideToAnsiBuffer: "?" for a
/// character the code page lacks, one "?" for a surrogate pair. `out` has
/// room for `count` characters. Returns how many were written; `count` as
/// for DecodeUtf8.
std::size_t DecodeUtf8ToAnsi(const std::uint8_t* bytes, std::size_t& count, char* out) noexcept;

/// The bytes to skip at the start of text XML input whose first bytes are
/// `head` (up to 4 of them): 3 for the UTF-8 byte-order mark, else 0.
/// Raises "Unicode Encoding is not supported by VidozaDUR" for the UTF-16
/// and UTF-32 marks.
std::size_t ByteOrderMarkLength(const std::uint8_t* head, std::size_t size);

} // namespace ruz
