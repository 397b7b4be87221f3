// Every error of the text parser, with its exact message and position.
#include "tests/xml/parser_test_helpers.h"

#include "support/test_support.h"

namespace {

using namespace ruz;
using ruz::test::ErrorOf;
using ruz::test::LoadXml;

struct ErrorCase {
    std::string_view input;
    std::string_view message;
};

TEST(ParserMessages, ExactTextAndPosition) {
    const ErrorCase cases[] = {
        // End tags.
        {"<a></b>", R"(Text "a" expected at [1:6])"},
        {"<a></ab>", R"(Character ">" expected at [1:7])"},
        {"<a></ a>", R"(Text "a" expected at [1:6])"},
        {"<a></a", R"(Character ">" expected at [1:6])"},
        {"<runParam></runParX>", R"(Text "am" expected at [1:19])"},
        {"<runParam></runPaX>", R"(Text "ram" expected at [1:18])"},
        {"<a>", R"(Character "/" expected at [1:3])"},
        {"<a><b>x</b>", R"(Character "/" expected at [1:11])"},
        // Lines and columns: CR is a column of its own, LF starts a line at
        // column 0, the first character of a line is at column 1.
        {"<a>x\r", R"(Character "/" expected at [1:5])"},
        {"<a>\n", R"(Character "/" expected at [2:0])"},
        {"<a\r\n=", R"(Character ">" expected at [2:1])"},
        {"<a>\r\n\r\n  <1/>", R"(Name must start with letter or "_" at [3:4])"},
        // Start tags.
        {"<a 1='x'>", R"(Character ">" expected at [1:4])"},
        {"<1/>", R"(Name must start with letter or "_" at [1:2])"},
        {"< a/>", R"(Name must start with letter or "_" at [1:2])"},
        {"<a", "Incomplete definition of the element"},
        {"<a=1>", "Invalid symbol in the name of the element"},
        {"<a ", R"(Character ">" expected at [1:3])"},
        {"<a/ >", R"(Text ">" expected at [1:4])"},
        {"<a/", R"(Text ">" expected at [1:3])"},
        // Attributes.
        {"<a b/>", R"(Character "=" expected at [1:5])"},
        {"<a b=", R"(The value of the attribute is expected at [1:5])"},
        {"<a b = ", R"(The value of the attribute is expected at [1:7])"},
        {"<a b=x/>", R"(Line constant expected at [1:6])"},
        {"<a b='<'/>", R"(Character "<" cannot be used in the values of attributes at [1:7])"},
        {"<a b='x", R"("'" expected at [1:7])"},
        {"<a b=\"x", R"(""" expected at [1:7])"},
        {"<a b='&bad;'/>", R"(Unknown XML entity symbol name "bad" found at [1:12])"},
        // References.
        {"<a>&#X41;</a>", R"(Number expected at [1:6])"},
        {"<a>&#;</a>", R"(Number expected at [1:6])"},
        {"<a>&#", R"(Number expected at [1:5])"},
        {"<a>&#x;</a>", R"(Hexadecimal number expected at [1:7])"},
        {"<a>&#xg;</a>", R"(Hexadecimal number expected at [1:7])"},
        {"<a>&", R"("#" or XML entity symbol name expected at [1:4])"},
        {"<a>& </a>", R"(Name must start with letter or "_" at [1:5])"},
        {"<a>&foo;</a>", R"(Unknown XML entity symbol name "foo" found at [1:9])"},
        {"<a>&AMP;</a>", R"(Unknown XML entity symbol name "AMP" found at [1:9])"},
        {"<a>&amp</a>", R"(Character ";" expected at [1:8])"},
        {"<a>&#65</a>", R"(Character ";" expected at [1:8])"},
        // After references read in one go, a wrong one reports where it is.
        {"<a>x&amp;&#65;&foo;</a>", R"(Unknown XML entity symbol name "foo" found at [1:20])"},
        {"<a b='&lt;&#x41;&#x;'/>", R"(Hexadecimal number expected at [1:20])"},
        // Instructions, comments, CDATA, DOCTYPE.
        {"<? x?>", R"(Name must start with letter or "_" at [1:3])"},
        {"<?", R"(Name must start with letter or "_" at [1:2])"},
        {"<?pi x", R"("?>" expected at [1:6])"},
        {R"(<?xml version="1.0">)", R"(Text "?>" expected at [1:20])"},
        {R"(<?xml version="1.0"?)", R"(Text ">" expected at [1:20])"},
        {"<!-x-->", R"(Text "-" expected at [1:4])"},
        {"<!-- x", R"("-->" expected at [1:6])"},
        {"<![CDAT x]]>", R"(Text "A[" expected at [1:8])"},
        {"<![CDATA[x]]", R"("]]>" expected at [1:12])"},
        {"<!doctype x>", R"(Text "DOCTYPE" expected at [1:3])"},
        {"<!DOCTYPE x", R"(">" expected at [1:11])"},
        // Encodings a declaration names.
        {R"(<?xml version="1.0" encoding="latin1"?>)",
         R"(Encoding "latin1" is not supported by VidozaDUR)"},
        {R"(<?xml version="1.0" encoding=" UTF-8"?>)",
         R"(Encoding " UTF-8" is not supported by VidozaDUR)"},
        {R"(<a/><?xml encoding="UTF-16"?>)", R"(Encoding "UTF-16" is not supported by VidozaDUR)"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(std::string(c.input));
        EXPECT_EQ(ErrorOf([&] { LoadXml(c.input); }), c.message);
    }
}

// Each attribute belongs to its element once its value is read, and a failed
// load takes nothing back: the element keeps the attributes before the error.
TEST(ParserMessages, AFailedStartTagKeepsTheAttributesReadBeforeIt) {
    struct KeptCase {
        std::string input;
        std::string_view message;
        std::string picture;
    };
    // A value cut by the end of the first decoded block, failing after it.
    const std::string declaration = "<?xml version=\"1.0\"?>\n";
    const std::string filler(16384 - 18, 'x');
    const KeptCase cases[] = {
        {R"(<a x="1" y="<"/>)",
         R"(Character "<" cannot be used in the values of attributes at [1:13])", "a{x=1}()"},
        {R"(<a x="1" y='2' z!="3"/>)", R"(Character "=" expected at [1:17])", "a{x=1,y=2}()"},
        {R"(<a x="1" y="2")", R"(Character ">" expected at [1:14])", "a{x=1,y=2}()"},
        // A later value replaces an earlier one of the same name, as on a
        // load that succeeds.
        {R"(<a x="1" y="2" x="3" z=)", R"(The value of the attribute is expected at [1:23])",
         "a{x=3,y=2}()"},
        {declaration + "<r>" + filler + "<a x='1' y='v&amp;w<'/>",
         R"(Character "<" cannot be used in the values of attributes at [2:16389])",
         "?xml{version=1.0},r(\"" + filler + "\",a{x=1}())"},
        {R"(<a x="1" y="2"/>)", "(loaded)", "a{x=1,y=2}()"},
    };
    for (const KeptCase& c : cases) {
        SCOPED_TRACE(c.input.substr(0, 40));
        Ref<IXmlDocument> doc = NewXmlDocument();
        EXPECT_EQ(ErrorOf([&] { doc->ReadFromString(c.input); }), c.message);
        EXPECT_EQ(ruz::test::Picture(doc), c.picture);
    }
}

TEST(ParserMessages, ErrorsAreOfTheGeneralKind) {
    EXPECT_THROW_MSG(LoadXml("<a></b>"), rt::Exception, R"(Text "a" expected at [1:6])");
}

// The position of a text error, as numbers besides the message.
struct Position {
    std::int64_t line = -1;
    std::int64_t column = -1;
    std::string message;
    std::string className;
    bool operator==(const Position&) const = default;
};

void PrintTo(const Position& at, std::ostream* out) {
    *out << "[" << at.line << ":" << at.column << "] " << at.className << ": " << at.message;
}

// What `load` raises: the parse error's position and texts, or -1 for both
// numbers when it raises another error.
template <class Load>
Position PositionOf(Load load) {
    try {
        load();
    } catch (const rt::Exception& error) {
        Position at{-1, -1, error.Message(), error.ClassName()};
        if (const auto* parse = dynamic_cast<const EXmlParseError*>(&error)) {
            at.line = parse->Line();
            at.column = parse->Column();
        }
        return at;
    }
    return {};
}

TEST(ParserMessages, ParseErrorsCarryTheirLineAndColumn) {
    const struct {
        std::string_view input;
        Position at;
    } cases[] = {
        {"<a></b>", {1, 6, R"(Text "a" expected at [1:6])", "Exception"}},
        {"<a>\n", {2, 0, R"(Character "/" expected at [2:0])", "Exception"}},
        {"<a>x\r", {1, 5, R"(Character "/" expected at [1:5])", "Exception"}},
        {"<a>\r\n\r\n  <1/>",
         {3, 4, R"(Name must start with letter or "_" at [3:4])", "Exception"}},
        {"<a b=x/>", {1, 6, "Line constant expected at [1:6]", "Exception"}},
        {"<a>\n <b c='&bad;'/>",
         {2, 13, R"(Unknown XML entity symbol name "bad" found at [2:13])", "Exception"}},
        {"<!-- x", {1, 6, R"("-->" expected at [1:6])", "Exception"}},
        // Errors without a position are not parse errors.
        {"<a", {-1, -1, "Incomplete definition of the element", "Exception"}},
        {R"(<?xml version="1.0" encoding="latin1"?>)",
         {-1, -1, R"(Encoding "latin1" is not supported by VidozaDUR)", "Exception"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input));
        EXPECT_EQ(PositionOf([&] { LoadXml(c.input); }), c.at);
    }

    // Caught as the general kind, it is the same error with the same texts.
    try {
        LoadXml("<a>\n  <b></a>");
        ADD_FAILURE() << "loaded";
    } catch (const rt::Exception& error) {
        EXPECT_STREQ(error.ClassName(), "Exception");
        EXPECT_EQ(error.Message(), R"(Text "b" expected at [2:8])");
        EXPECT_STREQ(error.what(), R"(Text "b" expected at [2:8])");
    }
    EXPECT_THROW(LoadXml("<a></b>"), EXmlParseError);
}

TEST(ParserMessages, ParseErrorsOfEveryLoadCarryTheirPosition) {
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a>\r\n  <b>\r\n</a>";
    const Position expected{4, 3, R"(Text "b" expected at [4:3])", "Exception"};
    EXPECT_EQ(PositionOf([&] { LoadXml(text); }), expected);
    rt::TMemoryStream stream(text);
    EXPECT_EQ(PositionOf([&] { NewXmlDocument()->ReadFromStream(stream); }), expected);
    vela::test::TempDir dir;
    vela::test::WriteFileBytes(dir.File("bad.xml"), text);
    EXPECT_EQ(PositionOf([&] { static_cast<void>(OpenXmlDocumentFile(dir.File("bad.xml"))); }),
              expected);

    // Positions count characters across the blocks a declared encoding is
    // decoded in.
    std::string longText = "<?xml version=\"1.0\"?>\n<a>";
    for (int i = 0; i < 5000; ++i)
        longText += "\xC3\xA9\xC3\xA9\n";
    longText += "&bad;";
    EXPECT_EQ(PositionOf([&] { LoadXml(longText); }),
              (Position{5002, 5, R"(Unknown XML entity symbol name "bad" found at [5002:5])",
                        "Exception"}));
}

TEST(ParserMessages, PositionsCountCharactersAcrossBlocks) {
    // A declared encoding converts in blocks: positions keep counting
    // characters (not bytes) across block boundaries, line feeds included.
    std::string text = "<?xml version=\"1.0\"?>\n<a>";
    for (int i = 0; i < 5000; ++i)
        text += "\xC3\xA9\xC3\xA9\n"; // two characters, then a line feed
    text += "&bad;";
    EXPECT_EQ(ErrorOf([&] { LoadXml(text); }),
              R"(Unknown XML entity symbol name "bad" found at [5002:5])");
}

} // namespace
