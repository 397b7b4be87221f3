/*
 * Registers data under a type and a name and finds it again: ASCII case is ignored in both keys, a
 * later registration replaces an earlier one, and an unknown pair, even by a trailing blank, gives
 * an empty result.
 */
#include "runtime/resources.h"

#include "support/test_support.h"

namespace {

TEST(Resources, FoundByTypeAndNameIgnoringAsciiCase) {
    static const char first[] = "first";
    static const char second[] = "second";
    rt::RegisterResource("TEST", "Greeting", first);
    EXPECT_EQ(rt::FindResource("TEST", "Greeting"), "first");
    EXPECT_EQ(rt::FindResource("test", "GREETING"), "first");
    rt::RegisterResource("test", "greeting", second);
    EXPECT_EQ(rt::FindResource("TEST", "Greeting"), "second");
    EXPECT_TRUE(rt::FindResource("TEST", "Other").empty());
    EXPECT_TRUE(rt::FindResource("OTHER", "Greeting").empty());
    EXPECT_TRUE(rt::FindResource("TEST", "Greeting ").empty());
}

} // namespace
