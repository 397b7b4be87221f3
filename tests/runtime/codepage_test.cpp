/*
 * Checks conversion between byte code pages, UTF-16, UTF-8 and the process code page. Single-byte
 * pages are tested over all 256 byte values, with a separate list of the bytes each page leaves
 * undefined; UTF-8 is tested with chosen sequences. Two-step conversion through UTF-16 is the
 * reference, and the direct byte maps and single-character functions must give the same results.
 * Characters that a target page lacks must end as "?", never as some other byte.
 */
#include "runtime/codepage.h"

#include "support/test_support.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// The pages that have a 256-entry table. UTF-8 (65001) is supported too but has no such table, so
// it is tested apart. A page added here also needs its holes, if it has any, in UndefinedBytesOf.
constexpr std::uint16_t kSingleByte[] = {1250,  1251,  1252,  1253,  1254,  1255,  1256,  1257,
                                         1258,  28591, 28592, 28593, 28594, 28595, 28596, 28597,
                                         28598, 28599, 28603, 28605, 20866, 21866};

std::string AllBytes() {
    std::string bytes(256, '\0');
    for (int b = 0; b < 256; ++b)
        bytes[b] = static_cast<char>(b);
    return bytes;
}

TEST(CodePage, KnownCodePages) {
    for (std::uint16_t cp : kSingleByte) {
        SCOPED_TRACE(cp);
        EXPECT_TRUE(rt::IsKnownCodePage(cp));
        EXPECT_NE(rt::SingleByteTable(cp), nullptr);
    }
    EXPECT_TRUE(rt::IsKnownCodePage(65001));
    // A known code page can still have no table, so a null table alone does not mean that the page
    // is unsupported.
    EXPECT_EQ(rt::SingleByteTable(65001), nullptr);
    // Most of these are direct neighbours of supported numbers, which catches range checks that
    // are one too wide. The lookups answer null for them, while the conversions below raise.
    for (std::uint16_t cp : {0, 437, 1249, 1259, 28590, 28600, 28604, 28606, 65000, 65535}) {
        SCOPED_TRACE(cp);
        EXPECT_FALSE(rt::IsKnownCodePage(cp));
        EXPECT_EQ(rt::SingleByteTable(cp), nullptr);
        EXPECT_EQ(rt::CodePageToAnsiMap(cp), nullptr);
        EXPECT_EQ(rt::AnsiToCodePageMap(cp), nullptr);
    }
    EXPECT_THROW_MSG(rt::CodePageToWide(437, "x"), rt::EConvertError,
                     "Code page 437 is not supported");
    // Zero is not taken as a request for some default code page.
    EXPECT_THROW_MSG(rt::WideToCodePage(0, u"x"), rt::EConvertError,
                     "Code page 0 is not supported");
}

// The bytes above 0x9F that the published tables leave undefined; every other
// byte of every page is defined, or is a C1 control (0x80-0x9F) that keeps
// its own value.
std::string UndefinedBytesOf(std::uint16_t cp) {
    // Both ends of a range are included: {0xBF, 0xDE} in page 28598 stands for 32 bytes, and with
    // its other ranges that page has 36 holes. A page that is not listed gives an empty string,
    // which means that it has none.
    const struct {
        std::uint16_t cp;
        std::vector<std::pair<int, int>> ranges;
    } pages[] = {
        {1253, {{0xAA, 0xAA}, {0xD2, 0xD2}, {0xFF, 0xFF}}},
        {1255, {{0xCA, 0xCA}, {0xD9, 0xDF}, {0xFB, 0xFC}, {0xFF, 0xFF}}},
        {1257, {{0xA1, 0xA1}, {0xA5, 0xA5}}},
        {28593,
         {{0xA5, 0xA5},
          {0xAE, 0xAE},
          {0xBE, 0xBE},
          {0xC3, 0xC3},
          {0xD0, 0xD0},
          {0xE3, 0xE3},
          {0xF0, 0xF0}}},
        {28596,
         {{0xA1, 0xA3},
          {0xA5, 0xAB},
          {0xAE, 0xBA},
          {0xBC, 0xBE},
          {0xC0, 0xC0},
          {0xDB, 0xDF},
          {0xF3, 0xFF}}},
        {28597, {{0xAE, 0xAE}, {0xD2, 0xD2}, {0xFF, 0xFF}}},
        {28598, {{0xA1, 0xA1}, {0xBF, 0xDE}, {0xFB, 0xFC}, {0xFF, 0xFF}}},
    };
    std::string bytes;
    for (const auto& page : pages)
        if (page.cp == cp)
            for (auto [first, last] : page.ranges)
                for (int b = first; b <= last; ++b)
                    bytes += static_cast<char>(b);
    return bytes;
}

TEST(CodePage, EveryDefinedByteOfEverySingleByteCodePageRoundTrips) {
    const std::string bytes = AllBytes();
    for (std::uint16_t cp : kSingleByte) {
        SCOPED_TRACE(cp);
        std::u16string wide = rt::CodePageToWide(cp, bytes);
        // The loop below indexes wide, so a wrong length has to stop the test here.
        ASSERT_EQ(wide.size(), 256u);
        for (int b = 0; b < 128; ++b)
            EXPECT_EQ(wide[b], b);
        std::string expected = bytes;
        // The cast keeps the index between 0 and 255; where char is signed, 0xAA would otherwise
        // be a negative index. An undefined byte goes out as U+FFFD and comes back as "?", so that
        // is the one permitted difference.
        for (char undefined : UndefinedBytesOf(cp))
            expected[static_cast<unsigned char>(undefined)] = '?';
        EXPECT_EQ(rt::WideToCodePage(cp, wide), expected);
    }
}

// An undefined byte is no character: it reads as U+FFFD, which no
// single-byte code page holds, so it ends as "?" in the process code page;
// and no character is ever written as an undefined byte.
TEST(CodePage, UndefinedBytesAreNoCharacter) {
    std::u16string everyUnit;
    // The counter is wider than 16 bits so that the loop can pass 0xFFFF and end. Surrogates are
    // left out because two of them side by side could be read as one pair.
    for (char32_t u = 1; u <= 0xFFFF; ++u)
        if (u < 0xD800 || u > 0xDFFF)
            everyUnit += static_cast<char16_t>(u);
    for (std::uint16_t cp : kSingleByte) {
        SCOPED_TRACE(cp);
        const std::string undefined = UndefinedBytesOf(cp);
        const std::u16string wide = rt::CodePageToWide(cp, AllBytes());
        for (int b = 0x80; b < 256; ++b) {
            const bool isUndefined = undefined.find(static_cast<char>(b)) != std::string::npos;
            SCOPED_TRACE(b);
            // Checked in both directions: each hole gives U+FFFD, and no defined byte does.
            EXPECT_EQ(wide[b] == 0xFFFD, isUndefined);
            if (isUndefined) {
                EXPECT_EQ((*rt::CodePageToAnsiMap(cp))[b], '?');
            }
        }
        // Writes every character of the 16-bit range at once; a hole's byte turning up anywhere in
        // the result means that some character was mapped to it.
        const std::string written = rt::WideToCodePage(cp, everyUnit);
        for (char byte : undefined)
            EXPECT_EQ(written.find(byte), std::string::npos) << int(byte & 0xFF);
    }
    // Latin letters and signs of Windows-1252 that ISO-8859-8 and
    // Windows-1257 lack, where those pages have holes at the same values.
    EXPECT_EQ(rt::WideToCodePage(28598, u"\u00C0\u00BF\u00DE"), "???");
    // In Windows-1252 these two characters have the byte values 0xA1 and 0xA5, which are holes in
    // 1257. Copying the value through would write an undefined byte.
    EXPECT_EQ(rt::WideToCodePage(1257, u"\u00A1\u00A5"), "??");
    EXPECT_EQ(rt::CodePageToWide(28598, "\xC0\xD7"), u"\uFFFD\uFFFD");
    // 0xC0 is a hole and ends as "?". 0xAA is the multiplication sign U+00D7 in page 28598, and
    // the process code page holds that sign at 0xD7. The reverse map below must lead from 0xD7
    // back to 0xAA.
    EXPECT_EQ(rt::WideToAnsi(rt::CodePageToWide(28598, "\xC0\xAA")), "?\xD7");
    EXPECT_EQ((*rt::AnsiToCodePageMap(28598))[0xC0], '?');
    EXPECT_EQ((*rt::AnsiToCodePageMap(28598))[0xD7], '\xAA');
    EXPECT_EQ((*rt::AnsiToCodePageMap(1257))[0xA5], '?');
}

TEST(CodePage, PublishedMappings) {
    struct Case {
        std::uint16_t cp;
        unsigned char byte;
        char16_t unit;
    };
    // Each row is checked three ways: decoding the byte, looking it up in the table and encoding
    // the character back. The rows are fixed values, so they also catch a wrong table that still
    // round-trips.
    const Case cases[] = {
        {20866, 0xC1, 0x0430},
        {21866, 0xA4, 0x0454},
        {28605, 0xA4, 0x20AC},
        {1250, 0x8A, 0x0160},
        {1251, 0xC0, 0x0410},
        {1252, 0x80, 0x20AC},
        {1253, 0xC1, 0x0391},
        {1254, 0xD0, 0x011E},
        {1255, 0xE0, 0x05D0},
        {1256, 0xC7, 0x0627},
        {1257, 0xC0, 0x0104},
        {1258, 0xD2, 0x0309},
        {28591, 0xE9, 0x00E9},
        {28592, 0xA1, 0x0104},
        {28593, 0xA1, 0x0126},
        {28594, 0xA2, 0x0138},
        {28595, 0xB0, 0x0410},
        {28596, 0xC7, 0x0627},
        {28597, 0xC1, 0x0391},
        {28598, 0xE0, 0x05D0},
        {28599, 0xD0, 0x011E},
        {28603, 0xFF, 0x2019},
        // Undefined bytes from 0x80 to 0x9F are the C1 controls of their value.
        {1252, 0x81, 0x0081},
        {1252, 0x9D, 0x009D},
        {1253, 0x81, 0x0081},
        {28598, 0xAA, 0x00D7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cp << " byte " << int(c.byte));
        std::string byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(rt::CodePageToWide(c.cp, byte), std::u16string(1, c.unit));
        EXPECT_EQ((*rt::SingleByteTable(c.cp))[c.byte], c.unit);
        EXPECT_EQ(rt::WideToCodePage(c.cp, std::u16string(1, c.unit)), byte);
    }
}

TEST(CodePage, MissingCharactersBecomeQuestionMarks) {
    EXPECT_EQ(rt::WideToCodePage(1252, u"a\u0430b\u20AC"), "a?b\x80");
    EXPECT_EQ(rt::WideToCodePage(20866, u"\u00E9\u0430"), "?\xC1");
    // A pair is one character; a lone surrogate is none.
    EXPECT_EQ(rt::WideToCodePage(1252, u"x\U0001F600y"), "x?y");
    // Built from numbers because a string literal cannot hold a lone surrogate. Each one becomes
    // its own "?" and the letter between them is kept.
    EXPECT_EQ(rt::WideToCodePage(28591, std::u16string{0xD800, u'a', 0xDC00}), "?a?");
    // The pair gives one "?". U+0100 gives another, as no similar plain letter is put in its
    // place.
    EXPECT_EQ(rt::WideToAnsi(u"\U0001F600\u0100\u00FF\u0081"), "??\xFF\x81");
    // A high surrogate as the last unit must be handled without looking for a partner past the
    // end.
    EXPECT_EQ(rt::WideToAnsi(std::u16string{u'a', 0xD83D}), "a?");
}

TEST(CodePage, Utf8Decoding) {
    struct Case {
        std::string bytes;
        std::u16string expected;
    };
    // The literals are split before "b" because a hex escape would take in that letter as a
    // further digit. After a broken sequence, decoding resumes at the very next byte: E2 82
    // followed by "b" gives two replacements and then "b".
    const Case cases[] = {
        {"plain", u"plain"},
        {"\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        // One replacement per byte that does not start a well-formed sequence.
        {"\x80", u"\uFFFD"},
        {"a\xE2\x82", u"a\uFFFD\uFFFD"},
        {"\xE2\x82"
         "b",
         u"\uFFFD\uFFFD"
         "b"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                     // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
        {"\xFF\xFE", u"\uFFFD\uFFFD"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(rt::CodePageToWide(65001, c.bytes), c.expected);
    }
}

TEST(CodePage, Utf8Encoding) {
    EXPECT_EQ(rt::WideToCodePage(65001, u"a\u00E9\u20AC\U0001F600"),
              "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    // A lone surrogate is written as U+FFFD, the bytes EF BF BD, so the output stays well-formed
    // UTF-8.
    EXPECT_EQ(rt::WideToCodePage(65001, std::u16string{0xDC00, u'a', 0xD800}), "\xEF\xBF\xBD"
                                                                               "a\xEF\xBF\xBD");
    // Every character of the process code page survives the trip through UTF-8.
    std::string bytes = AllBytes();
    EXPECT_EQ(rt::WideToAnsi(rt::CodePageToWide(65001, rt::AnsiToUtf8(bytes))), bytes);
}

TEST(CodePage, ProcessCodePageToUtf8) {
    EXPECT_EQ(rt::AnsiToUtf8("Item 1"), "Item 1");
    EXPECT_EQ(rt::AnsiToUtf8("\xE9"), "\xC3\xA9");
    EXPECT_EQ(rt::AnsiToUtf8("\x80"), "\xE2\x82\xAC");
    // Bytes such as 0x81 stand for the control of the same value, here U+0081, which UTF-8 writes
    // as C2 81.
    EXPECT_EQ(rt::AnsiToUtf8("\x81"), "\xC2\x81");
    EXPECT_EQ(rt::AnsiToUtf8(std::string("\0\xFF", 2)), std::string("\0\xC3\xBF", 3));
    for (int b = 0; b < 256; ++b) {
        std::string one(1, static_cast<char>(b));
        // The one-byte function and the string function must agree for every byte, and both must
        // match the way through UTF-16.
        EXPECT_EQ(rt::AnsiCharToUtf8(static_cast<unsigned char>(b)), rt::AnsiToUtf8(one));
        EXPECT_EQ(rt::AnsiToUtf8(one), rt::WideToCodePage(65001, rt::AnsiToWide(one)));
    }
}

// The byte maps must agree with the two-step conversion through UTF-16 that
// they short-cut.
TEST(CodePage, ByteMapsAgreeWithConversionThroughUtf16) {
    const std::string bytes = AllBytes();
    for (std::uint16_t cp : kSingleByte) {
        SCOPED_TRACE(cp);
        const auto* toAnsi = rt::CodePageToAnsiMap(cp);
        const auto* fromAnsi = rt::AnsiToCodePageMap(cp);
        // Both pointers are dereferenced next, so a null one has to end the test.
        ASSERT_NE(toAnsi, nullptr);
        ASSERT_NE(fromAnsi, nullptr);
        EXPECT_EQ(std::string(toAnsi->begin(), toAnsi->end()),
                  rt::WideToAnsi(rt::CodePageToWide(cp, bytes)));
        EXPECT_EQ(std::string(fromAnsi->begin(), fromAnsi->end()),
                  rt::WideToCodePage(cp, rt::AnsiToWide(bytes)));
    }
    // The euro sign is at 0xA4 in page 28605 and at 0x80 in the process code page. The next line
    // shows a Cyrillic letter that the process page lacks.
    EXPECT_EQ((*rt::CodePageToAnsiMap(28605))[0xA4], '\x80');
    EXPECT_EQ((*rt::CodePageToAnsiMap(1251))[0xC0], '?');
    EXPECT_EQ((*rt::AnsiToCodePageMap(1250))[0x8A], '\x8A');
    EXPECT_EQ((*rt::AnsiToCodePageMap(20866))[0xE9], '?');
}

TEST(CodePage, WideToAnsiBufferWritesOneBytePerCharacter) {
    std::u16string units = u"A\u20AC\U0001F600\u00E9\u0430";
    // One byte per UTF-16 unit is always enough room, since a pair shrinks to one byte. Here 6
    // units give 5 bytes, so only the returned count tells how much of the buffer is filled.
    std::vector<char> out(units.size(), '#');
    std::size_t n = rt::WideToAnsiBuffer(units, out.data());
    EXPECT_EQ(std::string(out.data(), n), "A\x80?\xE9?");
    // With no units nothing is written, so a null buffer is accepted.
    EXPECT_EQ(rt::WideToAnsiBuffer(u"", nullptr), 0u);
    for (char16_t u : {u'\0', u'\x7F', u'\u20AC', u'\u00A0', u'\u0080', u'\uFFFF'})
        EXPECT_EQ(rt::WideCharToAnsi(u), rt::WideToAnsi(std::u16string(1, u))[0]);
}

} // namespace
