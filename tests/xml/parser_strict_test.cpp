// Strict loads: what XML 1.0 does not call well-formed fails with its message
// and position, what it does loads into the nodes a lenient load makes, and
// the lenient verdict on every such input stays as it was.
#include "tests/xml/parser_test_helpers.h"

#include "support/test_support.h"

#include <string>

namespace {

using namespace ruz;
using ruz::test::ErrorOf;
using ruz::test::LoadStrictXml;
using ruz::test::LoadXml;
using ruz::test::Picture;

// What ErrorOf returns when the call throws nothing, so a successful load can stand in the same
// column as a message.
constexpr std::string_view kLoaded = "(loaded)";

// Each input goes through both parsers, so a case pins the strict fault and also the lenient
// verdict, which must not move when strict rules are added.
struct RejectedCase {
    // An owning string, because one input is built at run time and another holds a zero byte,
    // which needs its length given.
    std::string input;
    std::string_view strict;  // the strict load's message
    std::string_view lenient; // the lenient load's message, or kLoaded
};

// A start tag of `count` attributes a0, a1, ... and then a0 again: long
// enough that the repeat is not found by searching the ones read.
std::string ManyAttributesAndARepeat(int count) {
    // With a count of 40, the tag and its name take 2 columns, a0 to a9 take 6 each and a10 to a39
    // take 7 each, which is 272. The repeated a0 then follows a blank at 274 and 275, and the
    // fault is reported at the equals sign, column 276. Another count, or another spelling of the
    // values, moves the number in the table.
    std::string tag = "<a";
    for (int i = 0; i < count; ++i)
        tag += " a" + std::to_string(i) + "=''";
    return tag + " a0=''/>";
}

// Most messages here exist only in strict loads, and the lenient column mostly reads as loaded.
// Where both parsers fail, the texts may differ: a strict load reads the whole name of an end tag
// and then compares, while the lenient one stops at the first character that differs. For the end
// tag of b after a line feed and four tabs, that is [2:8], the closing bracket, against [2:7], the
// letter.
TEST(ParserStrict, RejectsWhatIsNotWellFormed) {
    // A position is where the reader stood when the fault was established, often one character
    // past the cause. In "<a>&#0;</a>" the reference ends at column 7 and the error says 8, and
    // the content of an XML declaration is judged after its end, so the 21 characters with version
    // 2.0 report column 22. Input that is empty reports column 0. A reference too large for
    // Unicode is reported as U+110000, the first value beyond the range, as the case with eight
    // nines shows.
    const RejectedCase cases[] = {
        // One root element, and at document level only blanks, comments,
        // instructions and one DOCTYPE before the root.
        {"", "Root element expected at [1:0]", kLoaded},
        {"  \n", "Root element expected at [2:0]", kLoaded},
        {"<!--c-->", "Root element expected at [1:8]", kLoaded},
        {"<a/><b/>", "Only one root element is allowed at [1:6]", kLoaded},
        {"<a>1</a>trailing", "Text is not allowed outside the root element at [1:9]", kLoaded},
        {"hello world", "Text is not allowed outside the root element at [1:1]", kLoaded},
        {"<a/>&#32;", "Text is not allowed outside the root element at [1:5]", kLoaded},
        {"<![CDATA[x]]><a/>", "CDATA section is not allowed outside the root element at [1:10]",
         kLoaded},
        {"</a>", "End tag outside the root element at [1:2]", kLoaded},
        {"<a/></b>trailing", "End tag outside the root element at [1:6]", kLoaded},
        {"<a/><", R"(Markup expected after "<" at [1:5])", kLoaded},
        {"<a/><!", R"(Markup expected after "<!" at [1:6])", kLoaded},
        {"<a/><!DOCTYPE a>", "DOCTYPE declaration must come before the root element at [1:14]",
         kLoaded},
        {"<a><!DOCTYPE a></a>", "DOCTYPE declaration must come before the root element at [1:13]",
         kLoaded},
        {"<!DOCTYPE a><!DOCTYPE a><a/>", "Only one DOCTYPE declaration is allowed at [1:22]",
         kLoaded},
        // Attributes and blanks.
        {"<a x='1' x='2'/>", R"(Attribute "x" is repeated at [1:11])", kLoaded},
        {ManyAttributesAndARepeat(40), R"(Attribute "a0" is repeated at [1:276])", kLoaded},
        {"<a b='1'c='2'/>", "Whitespace expected between attributes at [1:9]", kLoaded},
        {"<a\x0c/>", "Character U+000C is not allowed in XML at [1:3]", kLoaded},
        {"<a b\x0b='1'/>", "Character U+000B is not allowed in XML at [1:5]", kLoaded},
        {"<a></a\x0c>", "Character U+000C is not allowed in XML at [1:7]", kLoaded},
        // Characters, wherever they stand, and references to them.
        {"<a>\x01</a>", "Character U+0001 is not allowed in XML at [1:5]", kLoaded},
        {std::string("\0<a/>", 5), "Character U+0000 is not allowed in XML at [1:1]", kLoaded},
        {"<a b='\x02'/>", "Character U+0002 is not allowed in XML at [1:8]", kLoaded},
        {"<!--\x03--><a/>", "Character U+0003 is not allowed in XML at [1:9]", kLoaded},
        {"<?pi \x04?><a/>", "Character U+0004 is not allowed in XML at [1:9]", kLoaded},
        {"<a><![CDATA[\x05]]></a>", "Character U+0005 is not allowed in XML at [1:17]", kLoaded},
        {"<a>\xef\xbf\xbf</a>", "Character U+FFFF is not allowed in XML at [1:7]", kLoaded},
        {"<a>caf\xe9</a>", "Malformed UTF-8 at [1:8]", kLoaded},
        {"<a>&#0;</a>", "Reference to character U+0000 is not allowed in XML at [1:8]", kLoaded},
        {"<a>&#x1F;</a>", "Reference to character U+001F is not allowed in XML at [1:10]", kLoaded},
        {"<a>&#xD800;</a>", "Reference to character U+D800 is not allowed in XML at [1:12]",
         kLoaded},
        {"<a>&#xFFFE;</a>", "Reference to character U+FFFE is not allowed in XML at [1:12]",
         kLoaded},
        {"<a>&#x110000;</a>", "Reference to character U+110000 is not allowed in XML at [1:14]",
         kLoaded},
        {"<a>&#99999999;</a>", "Reference to character U+110000 is not allowed in XML at [1:15]",
         kLoaded},
        {"<a b='&#1;'/>", "Reference to character U+0001 is not allowed in XML at [1:11]", kLoaded},
        // Comments and character data.
        {"<a><!-- a -- b --></a>", R"(Comment must not contain "--" at [1:19])", kLoaded},
        {"<!-- a ---><a/>", R"(Comment must not end with "-" at [1:12])", kLoaded},
        {"<a>]]></a>", R"("]]>" is not allowed in character data at [1:7])", kLoaded},
        {"<a>x]]]>y</a>", R"("]]>" is not allowed in character data at [1:10])", kLoaded},
        // The XML declaration: first, once, of its form; "xml" is reserved.
        {R"(  <?xml version="1.0"?><a/>)",
         "XML declaration is only allowed at the start of the input at [1:8]", kLoaded},
        {R"(<a/><?xml version="1.0"?>)",
         "XML declaration is only allowed at the start of the input at [1:10]", kLoaded},
        {R"(<?xml version="1.0"?><?xml version="1.0"?><a/>)",
         "XML declaration is only allowed at the start of the input at [1:27]", kLoaded},
        {R"(<?XML version="1.0"?><a/>)",
         R"(Processing instruction target "XML" is reserved at [1:6])", kLoaded},
        {"<a><?xMl?></a>", R"(Processing instruction target "xMl" is reserved at [1:9])", kLoaded},
        {"<?xml?><a/>", "XML declaration must begin with its version at [1:8]", kLoaded},
        {R"(<?xml encoding="UTF-8" version="1.0"?><a/>)",
         "XML declaration must begin with its version at [1:39]", kLoaded},
        {R"(<?xml version="1.0" standalone="yes" encoding="UTF-8"?><a/>)",
         R"(Attribute "encoding" is out of order in the XML declaration at [1:56])", kLoaded},
        {R"(<?xml version="1.0" valid="no"?><a/>)",
         R"(Attribute "valid" is not allowed in the XML declaration at [1:33])", kLoaded},
        {R"(<?xml version="1.0"encoding="UTF-8"?><a/>)",
         "Whitespace expected between attributes at [1:20]", kLoaded},
        {R"(<?xml version="2.0"?><a/>)",
         R"(Invalid version "2.0" in the XML declaration at [1:22])", kLoaded},
        {R"(<?xml version="1."?><a/>)", R"(Invalid version "1." in the XML declaration at [1:21])",
         kLoaded},
        {R"(<?xml version="1.0" encoding=""?><a/>)",
         R"(Invalid encoding name "" in the XML declaration at [1:34])", kLoaded},
        {R"(<?xml version="1.0" standalone="YES"?><a/>)",
         R"(Invalid standalone value "YES" in the XML declaration at [1:39])", kLoaded},
        {R"(<?xml version="1&#46;0"?><a/>)",
         "References are not allowed in the XML declaration at [1:26]", kLoaded},
        {"<?pi!x?><a/>", "Whitespace expected after the processing instruction target at [1:9]",
         kLoaded},
        // Names by XML's rules, in the code page the text is in.
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a\xd7/>",
         "Invalid character in the name \"a\xd7\" at [1:49]",
         "Invalid symbol in the name of the element"},
        {"<\xc2\xb7"
         "a/>",
         "Invalid character in the name \"\xc2\xb7"
         "a\" at [1:5]",
         "Invalid symbol in the name of the element"},
        {"<a\xe9/>", "Malformed UTF-8 at [1:4]", kLoaded},
        {"<-a/>", R"(Name must start with letter or "_" at [1:2])",
         R"(Name must start with letter or "_" at [1:2])"},
        // End tags.
        {"<a>\n\t\t\t\t</b>", R"(End tag "b" does not match start tag "a" at [2:8])",
         R"(Text "a" expected at [2:7])"},
        {"<a></ab>", R"(End tag "ab" does not match start tag "a" at [1:8])",
         R"(Character ">" expected at [1:7])"},
        {"<a></ a>", R"(Text "a" expected at [1:6])", R"(Text "a" expected at [1:6])"},
        {"<a>", R"(Character "/" expected at [1:3])", R"(Character "/" expected at [1:3])"},
        // The DOCTYPE by its grammar.
        {"<!DOCTYPEa><a/>", "Whitespace expected in the DOCTYPE declaration at [1:10]", kLoaded},
        {"<!DOCTYPE a SYSTEM><a/>", "Whitespace expected in the DOCTYPE declaration at [1:19]",
         kLoaded},
        {R"(<!DOCTYPE a system "x"><a/>)",
         R"("SYSTEM" or "PUBLIC" expected in the DOCTYPE declaration at [1:19])", kLoaded},
        {R"(<!DOCTYPE a PUBLIC "{x}" "y"><a/>)",
         R"(Character "{" is not allowed in a public identifier at [1:25])", kLoaded},
        {"<!DOCTYPE a SYSTEM x><a/>",
         "Quoted literal expected in the DOCTYPE declaration at [1:20]", kLoaded},
        {"<!DOCTYPE a [<!FOO>]><a/>",
         "Markup declaration expected in the internal subset at [1:19]", kLoaded},
        {"<!DOCTYPE a [x]><a/>", "Markup declaration expected in the internal subset at [1:14]",
         kLoaded},
        {"<!DOCTYPE a [<!ELEMENT a <b>>]><a/>", "Invalid ELEMENT declaration at [1:26]", kLoaded},
        {"<!DOCTYPE a [<?xml version='1.0'?>]><a/>",
         "XML declaration is only allowed at the start of the input at [1:19]", kLoaded},
        {"<!DOCTYPE a [<!-- -- -->]><a/>", R"(Comment must not contain "--" at [1:25])", kLoaded},
        // Markup declarations by their productions.
        {"<!DOCTYPE a [<!ELEMENT a (b|c,d)>]><a/>", "Invalid ELEMENT declaration at [1:30]",
         kLoaded},
        {"<!DOCTYPE a [<!ELEMENT a (#PCDATA|b)>]><a/>", "Invalid ELEMENT declaration at [1:37]",
         kLoaded},
        {"<!DOCTYPE a [<!ELEMENT a (b, c ?)>]><a/>", "Invalid ELEMENT declaration at [1:32]",
         kLoaded},
        {"<!DOCTYPE a [<!ATTLIST a b WORD #IMPLIED>]><a/>", "Invalid ATTLIST declaration at [1:32]",
         kLoaded},
        {"<!DOCTYPE a [<!ATTLIST a b CDATA '<'>]><a/>", "Invalid ATTLIST declaration at [1:37]",
         kLoaded},
        {R"(<!DOCTYPE a [<!ENTITY e "%pe;">]><a/>)", "Invalid ENTITY declaration at [1:31]",
         kLoaded},
        {R"(<!DOCTYPE a [<!ENTITY e "&#0;">]><a/>)", "Invalid ENTITY declaration at [1:31]",
         kLoaded},
        {R"(<!DOCTYPE a [<!ENTITY % e SYSTEM "x" NDATA n>]><a/>)",
         "Invalid ENTITY declaration at [1:38]", kLoaded},
        {"<!DOCTYPE a [<!NOTATION n>]><a/>",
         "Whitespace expected in the DOCTYPE declaration at [1:26]", kLoaded},
        {"<!DOCTYPE a [", R"(">" expected at [1:13])", R"(">" expected at [1:13])"},
        {R"(<!DOCTYPE a SYSTEM "x)", R"(">" expected at [1:21])", R"(">" expected at [1:21])"},
        // The lenient faults keep their messages.
        {"<a>&foo;</a>", R"(Unknown XML entity symbol name "foo" found at [1:9])",
         R"(Unknown XML entity symbol name "foo" found at [1:9])"},
        {"<a>&#X41;</a>", "Number expected at [1:6]", "Number expected at [1:6]"},
        {"<a b='x<'/>", R"(Character "<" cannot be used in the values of attributes at [1:8])",
         R"(Character "<" cannot be used in the values of attributes at [1:8])"},
        {"<a b='x", R"("'" expected at [1:7])", R"("'" expected at [1:7])"},
        {R"(<?xml version="1.0" encoding="latin1"?><a/>)",
         R"(Encoding "latin1" is not supported by VidozaDUR)",
         R"(Encoding "latin1" is not supported by VidozaDUR)"},
    };
    for (const RejectedCase& c : cases) {
        // The trace is cut to 60 characters, since the input with 41 attributes would swamp the
        // output.
        SCOPED_TRACE(c.input.substr(0, 60));
        // EXPECT rather than ASSERT, so one wrong message does not hide the cases after it. Each
        // load makes its own document, and the strict one leaves nothing behind for the lenient
        // one.
        EXPECT_EQ(ErrorOf([&] { LoadStrictXml(c.input); }), c.strict);
        EXPECT_EQ(ErrorOf([&] { LoadXml(c.input); }), c.lenient);
    }
}

// The picture is the strict result. The input can be a view here because these cases are literals,
// which live as long as the program.
struct AcceptedCase {
    std::string_view input;
    std::string_view picture;
    // Whether a lenient load gives the same picture; otherwise it fails, or
    // (a DOCTYPE with an internal subset) reads it another way.
    bool asLenient = true;
};

// Strict rules may refuse input, but for what they accept they must build the same nodes as a
// lenient load. The cases marked false are those where the lenient parser refuses a name or loses
// its way in an internal subset.
TEST(ParserStrict, LoadsWellFormedDocumentsAsTheLenientParserDoes) {
    // Some pictures need a second look. The sequence "]]>" is allowed when its last character is
    // written as a reference, and U+10FFFF has no place in the code page, so it becomes a question
    // mark. A CDATA section stays a node of its own between texts, while references join the text
    // around them. The blank after an instruction's target is kept in its data, and a DOCTYPE
    // leaves no node at all.
    const AcceptedCase cases[] = {
        {"<a/>", "a()"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n<!-- c -->\n"
         "<?pi data?>\n<a x='1' y=\"2\"><b>t</b>x<![CDATA[<]]>&amp;&#65;&#x42;</a>\n"
         "<!-- after -->\n<?pi?>\n",
         R"(?xml{version=1.0,encoding=UTF-8,standalone=no},<!-- c -->,?pi[ data],)"
         R"(a{x=1,y=2}(b("t"),"x",[<],"&AB"),<!-- after -->,?pi)"},
        {"<?xml version='1.1'?><a/>", "?xml{version=1.1},a()"},
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><caf\xe9 \xe9=''/>",
         "?xml{version=1.0,encoding=windows-1252},caf\xe9{\xe9=}()"},
        {"<a>]]&gt;&#x9;&#xA;&#xD;&#x10FFFF;\x7f</a>", "a(\"]]>\t\n\r?\x7f\")"},
        {"<!-- a - b --><a/>", "<!-- a - b -->,a()"},
        {"<a\tb\r\n=\n'1'\n></a \t>", "a{b=1}()"},
        {"<?pi\tx?><a/>", "?pi[\tx],a()"},
        {"<!DOCTYPE a><a/>", "a()"},
        {"<!DOCTYPE a SYSTEM 'x'><a/>", "a()"},
        {"<!DOCTYPE a PUBLIC '-//A//B' \"c\" ><a/>", "a()"},
        // Names that only XML's rules allow: a leading colon, and characters
        // beyond ASCII in a document without declaration, which is UTF-8.
        {"<A:._-0/>", "A:._-0()"},
        {"<:a :b=''/>", ":a{:b=}()", false},
        {"<caf\xc3\xa9 _\xc2\xb7=''/>", "caf\xc3\xa9{_\xc2\xb7=}()", false},
        // A ">" inside a literal, a comment or an instruction of the internal
        // subset does not end it.
        {"<!DOCTYPE a [<!ENTITY e 'v>'> %pe; <!-- > --><?pi >?>]><a/>", "a()", false},
        {"<!DOCTYPE a [<!ELEMENT a ((b|c)*,d?)+><!ELEMENT b (#PCDATA|c)*><!ELEMENT c (#PCDATA)>"
         "<!ELEMENT d EMPTY><!ELEMENT e ( b , c? ) ><!ATTLIST a><!ATTLIST a x (v|w) 'v'\n"
         "y NOTATION (n) #IMPLIED z CDATA #FIXED \"&amp;&#65;\" i ID #REQUIRED t NMTOKENS '1 2'>"
         "<!ENTITY % p \"x\"><!ENTITY u SYSTEM \"u\" NDATA n><!NOTATION n PUBLIC \"n\">"
         "<!NOTATION m SYSTEM 'm'>%p;]><a/>",
         "a()", false},
    };
    for (const AcceptedCase& c : cases) {
        SCOPED_TRACE(std::string(c.input));
        Ref<IXmlDocument> strict;
        // An ASSERT, because after a failed load `strict` is still null and there would be no
        // document to picture.
        ASSERT_EQ(ErrorOf([&] { strict = LoadStrictXml(c.input); }), kLoaded);
        EXPECT_EQ(Picture(strict), c.picture);
        std::string lenient;
        // ErrorOf is used only to swallow an error, and its result is dropped. If the lenient load
        // fails, `lenient` keeps its initial value, which differs from the pictures in the table,
        // so a failure counts as a difference below.
        ErrorOf([&] { lenient = Picture(LoadXml(c.input)); });
        // The other branch demands a difference, so the flag cannot go stale: if the lenient
        // parser began to give the strict picture for such a case, the test would fail until the
        // flag was changed.
        if (c.asLenient)
            EXPECT_EQ(lenient, c.picture);
        else
            EXPECT_NE(lenient, c.picture);
    }
}

// Groups of a content model wait on a stack of the reader's own.
TEST(ParserStrict, AContentModelNestedAMillionDeep) {
    constexpr std::size_t kDepth = 1000000;
    // With a depth of 2 this would be ((b)). The parentheses must balance, and a reader that
    // called itself for each group would need a million frames to reach the b.
    const std::string model = std::string(kDepth, '(') + "b" + std::string(kDepth, ')');
    // The declaration is checked and then dropped, so the picture shows only the root.
    EXPECT_EQ(Picture(LoadStrictXml("<!DOCTYPE a [<!ELEMENT a " + model + ">]><a/>")), "a()");
}

TEST(ParserStrict, KeptWhitespaceIsTheLenientOne) {
    // Blanks stand before the root, inside it and after it. Those at document level are the
    // delicate ones, since strict loads refuse other text there but must still keep these as text
    // nodes.
    const std::string_view input = "\r\n<a> x <b/>\t</a>\n\n";
    // Comparing the two parsers alone would pass if both dropped the blanks, so the next check
    // also pins the picture itself.
    EXPECT_EQ(Picture(LoadStrictXml(input, true)), Picture(LoadXml(input, true)));
    EXPECT_EQ(Picture(LoadStrictXml(input, true)), "\"\r\n\",a(\" x \",b(),\"\t\"),\"\n\n\"");
}

// One document is reused throughout, so that each step shows what the flag does to the next load
// and not to the content already there.
TEST(ParserStrict, TheFlagIsTakenWhenATextLoadStarts) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    EXPECT_FALSE(doc->GetStrict());
    doc->ReadFromString("<a/><b/>");
    // The two roots loaded just before stay as they are: setting the flag does not check existing
    // content. Only the load that follows applies the rule.
    doc->SetStrict(true);
    EXPECT_TRUE(doc->GetStrict());
    EXPECT_EQ(ErrorOf([&] { doc->ReadFromString("<a/><b/>"); }),
              "Only one root element is allowed at [1:6]");
    // The binary form is not text XML: two roots load.
    Ref<IXmlDocument> twoRoots = NewXmlDocument();
    // Adding elements through the interface is not a text load, so a second root is accepted. This
    // is the way to get a binary image with two roots.
    twoRoots->AddElement("a");
    twoRoots->AddElement("b");
    // ReadFromString recognises the binary form and hands it over, although the flag is still set
    // on `doc` from above. The two roots therefore load where the same content as text has just
    // failed.
    doc->ReadFromString(twoRoots->BinaryImage());
    EXPECT_EQ(Picture(doc), "a(),b()");
    // Switching the flag off brings back the lenient verdict on the very text refused above, so a
    // strict load that failed leaves no trace in later ones.
    doc->SetStrict(false);
    doc->ReadFromString("<a/><b/>");
    EXPECT_EQ(Picture(doc), "a(),b()");
}

// With UTF-8 as the code page every character arrives as itself, and the
// source refuses what is not UTF-8: the rules are XML's, not a code page's.
TEST(ParserStrict, InAUtf8CodePage) {
    // This has to be a named local that lasts through the loop. An unnamed temporary would be
    // destroyed at the end of this line, before the first load.
    const vela::test::ScopedCodePage utf8(65001);
    // Columns count characters, and here a UTF-8 sequence is one of them. U+FFFF in the content of
    // a is reported at [1:5], whereas the same input in the table of rejected cases reports [1:7],
    // because there its three bytes count as three columns. The name that ends in D7 is reported
    // at 47: the declaration takes 43 characters, the bracket and the name three more, and the
    // reader stands on the slash after them.
    const struct {
        std::string_view input;
        std::string_view outcome; // the picture, or the message
    } cases[] = {
        {"<?xml version='1.0'?><\xc5\xbf \xe5\x90\x8d=''>&#x1F600;&#233;</\xc5\xbf>",
         "?xml{version=1.0},\xc5\xbf{\xe5\x90\x8d=}(\"\xf0\x9f\x98\x80\xc3\xa9\")"},
        {"<?xml version='1.0' encoding='ISO-8859-1'?><caf\xe9/>",
         "?xml{version=1.0,encoding=ISO-8859-1},caf\xc3\xa9()"},
        {"<a>caf\xe9</a>", "Malformed UTF-8 at [1:7]"},
        {"<a b='\xed\xa0\x80'/>", "Malformed UTF-8 at [1:7]"},
        {"<a>\xef\xbf\xbf</a>", "Character U+FFFF is not allowed in XML at [1:5]"},
        {"<?xml version='1.0' encoding='ISO-8859-1'?><a\xd7/>",
         "Invalid character in the name \"a\xc3\x97\" at [1:47]"},
        {"<\xcc\x80"
         "a/>",
         "Invalid character in the name \"\xcc\x80"
         "a\" at [1:4]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input));
        std::string outcome;
        const std::string error = ErrorOf([&] { outcome = Picture(LoadStrictXml(c.input)); });
        // One column serves both kinds of case: the picture when nothing was thrown, the message
        // otherwise. A load that fails unexpectedly thus shows its message in the output instead
        // of an empty picture.
        EXPECT_EQ(error == kLoaded ? outcome : error, c.outcome);
    }
}

// A UTF-8 byte-order mark says what the encoding is; a declaration may only
// agree with it.
TEST(ParserStrict, AByteOrderMarkAndTheDeclarationAgree) {
    const std::string mark = "\xef\xbb\xbf";
    // The bytes go in through a stream, with the strict flag set by hand. `bytes` may refer to a
    // temporary of the caller, which lives until the call is over, and so longer than the stream
    // that reads it.
    auto load = [](const std::string& bytes) {
        Ref<IXmlDocument> doc = NewXmlDocument();
        doc->SetStrict(true);
        rt::TViewStream stream(bytes);
        doc->ReadFromStream(stream);
        return Picture(doc);
    };
    // The name in the declaration agrees with the mark although it is in lower case, and it is
    // kept as written. The mark itself leaves no text node before the declaration.
    EXPECT_EQ(load(mark + "<?xml version='1.0' encoding='utf-8'?><a/>"),
              "?xml{version=1.0,encoding=utf-8},a()");
    EXPECT_EQ(load(mark + "<?xml version='1.0'?><a/>"), "?xml{version=1.0},a()");
    // The declaration is 43 characters long and the fault is reported at the one after it. Column
    // 44 also shows that the mark takes up no column.
    EXPECT_EQ(ErrorOf([&] { load(mark + "<?xml version='1.0' encoding='ISO-8859-1'?><a/>"); }),
              R"(Encoding "ISO-8859-1" contradicts the byte-order mark at [1:44])");
    // Without the mark the same declaration loads, so the refusal above comes from the
    // contradiction and not from the encoding.
    EXPECT_EQ(load("<?xml version='1.0' encoding='ISO-8859-1'?><a/>"),
              "?xml{version=1.0,encoding=ISO-8859-1},a()");
}

// Every error of a strict load is a parse error with its position.
TEST(ParserStrict, FaultsAreParseErrorsWithTheirPosition) {
    // Only EXmlParseError is caught, so an error of another kind leaves the test body and fails
    // the test. FAIL reports the case in which nothing is thrown.
    try {
        LoadStrictXml("<a>\n  <b></c>");
        FAIL() << "loaded";
    } catch (const EXmlParseError& error) {
        EXPECT_EQ(error.Line(), 2);
        EXPECT_EQ(error.Column(), 9);
    }
}

} // namespace
