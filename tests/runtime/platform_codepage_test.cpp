// The run time's code-page tables against the platform's own converter
// (Windows: MultiByteToWideChar and WideCharToMultiByte; Linux: iconv), on
// every code page of the table that the platform knows.
#include "runtime/codepage.h"
#include "runtime/os_codepage.h"

#include "support/test_support.h"

namespace {

const std::uint16_t kSingleByteCodePages[] = {
    1250,  1251,  1252,  1253,  1254,  1255,  1256,  1257,  1258,  28591, 28592,
    28593, 28594, 28595, 28596, 28597, 28598, 28599, 28603, 28605, 20866, 21866,
};

// Where the platform's converter differs from the published tables the run
// time follows, byte by byte: Windows (and Wine after it) maps ISO-8859-7 by
// its 1987 edition (modifier letters for the quotation marks, private-use
// characters for the three characters added in 2003), ISO-8859-8 with an
// overline for the macron and private-use characters for the direction
// marks, and code page 21866 as KOI8-RU, with the Belarusian short u where
// KOI8-U has box drawings. Any other difference fails.
struct Difference {
    std::uint16_t codePage;
    unsigned byte;
    char16_t platform;
};
#if defined(_WIN32)
const Difference kDifferences[] = {
    {28597, 0xA1, 0x02BD}, {28597, 0xA2, 0x02BC}, {28597, 0xA4, 0xF7C2}, {28597, 0xA5, 0xF7C3},
    {28597, 0xAA, 0xF7C4}, {28598, 0xAF, 0x203E}, {28598, 0xFD, 0xF7BF}, {28598, 0xFE, 0xF7C0},
    {21866, 0xAE, 0x045E}, {21866, 0xBE, 0x040E},
};
#else
const Difference kDifferences[] = {{0, 0, 0}};
#endif

const Difference* KnownDifference(std::uint16_t codePage, unsigned byte) {
    for (const Difference& difference : kDifferences)
        if (difference.codePage == codePage && difference.byte == byte)
            return &difference;
    return nullptr;
}

// A byte the table leaves undefined: U+FFFD, or the C1 control of the same
// value where the character set defines no character there.
bool UndefinedInTable(unsigned byte, char16_t unit) {
    return unit == 0xFFFD || (byte >= 0x80 && byte <= 0x9F && unit == byte);
}

TEST(PlatformCodePage, EveryCharacterOfTheTablesIsThePlatformsToo) {
    int known = 0;
    for (std::uint16_t codePage : kSingleByteCodePages) {
        SCOPED_TRACE(codePage);
        const auto& table = *rt::SingleByteTable(codePage);
        if (!rt::os::PlatformToWide(codePage, "A")) {
            std::printf("code page %d: not known to the platform\n", codePage);
            continue;
        }
        ++known;
        for (unsigned byte = 0; byte < 256; ++byte) {
            const char16_t unit = table[byte];
            if (UndefinedInTable(byte, unit))
                continue;
            SCOPED_TRACE(byte);
            const std::string text(1, static_cast<char>(byte));
            if (const Difference* difference = KnownDifference(codePage, byte)) {
                EXPECT_EQ(rt::os::PlatformToWide(codePage, text),
                          std::u16string(1, difference->platform));
                continue;
            }
            EXPECT_EQ(rt::os::PlatformToWide(codePage, text), std::u16string(1, unit));
            EXPECT_EQ(rt::os::PlatformFromWide(codePage, std::u16string(1, unit)), text);
        }
    }
    // Both platforms know the Western European set, the process code page.
    EXPECT_GT(known, 0);
    EXPECT_TRUE(rt::os::PlatformToWide(1252, "A").has_value());
}

TEST(PlatformCodePage, Utf8AgreesWithTheRunTimesConversion) {
    const std::string text = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80";
    EXPECT_EQ(rt::os::PlatformToWide(rt::CodePageUtf8, text),
              rt::CodePageToWide(rt::CodePageUtf8, text));
    EXPECT_EQ(
        rt::os::PlatformFromWide(rt::CodePageUtf8, rt::CodePageToWide(rt::CodePageUtf8, text)),
        text);
}

// The letter classes and case mappings the run time uses are the platform's
// where it has its own (Windows), and they agree with the run time's
// Windows-1252 tables in the Western European code page.
TEST(PlatformCodePage, LetterClassesAndCaseOfTheProcessCodePage) {
    const rt::os::CharTables* platform = rt::os::PlatformCharTables();
    if (!platform)
        GTEST_SKIP() << "no platform classes for the process code page";
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_EQ(rt::IsCharAlpha(byte), platform->alpha[c]);
        EXPECT_EQ(rt::IsCharAlphaNumeric(byte), platform->alphaNumeric[c]);
        EXPECT_EQ(rt::CharLower(byte), platform->lower[c]);
        EXPECT_EQ(rt::CharUpper(byte), platform->upper[c]);
    }
}

} // namespace
