// UTF-8 as the process code page: every character is kept, in names, texts,
// values, comments and instructions; references give UTF-8; what is not
// UTF-8 reads as "?"; saves read back as they were, in either code page.
#include "tests/xml/parser_test_helpers.h"
#include "tests/xml/writer_test_util.h"

#include "support/test_support.h"

#include <random>
#include <string>
#include <vector>

namespace {

using namespace ruz;
using ruz::test::ErrorOf;
using ruz::test::kUtf8Declaration;
using ruz::test::LoadXml;
using ruz::test::Picture;
using ruz::test::Saved;
using vela::test::ScopedCodePage;

// Latin, Cyrillic, CJK and a character beyond the 16-bit range in every place
// a character can stand, laid out as a save lays it out.
const std::string kMixed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                           "<!--Zürich Москва 東京 \xF0\x9F\x98\x80-->"
                           "<?инструкция 日本語 \xF0\x9F\x98\x80?>\r\n"
                           "<données 名前=\"Grüße\tМир\xF0\x9F\x98\x80\" ключ=\"&lt;東&gt;\">\r\n"
                           "\t<élément>Zürich</élément>\r\n"
                           "\t<имя>Москва &amp; 東京 \xF0\x9F\x98\x80</имя>\r\n"
                           "\t<データ><![CDATA[<生>\xF0\x9F\x98\x80]]></データ>\r\n"
                           "</données>";

TEST(Utf8CodePage, MixedScriptsLoadReadAndSaveAsTheyWere) {
    const ScopedCodePage utf8(65001);
    Ref<IXmlDocument> doc = LoadXml(kMixed);
    Ref<IXmlElement> root = doc->DocumentElement();
    EXPECT_EQ(root->NameText(), "données");
    EXPECT_EQ(root->ReadStringAttr("名前", ""), "Grüße\tМир\xF0\x9F\x98\x80");
    EXPECT_EQ(root->ReadStringAttr("ключ", ""), "<東>");
    EXPECT_EQ(root->FindByPath("élément")->ReadText(), "Zürich");
    EXPECT_EQ(root->FindByPath("имя")->ReadText(), "Москва & 東京 \xF0\x9F\x98\x80");
    EXPECT_EQ(root->FindByPath("データ")->ReadText(), "<生>\xF0\x9F\x98\x80");
    EXPECT_EQ(doc->ChildList()->ItemAt(1)->ReadText(), "Zürich Москва 東京 \xF0\x9F\x98\x80");
    EXPECT_EQ(doc->ChildList()->ItemAt(2)->NameText(), "инструкция");
    // TAB in a value comes back as its reference, the rest byte for byte.
    std::string expected = kMixed;
    expected.replace(expected.find("\tМир"), 1, "&#9;");
    EXPECT_EQ(Saved(doc), expected);
    EXPECT_EQ(Saved(LoadXml(Saved(doc))), expected);
    // Without the declaration: the same characters, and the save declares them.
    const std::string bare = kMixed.substr(kUtf8Declaration.size());
    const std::string declared = Picture(*LoadXml(kMixed));
    EXPECT_EQ(Picture(*LoadXml(bare)), declared.substr(declared.find("},") + 2));
    EXPECT_EQ(Saved(LoadXml(bare)), expected);
}

TEST(Utf8CodePage, TheBinaryFormKeepsEveryCharacter) {
    const ScopedCodePage utf8(65001);
    Ref<IXmlDocument> doc = LoadXml(kMixed);
    Ref<IXmlDocument> again = NewXmlDocument();
    again->ReadBinaryFromString(doc->BinaryImage());
    EXPECT_EQ(Saved(again), Saved(doc));
}

TEST(Utf8CodePage, ReferencesGiveUtf8AndWhatIsNotUtf8ReadsAsQuestionMarks) {
    const ScopedCodePage utf8(65001);
    const struct {
        std::string text, read;
    } cases[] = {
        {"<a>&#233;&#xE9;&#65;</a>", "\xC3\xA9\xC3\xA9"
                                     "A"},
        {"<a>&#x1F600;&#x10FFFF;</a>", "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
        {"<a>[&#xD800;&#x110000;&#99999999999;]</a>", "[???]"},
        // Bytes that are no UTF-8: one "?" each, with or without a declaration.
        {"<a>\xC3\x41|\x80|\xF4\x90\x80\x80|\xE2\x82</a>", "?A|?|????|??"},
        {"<?xml version=\"1.0\"?><a>\xC3\x41|\xED\xA0\x80|\xC0\xAF</a>", "?A|???|??"},
        // Other encodings arrive as UTF-8.
        {"<?xml version=\"1.0\" encoding=\"windows-1251\"?><a>\xC0\x88</a>", "А€"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>Z\xFCrich</a>", "Zürich"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LoadXml(c.text)->DocumentElement()->ReadText(), c.read);
    }
    // A character of a name is any character beyond ASCII.
    EXPECT_EQ(LoadXml("<日本 語=\"1\"/>")->DocumentElement()->ReadStringAttr("語", ""), "1");
}

// The character right after a declaration that switches the encoding: in a
// single-byte process code page it is the byte as it was read ahead; with
// UTF-8 characters such a byte beyond ASCII is read again in the declared
// encoding, so that no part of a sequence is left in the tree.
TEST(Utf8CodePage, TheCharacterAfterASwitchingDeclarationIsDecodedAsDeclared) {
    const ScopedCodePage utf8(65001);
    const struct {
        std::string text, read;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\xC0\xC1<a>\xC2</a>", "АБ"},
        {"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\xEF\xBB\xBF<a>x</a>", "п»ї"},
        {"<?xml version=\"1.0\" encoding=\"KOI8-R\"?>\xEF<a>x</a>", "О"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\xE9\n<a>x</a>", "é"},
    };
    for (const bool keep : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            Ref<IXmlDocument> doc = LoadXml(c.text, keep);
            const Ref<IXmlNode> text = doc->ChildList()->ItemAt(1);
            EXPECT_EQ(text->ReadText(),
                      c.read + (keep && c.text.ends_with("\n<a>x</a>") ? "\n" : ""));
            Ref<IXmlDocument> again = NewXmlDocument();
            again->SetKeepWhitespace(keep);
            again->ReadBinaryFromString(doc->BinaryImage());
            EXPECT_EQ(Saved(again), Saved(doc));
        }
    }
    // The position goes on from the character read again.
    EXPECT_EQ(
        ErrorOf([] { LoadXml("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\xC0<a b=1/>"); }),
        "Line constant expected at [1:52]");
}

// Positions count characters, not bytes.
TEST(Utf8CodePage, PositionsCountCharacters) {
    const ScopedCodePage utf8(65001);
    EXPECT_EQ(ErrorOf([] { LoadXml("<a>日本\xF0\x9F\x98\x80</b>"); }),
              "Text \"a\" expected at [1:9]");
    EXPECT_EQ(ErrorOf([] { LoadXml("<a>\r\nété\xC3</ab>"); }), "Character \">\" expected at [2:8]");
}

// A UTF-16 value goes to the output straight: nothing is lost on the way
// through a single-byte process code page; a single-byte output takes the
// characters it lacks as references.
TEST(Utf8CodePage, WideValuesAreWrittenFromUtf16) {
    const rt::Variant wide = rt::Variant::WideString(u"日本語 Grüße \U0001F600");
    for (const std::uint16_t codePage : {std::uint16_t{1252}, std::uint16_t{65001}}) {
        SCOPED_TRACE(codePage);
        const ScopedCodePage process(codePage);
        Ref<IXmlDocument> doc = NewXmlDocument();
        Ref<IXmlElement> root = doc->InitDocument("", "", "r");
        root->WriteVariantAttr("a", wide);
        root->AddTextNode("")->WriteNodeValue(wide);
        EXPECT_EQ(Saved(doc), kUtf8Declaration +
                                  "\r\n<r a=\"日本語 Grüße \xF0\x9F\x98\x80\">日本語 Grüße "
                                  "\xF0\x9F\x98\x80</r>");
        doc->ChildList()->ItemAt(0)->WriteStringAttr("encoding", "windows-1251");
        EXPECT_EQ(Saved(doc), "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
                              "<r a=\"&#26085;&#26412;&#35486; Gr&#252;&#223;e &#128512;\">"
                              "&#26085;&#26412;&#35486; Gr&#252;&#223;e &#128512;</r>");
    }
}

// ---- Saves that read back the same ---------------------------------------

// Random documents of names, texts, values, comments, instructions and CDATA
// sections in the characters of the code page; `declaration` is empty, or
// names the encoding (a single-byte one keeps names and markup to ASCII,
// where a character it lacks could only be "?").
class TRandomDocument {
public:
    TRandomDocument(unsigned seed, bool utf8) : random_(seed), utf8_(utf8) {}

    std::string Make(const std::string& declaration, bool asciiMarkup) {
        asciiMarkup_ = asciiMarkup;
        std::string out = declaration;
        out += Pick({"", "<!--" + Chars(false) + "-->", "<?pi " + Chars(false) + "?>"});
        Element(out, 0);
        return out;
    }

private:
    std::string Pick(const std::vector<std::string>& choices) {
        return choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(random_)];
    }
    std::size_t Upto(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n)(random_);
    }
    std::string Name() {
        if (asciiMarkup_)
            return Pick({"a", "b_1", "c-d", "e.f", "g:h"});
        return utf8_ ? Pick({"a", "données", "имя", "名前", "x\xF0\x9F\x98\x80"})
                     : Pick({"a", "donn\xE9\x65s", "\xC6sir", "\xDF\x65"});
    }
    // Characters of text; `escaped`: markup characters as references.
    std::string Chars(bool escaped) {
        std::string out;
        for (std::size_t i = Upto(6); i > 0; --i) {
            std::vector<std::string> pieces = {"x", " ", "\t", "\r\n", "'", "-"};
            if (!asciiMarkup_ || escaped)
                for (const char* piece :
                     utf8_ ? std::vector<const char*>{"é", "Ж", "東", "\xF0\x9F\x98\x80"}
                           : std::vector<const char*>{"\xE9", "\x80", "\xFF", "\x81"})
                    pieces.emplace_back(piece);
            if (escaped)
                for (const char* piece : {"&amp;", "&lt;", "&gt;", "&quot;", "&#9;", "&#10;",
                                          "&#13;", "&#x41;", "&#233;", "&#x416;", "\""})
                    pieces.emplace_back(piece);
            out += Pick(pieces);
        }
        return out;
    }
    void Element(std::string& out, int depth) {
        const std::string name = Name();
        out += "<" + name;
        std::vector<std::string> names;
        for (std::size_t i = Upto(2); i > 0; --i) {
            const std::string attribute = Name();
            if (std::find(names.begin(), names.end(), attribute) != names.end())
                continue;
            names.push_back(attribute);
            std::string value = Chars(true);
            std::erase(value, '"');
            out += " " + attribute + "=\"" + value + "\"";
        }
        out += ">";
        for (std::size_t i = depth < 3 ? Upto(3) : 0; i > 0; --i) {
            switch (Upto(4)) {
            case 0:
                Element(out, depth + 1);
                break;
            case 1:
                out += "<![CDATA[" + Chars(false) + "]]>";
                break;
            case 2:
                out += "<!--" + Chars(false) + "-->";
                break;
            default: {
                std::string text = Chars(true);
                out += text;
            }
            }
        }
        out += "</" + name + ">";
    }

    std::mt19937 random_;
    bool utf8_;
    bool asciiMarkup_ = false;
};

TEST(SaveReadsBack, RandomDocumentsInEitherCodePageWithAndWithoutADeclaration) {
    for (const std::uint16_t codePage : {std::uint16_t{1252}, std::uint16_t{65001}}) {
        const ScopedCodePage process(codePage);
        const bool utf8 = codePage == 65001;
        const struct {
            std::string declaration;
            bool asciiMarkup;
        } kinds[] = {
            {"", false},
            {"<?xml version=\"1.0\"?>", false},
            {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", false},
            {"<?xml version=\"1.0\" encoding=\"windows-1251\"?>", true},
            {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", true},
        };
        for (const auto& kind : kinds) {
            TRandomDocument make(7, utf8);
            for (int round = 0; round < 200; ++round) {
                std::string text = make.Make(kind.declaration, kind.asciiMarkup);
                // A declaration of UTF-8 (named or not) wants UTF-8 bytes.
                if (!utf8 && !kind.asciiMarkup && !kind.declaration.empty())
                    text = kind.declaration + rt::AnsiToUtf8(text.substr(kind.declaration.size()));
                SCOPED_TRACE(testing::Message() << codePage << " " << text);
                for (const bool keep : {false, true}) {
                    Ref<IXmlDocument> first = LoadXml(text, keep);
                    const std::string saved = Saved(first);
                    Ref<IXmlDocument> second = LoadXml(saved, keep);
                    // The declaration a save adds is read as a node of its own.
                    std::string picture = Picture(*second);
                    const std::string added = "?xml{version=1.0,encoding=UTF-8},";
                    if (kind.declaration.empty() && picture.starts_with(added))
                        picture.erase(0, added.size());
                    ASSERT_EQ(picture, Picture(*first));
                    ASSERT_EQ(Saved(second), saved);
                }
            }
        }
    }
}

} // namespace
