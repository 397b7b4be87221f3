// Conversions between 8-bit text and UTF-16. Single-byte code pages go
// through the generated tables; UTF-8 has its own encoder here and the run
// time's decoder (utf8.h).
// Everything is a table look-up, so the result never depends on the
// process locale.
#include "runtime/codepage.h"

#include "runtime/codepage_tables.h"
#include "runtime/format.h"
#include "runtime/utf8.h"
#include "ruzAzuruz/exception.h"

#include <algorithm>

namespace rt {
namespace {

using detail::kSingleByteCodePages;
using detail::ReverseEntry;
using detail::SingleByteCodePage;

constexpr char16_t kReplacement = 0xFFFD;

const SingleByteCodePage* FindSingleByte(std::uint16_t codePage) noexcept {
    for (const SingleByteCodePage& page : kSingleByteCodePages)
        if (page.codePage == codePage)
            return &page;
    return nullptr;
}

std::size_t IndexOf(const SingleByteCodePage& page) noexcept {
    return static_cast<std::size_t>(&page - kSingleByteCodePages.data());
}

bool IsSurrogate(char16_t unit) noexcept {
    return unit >= 0xD800 && unit <= 0xDFFF;
}
bool IsHighSurrogate(char16_t unit) noexcept {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) noexcept {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The byte holding `unit` in a single-byte code page, or "?".
char ToByte(const SingleByteCodePage& page, char16_t unit) noexcept {
    if (unit < 0x80)
        return static_cast<char>(unit);
    const ReverseEntry* first = page.upper.data();
    const ReverseEntry* last = first + page.upperCount;
    const ReverseEntry* it = std::lower_bound(
        first, last, unit, [](const ReverseEntry& e, char16_t u) { return e.unit < u; });
    return it != last && it->unit == unit ? static_cast<char>(it->byte) : '?';
}

// Tables derived from the generated ones once, on first use, so that buffer
// conversions are a single index per byte.
// Tables derived from the process code page, each made on first use: a
// short run that meets only ASCII and UTF-8 (the program's own) pays for
// none of the larger ones, which would cost it more page faults and time
// than the rest of its work.

/// UTF-8 of each process-code-page byte: length, then up to 3 bytes.
struct Utf8Tables {
    std::array<std::array<char, 4>, 256> utf8{};

    Utf8Tables() {
        const SingleByteCodePage& ansi = *FindSingleByte(ProcessCodePage);
        for (int b = 0; b < 256; ++b) {
            char16_t u = ansi.toWide[b];
            std::array<char, 4>& out = utf8[b];
            if (u < 0x80) {
                out = {1, static_cast<char>(u)};
            } else if (u < 0x800) {
                out = {2, static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F))};
            } else {
                out = {3, static_cast<char>(0xE0 | (u >> 12)),
                       static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
                       static_cast<char>(0x80 | (u & 0x3F))};
            }
        }
    }
};

/// Process-code-page byte of every unit: one index per character where a
/// search of the reverse map would cost a dozen steps.
struct UnitTable {
    std::array<char, 0x10000> ansiOfUnit;

    UnitTable() {
        const SingleByteCodePage& ansi = *FindSingleByte(ProcessCodePage);
        // What ToByte gives, built from the reverse map in one pass.
        ansiOfUnit.fill('?');
        for (std::size_t i = 0; i < ansi.upperCount; ++i)
            if (ansi.upper[i].unit >= 0x80)
                ansiOfUnit[ansi.upper[i].unit] = static_cast<char>(ansi.upper[i].byte);
        for (int u = 0; u < 0x80; ++u)
            ansiOfUnit[u] = static_cast<char>(u);
    }
};

/// Every single-byte code page to and from the process code page.
struct PageMaps {
    std::array<std::array<char, 256>, kSingleByteCodePages.size()> toAnsi{};
    std::array<std::array<char, 256>, kSingleByteCodePages.size()> fromAnsi{};

    PageMaps() {
        const SingleByteCodePage& ansi = *FindSingleByte(ProcessCodePage);
        for (std::size_t p = 0; p < kSingleByteCodePages.size(); ++p) {
            const SingleByteCodePage& page = kSingleByteCodePages[p];
            for (int b = 0; b < 256; ++b) {
                toAnsi[p][b] = ToByte(ansi, page.toWide[b]);
                fromAnsi[p][b] = ToByte(page, ansi.toWide[b]);
            }
        }
    }
};

const Utf8Tables& Utf8Of() {
    static const Utf8Tables tables;
    return tables;
}

const UnitTable& Units() {
    static const UnitTable table;
    return table;
}

const PageMaps& Maps() {
    static const PageMaps maps;
    return maps;
}

[[noreturn]] void RaiseUnknown(std::uint16_t codePage) {
    Raise<EConvertError>("Code page %d is not supported", {static_cast<int>(codePage)});
}

std::u16string Utf8ToWide(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = DecodeUtf8(text, i);
        if (c.length == 0) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        AppendUtf16(out, c.code);
        i += c.length;
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string WideToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t unit = text[i];
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            char32_t c = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            AppendUtf8(out, c);
            ++i;
        } else {
            AppendUtf8(out, IsSurrogate(unit) ? kReplacement : unit);
        }
    }
    return out;
}

} // namespace

bool IsKnownCodePage(std::uint16_t codePage) noexcept {
    return codePage == CodePageUtf8 || FindSingleByte(codePage) != nullptr;
}

std::u16string CodePageToWide(std::uint16_t codePage, std::string_view text) {
    if (codePage == CodePageUtf8)
        return Utf8ToWide(text);
    const SingleByteCodePage* page = FindSingleByte(codePage);
    if (!page)
        RaiseUnknown(codePage);
    std::u16string out(text.size(), u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = page->toWide[static_cast<unsigned char>(text[i])];
    return out;
}

std::string WideToCodePage(std::uint16_t codePage, std::u16string_view text) {
    if (codePage == CodePageUtf8)
        return WideToUtf8(text);
    const SingleByteCodePage* page = FindSingleByte(codePage);
    if (!page)
        RaiseUnknown(codePage);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t unit = text[i];
        // No single-byte code page holds a character beyond the BMP; the
        // pair is one character and becomes one "?".
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
            ++i;
        out.push_back(ToByte(*page, unit));
    }
    return out;
}

std::u16string AnsiToWide(std::string_view text) {
    return CodePageToWide(ProcessCodePage, text);
}

std::string WideToAnsi(std::u16string_view text) {
    std::string out(text.size(), '\0');
    out.resize(WideToAnsiBuffer(text, out.data()));
    return out;
}

std::string AnsiToUtf8(std::string_view text) {
    const Utf8Tables& tables = Utf8Of();
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const std::array<char, 4>& utf8 = tables.utf8[static_cast<unsigned char>(c)];
        out.append(utf8.data() + 1, static_cast<std::size_t>(utf8[0]));
    }
    return out;
}

const std::array<char16_t, 256>* SingleByteTable(std::uint16_t codePage) noexcept {
    const SingleByteCodePage* page = FindSingleByte(codePage);
    return page ? &page->toWide : nullptr;
}

const std::array<char, 256>* CodePageToAnsiMap(std::uint16_t codePage) noexcept {
    const SingleByteCodePage* page = FindSingleByte(codePage);
    return page ? &Maps().toAnsi[IndexOf(*page)] : nullptr;
}

const std::array<char, 256>* AnsiToCodePageMap(std::uint16_t codePage) noexcept {
    const SingleByteCodePage* page = FindSingleByte(codePage);
    return page ? &Maps().fromAnsi[IndexOf(*page)] : nullptr;
}

char WideCharToAnsi(char16_t unit) noexcept {
    return Units().ansiOfUnit[unit];
}

const std::array<char, 0x10000>& AnsiOfUnits() noexcept {
    return Units().ansiOfUnit;
}

std::size_t WideToAnsiBuffer(std::u16string_view units, char* out) noexcept {
    // ASCII is itself; the table is made for the first other unit only.
    const UnitTable* tables = nullptr;
    std::size_t written = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char16_t unit = units[i];
        if (unit < 0x80) {
            out[written++] = static_cast<char>(unit);
            continue;
        }
        if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(units[i + 1]))
            ++i;
        if (!tables)
            tables = &Units();
        out[written++] = tables->ansiOfUnit[unit];
    }
    return written;
}

std::string_view AnsiCharToUtf8(unsigned char c) noexcept {
    const std::array<char, 4>& utf8 = Utf8Of().utf8[c];
    return {utf8.data() + 1, static_cast<std::size_t>(utf8[0])};
}

const std::array<std::array<char, 4>, 256>& AnsiUtf8Table() noexcept {
    return Utf8Of().utf8;
}

} // namespace rt
