/*
 * Pins which texts convert to 32-bit and 64-bit integers. A table drives TryStrToInt, then
 * StrToInt is checked for its exception and TryStrToInt64 at both ends of its range.
 */
#include "ruzAzuruz/variant.h"

#include "support/test_support.h"

namespace {

TEST(StrToInt, AcceptedAndRejectedForms) {
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
    };
    // Hexadecimal text may fill all 32 bits and is read as a two's complement pattern, so
    // $FFFFFFFF gives -1, while decimal text must fit the signed range and 2147483648 fails.
    // Leading blanks are accepted, trailing ones are not.
    const Case cases[] = {
        {"12", true, 12},
        {"-5", true, -5},
        {"+7", true, 7},
        {"  42", true, 42},
        {"$7FFFFFFF", true, 2147483647},
        {"$ff", true, 255},
        {"0x1F", true, 31},
        {"x1f", true, 31},
        {"$FFFFFFFF", true, -1},
        {"-$10", true, -16},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"99999999999", false, 0},
        {"$100000000", false, 0},
        {"", false, 0},
        {"abc", false, 0},
        {"12 ", false, 0},
        {"1.5", false, 0},
        {"$", false, 0},
        {"-", false, 0},
        {"0x", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::int32_t value = 0;
        EXPECT_EQ(rt::TryStrToInt(c.text, value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
    EXPECT_THROW_MSG(rt::StrToInt("$1G"), rt::EConvertError, "'$1G' is not a valid integer value");
    std::int64_t big = 0;
    EXPECT_TRUE(rt::TryStrToInt64("-9223372036854775808", big));
    EXPECT_EQ(big, INT64_MIN);
    EXPECT_FALSE(rt::TryStrToInt64("9223372036854775808", big));
}

} // namespace
