// ruzxml format --encoding: text XML in any encoding of the library's table,
// the XML declaration naming it; the library reads the result back as the
// document it was.
#include "tools/ruzxml_test_util.h"

#include "ruzAzuruz/ruzAzuruz.h"

#include <sstream>

namespace vela::test {
namespace {

using RuzxmlEncoding = RuzxmlTest;

// U+00E9 in an attribute and in text: a character every one of the
// encodings below has, at 0xE9 in each single-byte one.
const char kUtf8Doc[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<a t=\"\xC3\xA9t\xC3\xA9\">caf\xC3\xA9</a>\n";

// The document as the library holds it, to compare what a load gives.
std::string Loaded(const std::string& bytes) {
    ruz::Ref<ruz::IXmlDocument> document = ruz::NewXmlDocument();
    document->ReadFromString(bytes);
    return document->DocumentElement()->MarkupText();
}

TEST_F(RuzxmlEncoding, WritesInTheEncodingAndTheDeclarationNamesIt) {
    Write("doc.xml", kUtf8Doc);
    const struct {
        const char* name;
        const char* declared;
        const char* e;
    } cases[] = {
        {"ISO-8859-1", "ISO-8859-1", "\xE9"},
        {"windows-1250", "WINDOWS-1250", "\xE9"},
        {"Iso-8859-15", "ISO-8859-15", "\xE9"},
        {"utf-8", "UTF-8", "\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string e = c.e;
        const std::string expected = std::string("<?xml version=\"1.0\" encoding=\"") + c.declared +
                                     "\"?>\r\n<a t=\"" + e + "t" + e + "\">caf" + e + "</a>";
        ExpectRun(Run({"format", "--encoding", c.name, "doc.xml"}), 0, expected, "");
        // Read back by the library, it is the document it was.
        EXPECT_EQ(Loaded(expected), Loaded(kUtf8Doc));
        // And by ruzxml, through a file and back to UTF-8.
        ExpectRun(Run({"format", "doc.xml", "--encoding", c.name, "-o", "out.xml"}), 0, "", "");
        EXPECT_EQ(Read("out.xml"), expected);
        ExpectRun(Run({"--keep-whitespace", "format", "out.xml", "--encoding", "UTF-8"}), 0,
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                  "<a t=\"\xC3\xA9t\xC3\xA9\">caf\xC3\xA9</a>",
                  "");
    }
}

TEST_F(RuzxmlEncoding, EveryEncodingTheHelpListsIsWritten) {
    const std::string& usage = Usage();
    const std::size_t start = usage.find("\nEncodings:\n");
    ASSERT_NE(start, std::string::npos) << usage;
    std::istringstream list(usage.substr(start + 12, usage.find("\n\n", start + 12) - start - 12));
    Write("doc.xml", "<a b=\"c\">d</a>");
    std::string name;
    int count = 0;
    while (list >> name) {
        if (name.back() == ',')
            name.pop_back();
        SCOPED_TRACE(name);
        const std::string expected =
            "<?xml version=\"1.0\" encoding=\"" + name + "\"?>\r\n<a b=\"c\">d</a>";
        ExpectRun(Run({"format", "doc.xml", "--encoding", name}), 0, expected, "");
        EXPECT_EQ(Loaded(expected), Loaded("<a b=\"c\">d</a>"));
        ++count;
    }
    EXPECT_EQ(count, 23);
}

TEST_F(RuzxmlEncoding, TheDeclarationIsAddedWhenMissingAndKeepsItsOtherAttributes) {
    Write("bare.xml", "<a>x</a>");
    ExpectRun(Run({"format", "bare.xml", "--encoding", "KOI8-R"}), 0,
              "<?xml version=\"1.0\" encoding=\"KOI8-R\"?>\r\n<a>x</a>", "");
    ExpectRun(Run({"--keep-whitespace", "format", "bare.xml", "--encoding", "KOI8-R"}), 0,
              "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><a>x</a>", "");
    // XML wants the encoding before standalone, and the version first.
    Write("standalone.xml", "<?xml version=\"1.1\" standalone=\"yes\"?><a>x</a>");
    ExpectRun(Run({"format", "standalone.xml", "--encoding", "ISO-8859-2"}), 0,
              "<?xml version=\"1.1\" encoding=\"ISO-8859-2\" standalone=\"yes\"?>\r\n<a>x</a>", "");
    // A binary document's declaration too.
    Write("doc.xml", kUtf8Doc);
    ExpectRun(Run({"binary", "doc.xml", "-o", "doc.bin"}), 0, "", "");
    ExpectRun(Run({"format", "doc.bin", "--encoding", "WINDOWS-1252"}), 0,
              "<?xml version=\"1.0\" encoding=\"WINDOWS-1252\"?>\r\n<a t=\"\xE9t\xE9\">caf\xE9</a>",
              "");
}

TEST_F(RuzxmlEncoding, AnUnknownNameIsACommandLineError) {
    Write("doc.xml", kUtf8Doc);
    for (const char* name : {"klingon", "UTF8", "UTF-16", " UTF-8", ""}) {
        SCOPED_TRACE(name);
        ExpectRun(Run({"format", "doc.xml", "--encoding", name, "-o", "out.xml"}), 2, "",
                  std::string("ruzxml: unknown encoding '") + name +
                      "' (the encodings are listed below)\n" + Usage());
    }
    EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "out.xml"));
}

} // namespace
} // namespace vela::test
