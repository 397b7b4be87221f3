/*
 * Checks letter, digit and case rules for single bytes above 127, where the process code page
 * decides. The tests scan the upper half for classes, then compare texts that differ in case only.
 */
#include "runtime/codepage.h"

#include "support/test_support.h"

namespace {

TEST(CharClass, LettersAndDigitsOfTheProcessCodePage) {
    std::string letters, alnum;
    for (int c = 128; c < 256; ++c) {
        if (rt::IsCharAlpha(static_cast<unsigned char>(c)))
            letters += static_cast<char>(c);
        if (rt::IsCharAlphaNumeric(static_cast<unsigned char>(c)))
            alnum += static_cast<char>(c);
    }
    std::string expected = "\x83\x88\x8A\x8C\x8E\x9A\x9C\x9E\x9F\xAA\xB5\xBA";
    // 0xD7 and 0xF7 are the multiplication and division signs, the two non-letters in this range.
    for (int c = 0xC0; c <= 0xFF; ++c)
        if (c != 0xD7 && c != 0xF7)
            expected += static_cast<char>(c);
    EXPECT_EQ(letters, expected);
    EXPECT_EQ(alnum.size(), expected.size() + 3);
    EXPECT_TRUE(rt::IsCharAlphaNumeric(0xB2));
    EXPECT_FALSE(rt::IsCharAlpha(0xB2));
    EXPECT_TRUE(rt::IsCharAlphaNumeric('7'));
    EXPECT_FALSE(rt::IsCharAlpha('_'));
}

TEST(CharClass, CaseMappingIgnoresCaseOfAccentedLetters) {
    EXPECT_TRUE(rt::SameTextAnsi("LOADDEMO", "loadDemo"));
    EXPECT_TRUE(rt::SameTextAnsi("\xC9t\xE9", "\xE9T\xC9"));
    EXPECT_TRUE(rt::SameTextAnsi("\x8A\x9F", "\x9A\xFF"));
    EXPECT_FALSE(rt::SameTextAnsi("loadDemo ", "loadDemo"));
    // These signs lie 0x20 apart like a letter pair, but must not be folded together.
    EXPECT_FALSE(rt::SameTextAnsi("\xD7", "\xF7"));
    // The capital of 0xFF is outside the usual 0x20 distance; 0xDF, which is at that distance, is
    // not its partner.
    EXPECT_EQ(rt::CharUpper(0xFF), 0x9F);
    EXPECT_EQ(rt::CharLower(0xDF), 0xDF);
}

} // namespace
