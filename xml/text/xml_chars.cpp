// XML's classes of characters, and 8-bit text read back as code points.
#include "xml/text/xml_chars.h"

#include "runtime/codepage.h"

#include <algorithm>
#include <array>

namespace ruz {
namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// The productions' ranges beyond ASCII, in order.
constexpr std::array<Range, 12> kNameStartRanges{{{0xC0, 0xD6},
                                                  {0xD8, 0xF6},
                                                  {0xF8, 0x2FF},
                                                  {0x370, 0x37D},
                                                  {0x37F, 0x1FFF},
                                                  {0x200C, 0x200D},
                                                  {0x2070, 0x218F},
                                                  {0x2C00, 0x2FEF},
                                                  {0x3001, 0xD7FF},
                                                  {0xF900, 0xFDCF},
                                                  {0xFDF0, 0xFFFD},
                                                  {0x10000, 0xEFFFF}}};
constexpr std::array<Range, 3> kNameOnlyRanges{{{0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040}}};

template <std::size_t N>
bool InRanges(const std::array<Range, N>& ranges, char32_t c) noexcept {
    // The first range that ends at or after c is the only one that can hold it.
    const auto range = std::lower_bound(ranges.begin(), ranges.end(), c,
                                        [](const Range& r, char32_t v) { return r.last < v; });
    return range != ranges.end() && range->first <= c;
}

bool IsAsciiLetter(char32_t c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsContinuation(unsigned char b) noexcept {
    return (b & 0xC0) == 0x80;
}

} // namespace

bool IsXmlChar(char32_t c) noexcept {
    if (c < 0x20)
        return c == '\t' || c == '\n' || c == '\r';
    return c <= 0xD7FF || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool IsXmlNameStartChar(char32_t c) noexcept {
    if (c < 0x80)
        return IsAsciiLetter(c) || c == '_' || c == ':';
    return InRanges(kNameStartRanges, c);
}

bool IsXmlNameChar(char32_t c) noexcept {
    if (c < 0x80)
        return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == ':' || c == '-' ||
               c == '.';
    return InRanges(kNameStartRanges, c) || InRanges(kNameOnlyRanges, c);
}

TXmlCodePoints::TXmlCodePoints(std::string_view text, std::uint16_t codePage) noexcept
    : next_(reinterpret_cast<const unsigned char*>(text.data())), end_(next_ + text.size()),
      table_(nullptr), utf8_(codePage == rt::CodePageUtf8) {
    if (const std::array<char16_t, 256>* table = rt::SingleByteTable(codePage))
        table_ = table->data();
}

char32_t TXmlCodePoints::Next() noexcept {
    const unsigned char b = *next_;
    if (b < 0x80 || !utf8_) {
        ++next_;
        // A code page the run time does not know cannot be the process code
        // page; its bytes are taken as Latin-1 rather than refused.
        return table_ ? table_[b] : b;
    }
    return NextUtf8();
}

char32_t TXmlCodePoints::NextUtf8() noexcept {
    // The well-formed sequences of the Unicode standard (its table 3-7): the
    // second byte's range depends on the lead, which rules out overlong
    // forms, surrogates and values beyond U+10FFFF.
    const unsigned char lead = *next_;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t c = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        ++next_;
        return kNotUtf8;
    }
    if (static_cast<std::size_t>(end_ - next_) < length || next_[1] < low || next_[1] > high) {
        ++next_;
        return kNotUtf8;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (!IsContinuation(next_[i])) {
            ++next_;
            return kNotUtf8;
        }
        c = (c << 6) | (next_[i] & 0x3F);
    }
    next_ += length;
    return c;
}

std::uint16_t TextCodePage() noexcept {
    return rt::ProcessCodePage();
}

} // namespace ruz
