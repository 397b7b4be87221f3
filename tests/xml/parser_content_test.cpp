// What the text parser builds from well-formed (and not quite well-formed
// but accepted) input.
#include "tests/xml/parser_test_helpers.h"

#include "support/test_support.h"

namespace {

using namespace ruz;
using ruz::test::LoadXml;
using ruz::test::Picture;

struct ContentCase {
    std::string_view input;
    std::string expected;
};

void ExpectPictures(std::initializer_list<ContentCase> cases, bool keepWhitespace) {
    for (const ContentCase& c : cases) {
        SCOPED_TRACE(std::string(c.input));
        EXPECT_EQ(Picture(LoadXml(c.input, keepWhitespace)), c.expected);
    }
}

TEST(ParserContent, NodesOfEveryKind) {
    using namespace std::string_literals;
    ExpectPictures(
        {
            {"", ""},
            {"<a><b>x</b></a>", R"(a(b("x")))"},
            {"<a>\n\t<b>x</b>\r\n</a>\n", R"(a(b("x")))"},
            {"<a> x </a>", R"(a("x"))"},
            {"<a>x<!--c-->y</a>", R"(a("x",<!--c-->,"y"))"},
            {"<!-- a --->", "<!-- a --->"},
            {"<!---->", "<!---->"},
            {"<a><![CDATA[<b>&amp;]]></a>", "a([<b>&amp;])"},
            {"<![CDATA[]]]>", "[]]"},
            {"<a>x>y]]>z</a>", R"(a("x>y]]>z"))"},
            {"<?pi  data?>", "?pi[  data]"},
            {"<?pi?>", "?pi"},
            {"<?pi ?\?>?>", R"(?pi[ ?],"?>")"},
            {R"(<?xml version="1.0"?><r/>)", "?xml{version=1.0},r()"},
            {"<!DOCTYPE x [<!ENTITY e 'v'>]><x/>", R"("]>",x())"},
            {"<!DOCTYPE x><x/>", "x()"},
            {"t1<a/>t2<b/>", R"("t1",a(),"t2",b())"},
            {"<a/></b>trailing", "a()"},
            {"x</a><b/>", R"("x")"},
            {"<a></a >", "a()"},
            {"<a></a\r\n\t>", "a()"},
            {"<", ""},
            {"<!", ""},
            {"x<", R"("x")"},
            {"<a:b.c-d_e1/><_x/>", "a:b.c-d_e1(),_x()"},
            {"<\xE9l\xE8ve \xC9t\xE9='1'/>", "\xE9l\xE8ve{\xC9t\xE9=1}()"},
            {"<a>x\0y</a>"s, "a(\"x\0y\")"s},
            {"<a><?p d?><b/>t</a>", R"(a(?p[ d],b(),"t"))"},
        },
        false);
}

TEST(ParserContent, Attributes) {
    ExpectPictures(
        {
            {"<a b='1' b='2'/>", "a{b=2}()"},
            {"<a b='1' c=\"2\" b='3'/>", "a{b=3,c=2}()"},
            {"<a\n  b = \"1\"\n\tc='2'\n/>", "a{b=1,c=2}()"},
            {R"(<a b="x'>y" c='q"'/>)", R"(a{b=x'>y,c=q"}())"},
            {R"(<a b="&lt;&amp;&quot;&gt;&apos;&#65;"/>)", R"(a{b=<&">'A}())"},
            {"<a b='1\t\r\n2'/>", "a{b=1\t\r\n2}()"},
            {"<a b=''></a>", "a{b=}()"},
        },
        false);

    // Past a dozen attributes the element searches them by an index; a name
    // given again there still replaces the first value in its place.
    std::string many = "<a", picture = "a{";
    for (int i = 1; i <= 14; ++i) {
        many += " n" + std::to_string(i) + "='" + std::to_string(i) + "'";
        picture +=
            (i > 1 ? ",n" : "n") + std::to_string(i) + "=" + (i == 3 ? "x" : std::to_string(i));
    }
    many += " n3='x'/>";
    picture += "}()";
    ExpectPictures({{many, picture}}, false);
}

TEST(ParserContent, References) {
    ExpectPictures(
        {
            {"<a>&#65;&#x42;&lt;&apos;</a>", R"(a("AB<'"))"},
            // 0 to 255 give the byte of that value; above, the Unicode
            // character in the process code page, "?" where it has none.
            {"<a>&#233;&#x80;&#x9D;&#255;</a>", "a(\"\xE9\x80\x9D\xFF\")"},
            {"<a>&#x20AC;&#8364;&#x152;&#x2122;</a>", "a(\"\x80\x80\x8C\x99\")"},
            {"<a>&#321;&#x141;&#x410;&#256;&#xFFFD;</a>", R"(a("?????"))"},
            // Not characters: surrogates, beyond U+10FFFF; and none outside
            // the 16-bit range is in a single-byte code page.
            {"<a>&#xD800;&#xDFFF;&#x110000;&#x1F600;&#x10FFFF;</a>", R"(a("?????"))"},
            {"<a>&#18446744073709551681;&#x10000000000000042;</a>", R"(a("??"))"},
            {"<a b='&#x20AC;&#x410;'/>", "a{b=\x80?}()"},
            {"<a>&amp;lt;&gt;&quot;</a>", R"(a("&lt;>""))"},
            {"<a> &#32;x&#32; </a>", R"(a("x"))"},
            // Long numbers (leading zeros included) amid the common forms.
            {"<a b='&lt;&#0000065;&amp;'>&gt;x&#x00000042;&quot;</a>", R"(a{b=<A&}(">xB""))"},
        },
        false);
}

// Values and texts are scanned for their end, references and "<" a word at
// a time over their first bytes and by library scans beyond: a reference,
// the closing quote, the other quote and a "<" are found at every offset,
// on either side of that border.
TEST(ParserContent, ValuesAndTextsOfEveryLengthFindTheirEnd) {
    for (std::size_t n = 0; n <= 140; ++n) {
        SCOPED_TRACE(n);
        const std::string run(n, 'x');
        EXPECT_EQ(Picture(LoadXml("<a b='" + run + "&amp;\"y' c=\"" + run + "'\">" + run +
                                  "&lt;z<d/>" + run + "t</a>")),
                  "a{b=" + run + "&\"y,c=" + run + "'}(\"" + run + "<z\",d(),\"" + run + "t\")");
        EXPECT_EQ(ruz::test::ErrorOf([&] { LoadXml("<a b='" + run + "<'/>"); }),
                  "Character \"<\" cannot be used in the values of attributes at [1:" +
                      std::to_string(n + 7) + "]");
    }
}

TEST(ParserContent, WhitespaceKeeping) {
    ExpectPictures(
        {
            {"<a>\n\t<b> x </b>\r\n</a>", "a(\"\n\t\",b(\" x \"),\"\r\n\")"},
            {" <a/> ", R"(" ",a()," ")"},
            {"<a></a>", "a()"},
            {"<!-- c --><![CDATA[ d ]]>", "<!-- c -->,[ d ]"},
        },
        true);
}

TEST(ParserContent, LoadingReplacesTheContent) {
    Ref<IXmlDocument> doc = LoadXml("<a/><b/>");
    doc->WriteStringAttr("x", "1");
    doc->ReadFromString("<c/>");
    EXPECT_EQ(Picture(doc), "c()");
    EXPECT_EQ(doc->AttributeCount(), 0);
    EXPECT_EQ(doc->DocumentElement()->NameText(), "c");
}

TEST(ParserContent, NamesAreInternedInTheDocumentsTable) {
    Ref<IXmlDocument> doc = LoadXml("<a b='1'><?xml version='1.0'?><a/></a>");
    Ref<IXmlNameTable> names = doc->NodeNameTable();
    Ref<IXmlElement> a = doc->DocumentElement();
    EXPECT_EQ(a->NameId(), names->NameToId("a"));
    EXPECT_EQ(a->AttributeIdAt(0), names->NameToId("b"));
    EXPECT_EQ(a->ChildList()->ItemAt(0)->NameId(), names->NameToId("xml"));
    EXPECT_EQ(a->ChildList()->ItemAt(1)->NameId(), a->NameId());
}

TEST(ParserContent, AFailedLoadKeepsWhatWasRead) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    EXPECT_THROW(doc->ReadFromString("<a x='1'><b/>text<c"), rt::Exception);
    EXPECT_EQ(Picture(doc), R"(a{x=1}(b(),"text"))");
}

} // namespace
