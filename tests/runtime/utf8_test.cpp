#include "runtime/utf8.h"

#include "support/test_support.h"

#include <string>

namespace {

constexpr unsigned char kEuro[] = {0xE2, 0x82, 0xAC};
static_assert(rt::DecodeUtf8(kEuro, kEuro + 3).code == U'\u20AC');

TEST(Utf8, DecodesOneSequenceAtTheStart) {
    struct Case {
        std::string bytes;
        char32_t code;
        std::size_t length;
    };
    const Case cases[] = {
        // The first and last code point of each length; what follows is not read.
        {std::string(1, '\0'), 0, 1},
        {"\x7F\x80", 0x7F, 1},
        {"\xC2\x80", 0x80, 2},
        {"\xDF\xBF", 0x7FF, 2},
        {"\xE0\xA0\x80", 0x800, 3},
        {"\xED\x9F\xBF", 0xD7FF, 3},
        {"\xEE\x80\x80", 0xE000, 3},
        {"\xEF\xBF\xBF", 0xFFFF, 3},
        {"\xF0\x90\x80\x80", 0x10000, 4},
        {"\xF4\x8F\xBF\xBF"
         "a",
         0x10FFFF, 4},
        // No first byte: a continuation byte, C0, C1 and F5 to FF.
        {"\x80", 0, 0},
        {"\xBF\x80", 0, 0},
        {"\xC0\x80", 0, 0},
        {"\xC1\xBF", 0, 0},
        {"\xF5\x80\x80\x80", 0, 0},
        {"\xFF", 0, 0},
        // Overlong forms, surrogates and code points beyond U+10FFFF.
        {"\xE0\x9F\xBF", 0, 0},
        {"\xF0\x8F\xBF\xBF", 0, 0},
        {"\xED\xA0\x80", 0, 0},
        {"\xED\xBF\xBF", 0, 0},
        {"\xF4\x90\x80\x80", 0, 0},
        // A byte where a continuation byte belongs.
        {"\xC3("
         "a",
         0, 0},
        {"\xE2\x82<", 0, 0},
        {"\xF0\x9F\x98\xC3", 0, 0},
        // The text ends inside the sequence.
        {"\xC3", 0, 0},
        {"\xE2\x82", 0, 0},
        {"\xF0\x9F\x98", 0, 0},
        {"\xE0\x9F", 0, 0},
        {"\xF4\x90", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const rt::Utf8Char decoded = rt::DecodeUtf8(c.bytes, 0);
        EXPECT_EQ(decoded.code, c.code);
        EXPECT_EQ(decoded.length, c.length);
    }
}

TEST(Utf8, DecodesAtAPositionAndAppendsAsUtf16) {
    const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80";
    std::u16string wide;
    for (std::size_t at = 0; at < text.size();) {
        const rt::Utf8Char c = rt::DecodeUtf8(text, at);
        ASSERT_NE(c.length, 0u);
        rt::AppendUtf16(wide, c.code);
        at += c.length;
    }
    EXPECT_EQ(wide, u"a\u00E9\U0001F600");
}

} // namespace
