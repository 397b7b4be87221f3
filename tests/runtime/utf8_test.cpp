#include "runtime/utf8.h"

#include "runtime/codepage.h"
#include "support/test_support.h"

#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// The whole-text check, sequence by sequence: what FindIllFormedUtf8 must
// find however it goes through the text.
std::size_t FirstFaultOneByOne(std::string_view text) {
    const auto* const first = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = first + text.size();
    const unsigned char* p = first;
    while (p != end) {
        const std::size_t length = rt::DecodeUtf8(p, end).length;
        if (length == 0)
            break;
        p += length;
    }
    return static_cast<std::size_t>(p - first);
}

// The whole-text check by each way it can go through the text: the way the
// processor takes, and each block width on its own (32 where it has them).
std::vector<std::pair<std::string, std::function<std::size_t(std::string_view)>>> Checks() {
    std::vector<std::pair<std::string, std::function<std::size_t(std::string_view)>>> checks = {
        {"FindIllFormedUtf8", [](std::string_view t) { return rt::FindIllFormedUtf8(t); }}};
    for (const std::size_t width : {std::size_t{1}, std::size_t{16}, std::size_t{32}})
        if (width != 32 || rt::HasWideUtf8Steps())
            checks.emplace_back("steps of " + std::to_string(width), [width](std::string_view t) {
                return rt::FindIllFormedUtf8Stepping(t, width);
            });
    return checks;
}

// What every way of the whole-text check must find.
void ExpectFirstFaultsFoundBy(const std::function<std::size_t(std::string_view)>& find) {
    // Sequences at the edges of what is well-formed, and faults next to
    // them, at every place of the first blocks, in ASCII and in text
    // beyond it, and cut by the text's end.
    const std::string backgrounds[] = {std::string(48, 'a'), "\xC3\xA9" + std::string(20, 'b') +
                                                                 "\xE2\x82\xAC" +
                                                                 std::string(24, 'c')};
    for (const std::string& background : backgrounds)
        for (const std::string& piece : vela::test::Utf8EdgePieces())
            for (std::size_t at = 0; at <= 40; ++at) {
                std::string text = background.substr(0, at);
                // The background's own sequences stay whole.
                while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
                    text.pop_back();
                text += piece;
                for (const std::size_t tail : {std::size_t{0}, std::size_t{3}, std::size_t{30}}) {
                    const std::string whole = text + background.substr(0, tail);
                    SCOPED_TRACE(testing::PrintToString(whole));
                    EXPECT_EQ(find(whole), FirstFaultOneByOne(whole));
                }
            }

    // Random texts of the bytes that matter.
    const unsigned char alphabet[] = {'a',  '<',  0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0,
                                      0xC2, 0xDF, 0xE0, 0xE2, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        std::string text(random() % 80, 'a');
        for (char& c : text)
            c = static_cast<char>(random() % 4 == 0 ? alphabet[random() % std::size(alphabet)]
                                                    : "ab\xC3\xA9"[random() % 4]);
        SCOPED_TRACE(testing::PrintToString(text));
        ASSERT_EQ(find(text), FirstFaultOneByOne(text));
    }
    // Long well-formed texts, one byte of them replaced now and then.
    const std::string_view characters[] = {"a",
                                           "b",
                                           "\xC3\xA9",
                                           "\xE2\x82\xAC",
                                           "\xF0\x9F\x98\x80",
                                           "\xE0\xA0\x80",
                                           "\xED\x9F\xBF",
                                           "\xF4\x8F\xBF\xBF"};
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const std::size_t count = random() % 120;
        for (std::size_t i = 0; i < count; ++i)
            text += characters[random() % 3 == 0 ? random() % std::size(characters) : 0];
        if (!text.empty() && random() % 2 == 0)
            text[random() % text.size()] =
                static_cast<char>(alphabet[random() % std::size(alphabet)]);
        SCOPED_TRACE(testing::PrintToString(text));
        ASSERT_EQ(find(text), FirstFaultOneByOne(text));
    }
}

TEST(Utf8, TheWholeTextCheckFindsTheFirstFaultWhereverItStands) {
    for (const auto& [way, find] : Checks()) {
        SCOPED_TRACE(way);
        ExpectFirstFaultsFoundBy(find);
    }
}

} // namespace
