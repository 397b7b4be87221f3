// Internal: XML's own classes of characters, by Unicode code point (XML 1.0,
// fifth edition), and the code points behind 8-bit text, for strict loads.
// The lenient rules work on the process code page's letters instead; these
// tables decide only what strict loads reject.
#pragma once

#include <cstdint>
#include <string_view>

namespace ruz {

/// Char: what a document may hold at all.
bool IsXmlChar(char32_t c) noexcept;
/// NameStartChar: what may begin a name (":" included).
bool IsXmlNameStartChar(char32_t c) noexcept;
/// NameChar: what may continue a name.
bool IsXmlNameChar(char32_t c) noexcept;

/// XML's whitespace: space, TAB, CR and LF, nothing else.
constexpr bool IsXmlBlank(unsigned char c) noexcept {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/// What the reader below gives for bytes that are not UTF-8: a value beyond
/// Unicode, which no class above takes.
inline constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

/// The characters of 8-bit text in one code page, one code point at a time:
/// UTF-8 decoded (65001), any other code page by its byte table.
class TXmlCodePoints {
public:
    TXmlCodePoints(std::string_view text, std::uint16_t codePage) noexcept;

    [[nodiscard]] bool AtEnd() const noexcept { return next_ == end_; }
    /// The next character. A sequence that is not well-formed UTF-8 (an
    /// overlong form, a surrogate, a value beyond Unicode, a cut or stray
    /// byte) gives kNotUtf8 and takes one byte.
    char32_t Next() noexcept;

private:
    char32_t NextUtf8() noexcept;

    const unsigned char* next_;
    const unsigned char* end_;
    const char16_t* table_; // the code page's 256 units; none for UTF-8
    bool utf8_;
};

/// The code page of the 8-bit text that loads produce: the process code page.
/// Asked once per strict load.
std::uint16_t TextCodePage() noexcept;

} // namespace ruz
