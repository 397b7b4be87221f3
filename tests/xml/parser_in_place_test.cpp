// The lenient parser reads start and end tags and character data of the
// usual form by pointer,
// and goes on piece by piece where the form ends. A load with an element
// handler reads every tag piece by piece: both must give the same tree, the
// same names in the same order, the same error at the same place, and keep
// the same part of the tree after it.
#include "tests/xml/parser_test_helpers.h"

#include "support/test_support.h"
#include "xml/text/source.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace ruz;
using ruz::test::Picture;

// Everything a load gave, as one text.
std::string Outcome(std::string_view text, bool pieceByPiece, bool keepWhitespace = false) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->SetKeepWhitespace(keepWhitespace);
    if (pieceByPiece)
        doc->SetOnElementOpened({[](void*, IXmlNodeList&, IXmlNode&) {}, nullptr});
    std::string told;
    try {
        doc->ReadFromString(text);
    } catch (const rt::Exception& e) {
        told = std::string("error: ") + e.what() + " | ";
    }
    told += Picture(doc) + " | names:";
    const TXmlNameTable& table = TableOf(*doc);
    std::vector<XmlNameId> names(table.InBucketOrder().begin(), table.InBucketOrder().end());
    std::sort(names.begin(), names.end(),
              [](XmlNameId a, XmlNameId b) { return a->order < b->order; });
    for (XmlNameId name : names)
        told += " " + std::string(name->View());
    return told;
}

std::string ManyAttributes(int count, int repeated = -1) {
    std::string tag = "<r";
    for (int i = 0; i < count; ++i)
        tag += " a" + std::to_string(i == repeated ? 0 : i) + "='" + std::to_string(i) + "'";
    return tag + ">t</r>";
}

TEST(ParserInPlace, TagsReadByPointerGiveWhatPieceByPieceGives) {
    const std::string texts[] = {
        "<r a=\"1\" b='2'/>",
        "<r a=\"1\"b=\"2\">t</r>",
        "<r\ta=\"1\"\n b=\"\" >t</r>",
        "<r a=\"a value longer than fourteen bytes\" b=\"é ü\"><c/></r>",
        "<r a=\"x&amp;y\" b=\"2\" c=\"3\"/>",
        "<r a=\"1\" b=\"x&lt;\" c=\"3\"/>",
        "<r a=\"1\" a=\"2\" b=\"3\"/>",
        "<r a=\"1\" b=\"2\" a=\"&amp;\"/>",
        "<r a='&amp;&lt;&gt;&quot;&apos;' b=\"&#233;&#x20AC;&#65;x\" c='plain'/>",
        "<r a='x&amp;' b='&#233; and a text longer than fourteen bytes &lt;'>t</r>",
        "<r a='&foo;' b='2'/>",
        "<r a='1' b='&#x110000;&#0;' c='&#;'/>",
        "<r a='&amp' b='2'/>",
        "<r a='&amp;' b='&amp;<'/>",
        "<r a='&amp;' a='&lt;'/>",
        "<r a = \"1\" b=\"2\"/>",
        "<r a=\"1\" b=2/>",
        "<r a=\"1\" / >",
        "<r a=\"1\"",
        "<r a=\"1\">",
        "<r/>",
        "<r a=\"<\"/>",
        "<r a=\"1\" 2b=\"3\"/>",
        "<r% a=\"1\"/>",
        "<r a=\"1\"?>",
        "<r></r >",
        "<r></rr>",
        "<r><c></r></c>",
        "<r></r",
        "<r></r>",
        "<r><c a='1'/><c a='2'>x</c></r>\n",
        ManyAttributes(16),
        ManyAttributes(17),
        ManyAttributes(20, 18),
        ManyAttributes(16, 15),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Outcome(text, false), Outcome(text, true));
    }
}

TEST(ParserInPlace, TextReadByPointerGivesWhatPieceByPieceGives) {
    const std::string texts[] = {
        "<r> a b </r>",
        "<r>\n  <c>x</c>\n  <c> y\t</c>\n</r>\n",
        "<r>a &amp; b &#233;&#x20AC; &lt;c&gt;</r>",
        "<r>&#32; a &#32;</r>",
        "<r>&#x20;&#9;</r>",
        "<r>a &foo; b</r>",
        "<r>a &amp b</r>",
        "<r>a &#x110000; &#; b</r>",
        "<r>text without its end",
        "<r>text &amp; without its end",
        "<r><c/>tail &amp; more<c/>last</r>",
    };
    for (const std::string& text : texts) {
        for (const bool keep : {false, true}) {
            SCOPED_TRACE(text + (keep ? " (whitespace kept)" : ""));
            EXPECT_EQ(Outcome(text, false, keep), Outcome(text, true, keep));
        }
    }
}

// In a declared single-byte encoding the characters come in blocks: a tag
// that a block's end cuts is read on piece by piece across it.
TEST(ParserInPlace, ATagCutByTheEndOfABlockReadsAsAWholeOne) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>";
    const std::string tag = "<c name=\"caf\xE9\" other='x' third=\"&amp;\"/> a &lt; b ";
    for (std::size_t cut = 0; cut <= tag.size() + 1; ++cut) {
        SCOPED_TRACE(cut);
        std::string text = head;
        // The declaration's block ends where it ends; the next one is
        // TXmlSource::kBlockSize characters long.
        text += std::string(TXmlSource::kBlockSize - cut, ' ');
        text += tag + tag + "</r>";
        EXPECT_EQ(Outcome(text, false), Outcome(text, true));
    }
}

} // namespace
