// Text XML read in blocks after a declaration: every lexical piece cut by the
// end of a block at each of its characters, and a declared encoding that
// takes effect with the next block.
#include "tests/xml/parser_test_helpers.h"

#include "runtime/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ruz;
using ruz::test::ErrorOf;
using ruz::test::LoadXml;
using ruz::test::Picture;

constexpr std::size_t kBlock = 16384;

// A body after a declaration: decoding starts behind the line feed that
// follows it, so the first block ends at body[kBlock].
const std::string kDeclaration = "<?xml version=\"1.0\"?>\n";

TEST(ParserBlocks, EveryPieceCutByTheEndOfABlock) {
    // ASCII only, so the body read raw (one buffer, no declaration) is the
    // picture to match.
    const std::string piece = "<e a='v&amp;w' long-name=\"xy\" c=''>t&lt;u<![CDATA[c]]]>"
                              "<!--m--->&#65;<?pi  d?>tail<!DOCTYPE z>x&apos;</e >";
    for (std::size_t j = 0; j <= piece.size(); ++j) {
        SCOPED_TRACE(j);
        const std::string body = "<r>" + std::string(kBlock - 3 - j, 'x') + piece + "</r>";
        const std::string expected = Picture(LoadXml(body));
        Ref<IXmlDocument> doc = LoadXml(kDeclaration + body);
        ASSERT_EQ("?xml{version=1.0}," + expected, Picture(doc));
    }
}

TEST(ParserBlocks, AnUnknownReferenceCutByTheEndOfABlockKeepsItsName) {
    // The ";" last in a block: reading past it refills the buffer the name
    // was read from.
    for (std::size_t j = 0; j <= 6; ++j) {
        SCOPED_TRACE(j);
        const std::size_t filler = kBlock - 3 - j;
        // A next block long enough to overwrite the whole buffer.
        const std::string body =
            "<r>" + std::string(filler, 'x') + "&bad;</r>" + std::string(kBlock, 'y');
        EXPECT_EQ(ErrorOf([&] { LoadXml(kDeclaration + body); }),
                  "Unknown XML entity symbol name \"bad\" found at [2:" +
                      std::to_string(filler + 9) + "]");
    }
}

TEST(ParserBlocks, ASecondDeclarationSwitchesAtTheNextBlock) {
    // Windows-1251 declared inside the first UTF-8 block: the rest of that
    // block is still UTF-8 (C3 A9 is one character), the next block is read
    // as Windows-1251 (each byte one character, E9 a Cyrillic letter).
    const std::string second = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>";
    std::string body = second + "<a>";
    body += std::string(kBlock - body.size() - 2, 'x') + "\xC3\xA9" + "\xE9</a>";
    Ref<IXmlDocument> doc = LoadXml(kDeclaration + body);
    const std::string text = doc->DocumentElement()->ReadText();
    ASSERT_EQ(text.size(), kBlock - second.size() - 3 - 2 + 1 + 1);
    EXPECT_EQ(text.substr(text.size() - 2), std::string(1, '\xE9') + rt::WideToAnsi(u"\u0439"));
}

} // namespace
