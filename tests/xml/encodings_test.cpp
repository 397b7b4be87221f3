// Encodings of text XML: the table, the byte-order marks, the UTF-8 decoder
// with its carry across blocks (and the one-pass decoder into the process
// code page against it), and single-byte code pages read and written.
#include "tests/xml/parser_test_helpers.h"
#include "tests/xml/writer_test_util.h"

#include "runtime/codepage.h"
#include "ruzAzuruz/stream.h"
#include "support/test_support.h"
#include "xml/text/encodings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace ruz;
using ruz::test::ErrorOf;
using ruz::test::LoadXml;
using ruz::test::Picture;
using ruz::test::Saved;

// Reads `bytes` as a file would be read: through a stream, mark check included.
Ref<IXmlDocument> LoadBytes(const std::string& bytes) {
    rt::TMemoryStream stream(bytes);
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->ReadFromStream(stream);
    return doc;
}

TEST(Encodings, TableLookupIgnoresAsciiCaseOnly) {
    for (const TXmlEncoding& encoding : kXmlEncodings)
        EXPECT_EQ(CodePageOfEncoding(encoding.name), encoding.codePage) << encoding.name;
    EXPECT_EQ(kXmlEncodings.front().name, "UTF-8");
    const std::pair<std::string_view, std::uint16_t> cases[] = {
        {"utf-8", 65001},  {"Windows-1251", 1251}, {"iso-8859-15", 28605},
        {"koi8-u", 21866}, {" UTF-8", 0},          {"UTF-8 ", 0},
        {"UTF8", 0},       {"latin1", 0},          {"", 0},
        {"UTF-16", 0},
    };
    for (const auto& [name, codePage] : cases)
        EXPECT_EQ(CodePageOfEncoding(name), codePage) << name;
}

struct DecodeCase {
    std::string bytes;
    std::u16string units;
    std::size_t left; // bytes not decoded
};

TEST(Encodings, DecodeUtf8) {
    const DecodeCase cases[] = {
        {"A", u"A", 0},
        {"\xC3\xA9", u"\u00E9", 0},
        {"\xE2\x82\xAC", u"\u20AC", 0},
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}, 0},
        {"\xF1\x80\x80\x80", {0xD8C0, 0xDC00}, 0},
        {"\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}, 0},
        {"\xF4\x90\x80\x80", u"?", 0},             // above U+10FFFF
        {"\xF0\x8F\xBF\xBF", {0xDBFF, 0xDFFF}, 0}, // overlong: decodes, never fails
        {"\x80", u"?", 0},
        {"\xBFx", u"?x", 0},
        {"\xF8\xFF", u"??", 0},
        {"\xED\xA0\x80", {0xD800}, 0},             // a surrogate in three bytes is not rejected
        {std::string("\xC0\x80", 2), {0x0000}, 0}, // nor an overlong two-byte form
        // A lead byte without its continuation bytes is one "?"; what
        // follows it is read as what it is, markup included.
        {"\xC3\x41", u"?A", 0},
        {"x\xC3<b", u"x?<b", 0},
        {"\xE2\x41", u"?A", 0},
        {"\xE2\x82\x41", u"??A", 0},
        {"\xF0\x9F\x98 ", u"??? ", 0},
        {"\xF0<\x98\x80", u"?<??", 0},
        {"\xC3\xC3\xA9", u"?\u00E9", 0},
        {"01234567\xE2<b>89abcdef", u"01234567?<b>89abcdef", 0},
        // Cut sequences stay undecoded for the next block.
        {"\xC3", u"", 1},
        {"\xE2\x82", u"", 2},
        {"x\xF0\x9F\x98", u"x", 3},
        {"0123456789abcdef\xC3", u"0123456789abcdef", 1},
        {"01234567\x80"
         "89abcdefgh",
         u"01234567?89abcdefgh", 0},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::u16string units(32, u'\0');
        std::size_t count = c.bytes.size();
        std::size_t written = DecodeUtf8(reinterpret_cast<const std::uint8_t*>(c.bytes.data()),
                                         count, units.data(), units.size());
        EXPECT_EQ(units.substr(0, written), c.units);
        EXPECT_EQ(count, c.left);
    }
}

TEST(Encodings, DecodeUtf8StopsAtTheCapacity) {
    const std::string bytes = "0123456789abcdefghij";
    char16_t units[12];
    std::size_t count = bytes.size();
    EXPECT_EQ(DecodeUtf8(reinterpret_cast<const std::uint8_t*>(bytes.data()), count, units, 12),
              12u);
    EXPECT_EQ(count, 8u);
    EXPECT_EQ(std::u16string(units, 12), u"0123456789ab");
}

TEST(Encodings, DecodeUtf8KeepsAPairTogetherAtTheCapacity) {
    const std::uint8_t bytes[] = {'a', 0xF0, 0x9F, 0x98, 0x80};
    char16_t units[2];
    std::size_t count = sizeof bytes;
    EXPECT_EQ(DecodeUtf8(bytes, count, units, 2), 1u);
    EXPECT_EQ(count, 4u);
}

TEST(Encodings, DecodeUtf8WritesTheQuestionMarkOfABadLeadAtTheCapacity) {
    // The bad four-byte lead needs one unit, not the two of a pair.
    const std::uint8_t bytes[] = {'a', 0xF0, 'b'};
    char16_t units[2];
    std::size_t count = sizeof bytes;
    EXPECT_EQ(DecodeUtf8(bytes, count, units, 2), 2u);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(std::u16string(units, 2), u"a?");
}

TEST(Encodings, UnicodeByteOrderMarksFail) {
    const std::string marks[] = {"\xFF\xFE", "\xFE\xFF", std::string("\xFF\xFE\0\0", 4),
                                 std::string("\0\0\xFE\xFF", 4)};
    for (const std::string& mark : marks) {
        SCOPED_TRACE(mark);
        EXPECT_THROW_MSG(LoadBytes(mark + "<a/>"), rt::Exception,
                         "Unicode Encoding is not supported by VidozaDUR");
    }
    // Four bytes or fewer are not checked; strings are never checked.
    EXPECT_EQ(Picture(LoadBytes("\xFF\xFE"
                                "ab")),
              "\"\xFF\xFE"
              "ab\"");
    EXPECT_EQ(Picture(LoadXml("\xFF\xFE<a/>")), "\"\xFF\xFE\",a()");
}

TEST(Encodings, TheUtf8MarkIsSkippedAndDecidesNothing) {
    // With a declaration the rest is decoded, without one it is read raw.
    EXPECT_EQ(Picture(LoadBytes("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                "<a>\xC3\xA9</a>")),
              "?xml{version=1.0,encoding=UTF-8},a(\"\xE9\")");
    EXPECT_EQ(Picture(LoadBytes("\xEF\xBB\xBF<a>\xC3\xA9</a>")), "a(\"\xC3\xA9\")");
}

TEST(Encodings, TheDeclarationChoosesTheEncoding) {
    const std::pair<std::string, std::string> cases[] = {
        // Without a declaration every byte is a character as it stands.
        {"<a>\xC3\xA9\x80</a>", "a(\"\xC3\xA9\x80\")"},
        // A declaration without an encoding means UTF-8; names ignore case.
        {"<?xml version=\"1.0\"?><a>\xC3\xA9</a>", "a(\"\xE9\")"},
        {"<?xml version=\"1.0\" encoding=\"\"?><a>\xC3\xA9</a>", "a(\"\xE9\")"},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><a>\xC3\xA9</a>", "a(\"\xE9\")"},
        // Four-byte characters and bad bytes: "?" once each.
        {"<?xml version=\"1.0\"?><a>\xF0\x9F\x98\x80|\xF4\x90\x80\x80|\x80|\xE2\x82\xAC</a>",
         "a(\"?|?|?|\x80\")"},
        // Windows-1251: the euro sign is at 0x88; Cyrillic letters are not in
        // the process code page.
        {"<?xml version=\"1.0\" encoding=\"windows-1251\"?><a>\x88\xA9\xC0</a>",
         "a(\"\x80\xA9?\")"},
        // ISO-8859-15: euro, S caron and OE where ISO-8859-1 has other signs.
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><a>\xA4\xA6\xBC\xE9</a>",
         "a(\"\x80\x8A\x8C\xE9\")"},
        // The character after "?>" is read ahead before the encoding switches.
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\xA4<a>\xA4</a>", "\"\xA4\",a(\"\x80\")"},
        // A lead byte without its continuation bytes takes nothing after it.
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>x\xC3<b id=\"1\"/>tail</a>",
         "a(\"x?\",b{id=1}(),\"tail\")"},
        {"<?xml version=\"1.0\"?><a b='\xE2\x82'/>", "a{b=??}()"},
        // A character cut off by the end of the input is dropped.
        {"<?xml version=\"1.0\"?>x\xE2\x82", "\"x\""},
    };
    for (const auto& [bytes, picture] : cases) {
        SCOPED_TRACE(bytes);
        std::string loaded = Picture(LoadBytes(bytes));
        if (loaded.starts_with("?xml{")) // the declaration itself is not the point here
            loaded.erase(0, loaded.find("},") + 2);
        EXPECT_EQ(loaded, picture);
    }
}

// The bytes a code page leaves undefined are no character: read, each is a
// "?"; and a character a code page lacks is written as a character
// reference in text ("?" in markup, which allows none), never as one of
// those bytes. The last byte or character of each row is defined, for
// contrast.
TEST(Encodings, UndefinedBytesOfSingleByteEncodings) {
    const struct {
        std::string encoding, read, loaded, text, saved;
    } cases[] = {
        {"ISO-8859-8", "\xC0\xBF\xDE\xFF\xAA", "????\xD7", "\xC0\xBF\xDE\xD7",
         "&#192;&#191;&#222;\xAA"},
        {"WINDOWS-1257", "\xA1\xA5\xA4", "??\xA4", "\xA1\xA5\xE4", "&#161;&#165;\xE4"},
        {"WINDOWS-1253", "\xAA\xD2\xFF\xA9", "???\xA9", "\xAA\xD2\xFF\xA9",
         "&#170;&#210;&#255;\xA9"},
        {"WINDOWS-1255", "\xCA\xD9\xFF\xA9", "???\xA9", "\xCA\xFF\xA9", "&#202;&#255;\xA9"},
        {"ISO-8859-3", "\xA5\xAE\xBE\xC3\xD0\xE3\xF0\xE9", "???????\xE9", "\xA5\xC3\xE9",
         "&#165;&#195;\xE9"},
        {"ISO-8859-6", "\xA1\xC0\xFF\xA4", "???\xA4", "\xA1\xA4", "&#161;\xA4"},
        {"ISO-8859-7", "\xAE\xD2\xFF\xA9", "???\xA9", "\xAE\xA9", "&#174;\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        const std::string declaration = "<?xml version=\"1.0\" encoding=\"" + c.encoding + "\"?>";
        EXPECT_EQ(LoadBytes(declaration + "<a>" + c.read + "</a>")->DocumentElement()->ReadText(),
                  c.loaded);
        Ref<IXmlDocument> doc = NewXmlDocument();
        doc->InitDocument("", c.encoding, "r")->AddTextNode(c.text);
        EXPECT_EQ(Saved(doc), declaration + "\r\n<r>" + c.saved + "</r>");
        // Read back, the references are the characters again.
        EXPECT_EQ(LoadBytes(Saved(doc))->DocumentElement()->ReadText(), c.text);
        doc->DocumentElement()->ClearChildren();
        doc->DocumentElement()->AddCommentNode(c.text);
        std::string markup = c.saved;
        markup.erase(0, markup.rfind(';') + 1);
        markup.insert(0, std::count(c.saved.begin(), c.saved.end(), ';'), '?');
        EXPECT_EQ(Saved(doc), declaration + "\r\n<r><!--" + markup + "--></r>");
    }
}

// A character whose bytes are split between two blocks of input decodes
// whole: the block after the declaration starts 22 bytes in (the
// declaration and the character read ahead), so filler puts the character's
// first `cut` bytes at the block's end.
TEST(Encodings, ACharacterCutByTheBlockBoundary) {
    const std::string declaration = "<?xml version=\"1.0\"?>";
    const std::size_t blockStart = declaration.size() + 1;
    const std::pair<std::string, std::string> characters[] = {
        {"\xC3\xA9", "\xE9"},
        {"\xF0\x9F\x98\x80", "?"},
    };
    for (const auto& [bytes, decoded] : characters) {
        for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << bytes.size() << " bytes cut after " << cut);
            const std::size_t filler = blockStart + 16384 - cut - (declaration.size() + 3);
            const std::string text = std::string(filler, 'x') + decoded + "y";
            Ref<IXmlDocument> doc =
                LoadBytes(declaration + "<a>" + std::string(filler, 'x') + bytes + "y</a>");
            EXPECT_EQ(doc->DocumentElement()->ReadText(), text);
        }
    }
}

// A lead byte that ends a block is carried, and only the next block shows
// that no continuation byte follows: the markup there is still markup.
TEST(Encodings, ALeadByteAtTheBlockEndBeforeMarkup) {
    const std::string declaration = "<?xml version=\"1.0\"?>";
    const std::size_t blockStart = declaration.size() + 1;
    for (const std::string lead : {"\xC3", "\xE2\x82", "\xF0\x9F\x98"}) {
        SCOPED_TRACE(lead.size());
        const std::size_t filler = blockStart + 16384 - lead.size() - (declaration.size() + 3);
        Ref<IXmlDocument> doc =
            LoadBytes(declaration + "<a>" + std::string(filler, 'x') + lead + "<b/>y</a>");
        EXPECT_EQ(Picture(doc), "?xml{version=1.0},a(\"" + std::string(filler, 'x') +
                                    std::string(lead.size(), '?') + "\",b(),\"y\")");
    }
}

// The block size of the parser: the two-step path below gets room for as
// many units.
constexpr std::size_t kDecodeBlock = 16384;

// The characters of `bytes` cut into blocks at `cuts` (sizes, the last one
// repeated), each block behind the bytes the one before left undecoded, as
// the source reads them. `direct` picks the decoder.
std::string DecodeInBlocks(const std::vector<std::uint8_t>& bytes,
                           const std::vector<std::size_t>& cuts, bool direct) {
    std::string out;
    std::vector<std::uint8_t> carry;
    std::size_t at = 0;
    for (std::size_t i = 0; at < bytes.size(); ++i) {
        const std::size_t size = std::min(cuts[std::min(i, cuts.size() - 1)], bytes.size() - at);
        std::vector<std::uint8_t> block = carry;
        block.insert(block.end(), bytes.begin() + at, bytes.begin() + at + size);
        at += size;
        std::size_t left = block.size();
        std::string chars(block.size(), '\0');
        if (direct) {
            chars.resize(DecodeUtf8ToAnsi(block.data(), left, chars.data()));
        } else {
            std::u16string units(kDecodeBlock, u'\0');
            units.resize(DecodeUtf8(block.data(), left, units.data(), kDecodeBlock));
            chars.resize(rt::WideToAnsiBuffer(units, chars.data()));
        }
        out += chars;
        carry.assign(block.end() - static_cast<std::ptrdiff_t>(std::min<std::size_t>(left, 4)),
                     block.end());
        out += '|'; // where a block ended
    }
    return out;
}

TEST(Encodings, OnePassDecodingMatchesTheTwoStepPath) {
    // Bytes drawn so that every kind of sequence turns up often: ASCII,
    // continuation bytes, the lead bytes of each length (surrogates and
    // values beyond Unicode among them), and bytes no sequence starts with.
    const std::array<std::uint8_t, 24> palette = {'a',  '<',  '\n', 0x00, 0x7F, 0x80, 0x8F, 0x9F,
                                                  0xA0, 0xBF, 0xC0, 0xC3, 0xDF, 0xE0, 0xE2, 0xED,
                                                  0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xF7, 0xF8, 0xFF};
    std::mt19937 random(20261217);
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::uint8_t> bytes(random() % 200);
        for (std::uint8_t& b : bytes)
            b = random() % 4 == 0 ? static_cast<std::uint8_t>(random())
                                  : palette[random() % palette.size()];
        // Long ASCII stretches take the eight-at-a-time path.
        if (round % 3 == 0)
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(random() % (bytes.size() + 1)),
                         random() % 20, 'x');
        std::vector<std::size_t> cuts(1 + random() % 4);
        for (std::size_t& cut : cuts)
            cut = 1 + random() % 24;
        ASSERT_EQ(DecodeInBlocks(bytes, cuts, true), DecodeInBlocks(bytes, cuts, false));
    }
}

TEST(Encodings, OnePassDecodingOfPairsAndSurrogateHalves) {
    const std::string cases[] = {
        "\xF0\x9F\x98\x80",             // a pair: one "?"
        "\xF0\x80\x80\x80",             // overlong four-byte form
        "\xED\xA0\x80\xED\xB0\x80",     // halves from three-byte forms: one pair
        "\xED\xB0\x80\xED\xA0\x80",     // low before high: two characters
        "\xED\xA0\x80\xF0\x9F\x98\x80", // a lone high half, then a pair
        "\xED\xA0\x80"
        "abcdefgh\xED\xB0\x80",
        "\xC3\xA9\xE2\x82\xAC\xC2\x80", // e acute, euro sign, U+0080
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        const std::vector<std::uint8_t> bytes(text.begin(), text.end());
        EXPECT_EQ(DecodeInBlocks(bytes, {kDecodeBlock}, true),
                  DecodeInBlocks(bytes, {kDecodeBlock}, false));
    }
}

} // namespace
