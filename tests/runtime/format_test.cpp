/*
 * Checks the text Format builds from a format string and its arguments, and the rt::EConvertError
 * it raises when the two do not fit. The tests share no state: one walks a table of inputs and
 * expected texts, the other takes bad formats one by one and, except for the last, compares the
 * full message too.
 */
#include "runtime/format.h"

#include "support/test_support.h"

namespace {

using rt::Format;

struct FormatCase {
    const char* format;
    std::vector<rt::FormatArg> args;
    const char* expected;
};

TEST(Format, PlaceholdersProduceTheDocumentedText) {
    // An index also moves the place from which later plain placeholders read: in "%1:s %0:s %s"
    // the second one takes argument 0, so the last takes argument 1 and prints b again. An
    // argument is inserted as it is, so a "%d" inside it is not expanded.
    const std::vector<FormatCase> cases = {
        {"Parameter \"%s\" is missing\"", {"configFile"}, "Parameter \"configFile\" is missing\""},
        {"Data structure ready (%d fields)", {5}, "Data structure ready (5 fields)"},
        {"%d", {-2147483647 - 1}, "-2147483648"},
        {"%.4d-%.2d-%.2dT%.2d", {2024, 3, 5, 7}, "2024-03-05T07"},
        {"%.4d", {-5}, "-0005"},
        {"100%% of %s", {"x"}, "100% of x"},
        {"Incorrect \"%0:s\" at \"%1:s\".\r\n%2:s",
         {"a", "b", "c"},
         "Incorrect \"a\" at \"b\".\r\nc"},
        {"%1:s %0:s %s", {"a", "b"}, "b a b"},
        {"%5d|%-5s|", {42, "ab"}, "   42|ab   |"},
        {"%.2s", {"abcdef"}, "ab"},
        {"%x %.8x", {255, -1}, "FF FFFFFFFF"},
        {"%u", {-1}, "4294967295"},
        {"%s", {"50% off %d"}, "50% off %d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(Format(c.format, std::span<const rt::FormatArg>(c.args)), c.expected);
    }
}

TEST(Format, MismatchesRaiseTheConversionError) {
    EXPECT_THROW_MSG(Format("%d", {"x"}), rt::EConvertError,
                     "Format '%d' invalid or incompatible with argument");
    EXPECT_THROW_MSG(Format("%s", {1}), rt::EConvertError,
                     "Format '%s' invalid or incompatible with argument");
    EXPECT_THROW_MSG(Format("%s %s", {"a"}), rt::EConvertError, "No argument for format '%s %s'");
    EXPECT_THROW_MSG(Format("%q", {1}), rt::EConvertError,
                     "Format '%q' invalid or incompatible with argument");
    EXPECT_THROW_MSG(Format("50%", {1}), rt::EConvertError,
                     "Format '50%' invalid or incompatible with argument");
    EXPECT_THROW(Format("%99999999999d", {1}), rt::EConvertError);
}

} // namespace
