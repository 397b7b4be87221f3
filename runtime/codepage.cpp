// Conversions between 8-bit text and UTF-16. Single-byte code pages go
// through the generated tables; UTF-8 has its own encoder here and the run
// time's decoder (utf8.h).
// Everything is a table look-up, so the result never depends on the
// process locale.
#include "runtime/codepage.h"

#include "runtime/codepage_tables.h"
#include "runtime/format.h"
#include "runtime/os_codepage.h"
#include "runtime/utf8.h"
#include "ruzAzuruz/exception.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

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

// Tables derived from a single-byte process code page, each made on first
// use for that code page: a short run that meets only ASCII and UTF-8 (the
// program's own) pays for none of the larger ones, which would cost it more
// page faults and time than the rest of its work. They are never freed:
// text of the process may be converted up to its last moment.

/// UTF-8 of each process-code-page byte: length, then up to 3 bytes.
struct Utf8Tables {
    std::array<std::array<char, 4>, 256> utf8{};

    explicit Utf8Tables(const SingleByteCodePage& ansi) {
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

    explicit UnitTable(const SingleByteCodePage& ansi) {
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

    explicit PageMaps(const SingleByteCodePage& ansi) {
        for (std::size_t p = 0; p < kSingleByteCodePages.size(); ++p) {
            const SingleByteCodePage& page = kSingleByteCodePages[p];
            for (int b = 0; b < 256; ++b) {
                toAnsi[p][b] = ToByte(ansi, page.toWide[b]);
                fromAnsi[p][b] = ToByte(page, ansi.toWide[b]);
            }
        }
    }
};

/// One table of type T per single-byte code page, made when first asked for.
template <class T>
const T& TableOf(const SingleByteCodePage& page) {
    static std::array<std::once_flag, kSingleByteCodePages.size()> made;
    static std::array<const T*, kSingleByteCodePages.size()> tables{};
    const std::size_t index = IndexOf(page);
    std::call_once(made[index], [&] { tables[index] = new T(page); });
    return *tables[index];
}

// The single-byte process code page; callers of the tables below have
// checked that it is one.
const SingleByteCodePage& AnsiPage() noexcept {
    return *FindSingleByte(ProcessCodePage());
}

const Utf8Tables& Utf8Of() {
    return TableOf<Utf8Tables>(AnsiPage());
}

const UnitTable& Units() {
    return TableOf<UnitTable>(AnsiPage());
}

const PageMaps& Maps() {
    return TableOf<PageMaps>(AnsiPage());
}

std::atomic<std::uint16_t> gProcessCodePage{0};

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

// The UTF-8 form of a code point up to U+10FFFF; returns its length.
std::size_t EncodeUtf8(char32_t c, char* out) noexcept {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

void AppendUtf8(std::string& out, char32_t c) {
    char bytes[4];
    out.append(bytes, EncodeUtf8(c, bytes));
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

std::uint16_t ProcessCodePage() noexcept {
    std::uint16_t codePage = gProcessCodePage.load(std::memory_order_acquire);
    if (codePage != 0)
        return codePage;
    // Two threads may both choose; they choose alike, and the first stays.
    std::uint16_t unset = 0;
    const std::uint16_t chosen = os::DefaultProcessCodePage();
    return gProcessCodePage.compare_exchange_strong(unset, chosen, std::memory_order_acq_rel)
               ? chosen
               : unset;
}

void SetProcessCodePage(std::uint16_t codePage) {
    if (!IsKnownCodePage(codePage))
        RaiseUnknown(codePage);
    gProcessCodePage.store(codePage, std::memory_order_release);
}

void UseAnsiProcessCodePage() {
    SetProcessCodePage(os::AnsiProcessCodePage());
}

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
    return CodePageToWide(ProcessCodePage(), text);
}

std::string WideToAnsi(std::u16string_view text) {
    std::string out(text.size() * (ProcessCodePageIsUtf8() ? 3 : 1), '\0');
    out.resize(WideToAnsiBuffer(text, out.data()));
    return out;
}

std::string AnsiToUtf8(std::string_view text) {
    if (ProcessCodePageIsUtf8()) {
        std::string out(text);
        const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
        for (std::size_t at = FindIllFormedUtf8(text); at < text.size();) {
            const std::size_t length = Utf8SequenceLength(bytes + at, bytes + text.size());
            if (length == 0)
                out[at++] = '?';
            else
                at += length;
        }
        return out;
    }
    const Utf8Tables& tables = Utf8Of();
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const std::array<char, 4>& utf8 = tables.utf8[static_cast<unsigned char>(c)];
        out.append(utf8.data() + 1, static_cast<std::size_t>(utf8[0]));
    }
    return out;
}

std::size_t CharToUtf8(char32_t code, char* out) noexcept {
    return EncodeUtf8(code, out);
}

std::size_t CharToAnsi(char32_t code, char* out) noexcept {
    if (code < 0x80) {
        *out = static_cast<char>(code);
        return 1;
    }
    const bool character = code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    if (ProcessCodePageIsUtf8()) {
        if (!character) {
            *out = '?';
            return 1;
        }
        return EncodeUtf8(code, out);
    }
    *out = character && code <= 0xFFFF ? Units().ansiOfUnit[code] : '?';
    return 1;
}

const std::array<char16_t, 256>* SingleByteTable(std::uint16_t codePage) noexcept {
    const SingleByteCodePage* page = FindSingleByte(codePage);
    return page ? &page->toWide : nullptr;
}

const std::array<std::array<char, 4>, 256>* Utf8FormsOf(std::uint16_t codePage) noexcept {
    const SingleByteCodePage* page = FindSingleByte(codePage);
    return page ? &TableOf<Utf8Tables>(*page).utf8 : nullptr;
}

const std::array<char, 256>* CodePageToAnsiMap(std::uint16_t codePage) noexcept {
    const SingleByteCodePage* page = FindSingleByte(codePage);
    return page && !ProcessCodePageIsUtf8() ? &Maps().toAnsi[IndexOf(*page)] : nullptr;
}

const std::array<char, 256>* AnsiToCodePageMap(std::uint16_t codePage) noexcept {
    const SingleByteCodePage* page = FindSingleByte(codePage);
    return page && !ProcessCodePageIsUtf8() ? &Maps().fromAnsi[IndexOf(*page)] : nullptr;
}

int ByteOfUnit(std::uint16_t codePage, char16_t unit) noexcept {
    const SingleByteCodePage* page = FindSingleByte(codePage);
    if (!page || IsSurrogate(unit))
        return -1;
    const char byte = ToByte(*page, unit);
    // "?" is also what a missing character gives.
    return byte != '?' || unit == u'?' ? static_cast<unsigned char>(byte) : -1;
}

char WideCharToAnsi(char16_t unit) noexcept {
    return Units().ansiOfUnit[unit];
}

const std::array<char, 0x10000>& AnsiOfUnits() noexcept {
    return Units().ansiOfUnit;
}

std::size_t WideToAnsiBuffer(std::u16string_view units, char* out) noexcept {
    const bool utf8 = ProcessCodePageIsUtf8();
    // ASCII is itself; the table is made for the first other unit only.
    const UnitTable* tables = nullptr;
    std::size_t written = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char16_t unit = units[i];
        if (unit < 0x80) {
            out[written++] = static_cast<char>(unit);
            continue;
        }
        const bool pair =
            IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(units[i + 1]);
        if (utf8) {
            char32_t code = IsSurrogate(unit) ? kReplacement : unit;
            if (pair)
                code = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            written += EncodeUtf8(code, out + written);
        } else {
            if (!tables)
                tables = &Units();
            out[written++] = tables->ansiOfUnit[unit];
        }
        if (pair)
            ++i;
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

std::size_t Utf8SequenceLength(const unsigned char* p, const unsigned char* end) noexcept {
    return DecodeUtf8(p, end).length;
}

} // namespace rt
