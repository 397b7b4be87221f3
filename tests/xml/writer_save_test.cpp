// Saving documents as text XML: the worked example, the output encodings,
// and the failures of streams and files.
#include "tests/xml/writer_test_util.h"

#include "runtime/codepage.h"
#include "runtime/file_stream.h"
#include "support/failing_close.h"
#include "support/test_support.h"
#include "xml/text/saver.h"

#include <cerrno>
#include <filesystem>
#include <string>

namespace {

using namespace ruz;
using ruz::test::kUtf8Declaration;
using ruz::test::Saved;
using ruz::test::TRecordingStream;
using vela::test::ReadFileBytes;
using vela::test::TempDir;
using vela::test::WriteFileBytes;

Ref<IXmlDocument> WorkedExample() {
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->InitDocument("", "", "config")->AddElement("a")->AddTextNode("x");
    return doc;
}

TEST(WriteToStream, TheWorkedExampleByteForByte) {
    Ref<IXmlDocument> doc = WorkedExample();
    const std::string laidOut =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config>\r\n\t<a>x</a>\r\n</config>";
    EXPECT_EQ(Saved(doc), laidOut);
    EXPECT_EQ(doc->MarkupText(), laidOut);

    doc->SetKeepWhitespace(true);
    const std::string kept = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><config><a>x</a></config>";
    EXPECT_EQ(Saved(doc), kept);
    EXPECT_EQ(doc->MarkupText(), kept);

    TempDir dir;
    doc->WriteToFile(dir.File("example.xml"));
    EXPECT_EQ(ReadFileBytes(dir.File("example.xml")), kept);
}

TEST(WriteToStream, WritesWhereTheStreamStandsAndLeavesTheDocumentAlone) {
    Ref<IXmlDocument> doc = WorkedExample();
    doc->SetKeepWhitespace(true);
    rt::TMemoryStream stream("head:");
    stream.Seek(0, rt::SeekOrigin::End);
    doc->WriteToStream(stream);
    doc->WriteToStream(stream);
    const std::string once = Saved(doc);
    EXPECT_EQ(stream.DataString(), "head:" + once + once);

    // Inside the stream, the bytes after what the document takes stay.
    rt::TMemoryStream middle(std::string(200, '.'));
    middle.Seek(3, rt::SeekOrigin::Begin);
    doc->WriteToStream(middle);
    EXPECT_EQ(middle.DataString(), "..." + once + std::string(197 - once.size(), '.'));
    EXPECT_EQ(middle.Position(), static_cast<std::int64_t>(3 + once.size()));
}

// Most nodes are converted straight into the saver's buffer; one whose
// markup might not fit it goes out in parts. Both ways give the same bytes,
// escaped and converted alike, in UTF-8 and in a single-byte encoding.
TEST(WriteToStream, NodesLongerThanTheBufferComeOutLikeShortOnes) {
    const std::string mix = "a<\x80&\xE9\"b>";
    const std::string escapedMix = "a&lt;\x80&amp;\xE9&quot;b&gt;";
    for (const std::size_t repeat : {std::size_t{1}, 2 * TXmlSaver::kDocumentBufferSize}) {
        std::string value, escaped;
        for (std::size_t i = 0; i < repeat; ++i) {
            value += mix;
            escaped += escapedMix;
        }
        const std::string longName(repeat, 'n');
        for (const std::string encoding : {"UTF-8", "windows-1252"}) {
            SCOPED_TRACE(std::to_string(repeat) + " " + encoding);
            Ref<IXmlDocument> doc = NewXmlDocument();
            Ref<IXmlElement> root = doc->InitDocument("", encoding, "r");
            root->WriteStringAttr("v", value);
            root->WriteIntAttr("n", -42);
            root->AddTextNode(value);
            root->AddElement(longName)->WriteStringAttr("\xE9", value);
            const std::string markup = "<r v=\"" + escaped + "\" n=\"-42\">" + escaped + "\r\n\t<" +
                                       longName + " \xE9=\"" + escaped + "\"/>\r\n</r>";
            const std::string declaration =
                "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\r\n";
            EXPECT_EQ(Saved(doc),
                      declaration + (encoding == "UTF-8" ? rt::AnsiToUtf8(markup) : markup));
        }
    }
}

// The text inside is process-code-page text: the euro sign, the copyright
// sign and e-acute; what each character becomes shows the output encoding
// (a character reference where it lacks the character).
TEST(WriteToStream, TheDeclaredEncodingConvertsTheWholeOutput) {
    const struct {
        std::string encoding, bytes;
    } cases[] = {
        {"UTF-8", "\xE2\x82\xAC\xC2\xA9\xC3\xA9"}, {"utf-8", "\xE2\x82\xAC\xC2\xA9\xC3\xA9"},
        {"WINDOWS-1251", "\x88\xA9&#233;"},        {"windows-1251", "\x88\xA9&#233;"},
        {"WINDOWS-1252", "\x80\xA9\xE9"},          {"ISO-8859-1", "&#8364;\xA9\xE9"},
        {"ISO-8859-15", "\xA4\xA9\xE9"},           {"KOI8-R", "&#8364;\xBF&#233;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        Ref<IXmlDocument> doc = NewXmlDocument();
        Ref<IXmlElement> root = doc->InitDocument("", c.encoding, "r");
        root->WriteStringAttr("t", "\x80\xA9\xE9");
        root->AddTextNode("\x80\xA9\xE9");
        EXPECT_EQ(Saved(doc), "<?xml version=\"1.0\" encoding=\"" + c.encoding + "\"?>\r\n<r t=\"" +
                                  c.bytes + "\">" + c.bytes + "</r>");
    }
}

TEST(WriteToStream, WithoutADeclaredEncodingTheOutputIsUtf8) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->SetKeepWhitespace(true);
    doc->AddElement("r")->AddTextNode("\x80");
    EXPECT_EQ(Saved(doc), kUtf8Declaration + "<r>\xE2\x82\xAC</r>");

    // A declaration with an empty encoding counts as none.
    Ref<IXmlElement> root = doc->InitDocument("", "", "r");
    doc->ChildList()->ItemAt(0)->WriteStringAttr("encoding", "");
    root->AddTextNode("\xE9");
    EXPECT_EQ(Saved(doc), "<?xml version=\"1.0\" encoding=\"\"?><r>\xC3\xA9</r>");
}

TEST(WriteToStream, AnUnknownEncodingFailsBeforeAnyByteIsWritten) {
    for (const char* encoding : {"latin1", " UTF-8", "UTF8", "WINDOWS-1251 "}) {
        SCOPED_TRACE(encoding);
        Ref<IXmlDocument> doc = NewXmlDocument();
        doc->InitDocument("", encoding, "r")->AddTextNode("x");
        TRecordingStream stream;
        EXPECT_THROW_MSG(doc->WriteToStream(stream), rt::Exception,
                         std::string("Encoding \"") + encoding +
                             "\" is not supported by VidozaDUR");
        EXPECT_TRUE(stream.Writes().empty());
    }
}

TEST(WriteToFile, AnUnknownEncodingLeavesAnEmptyFile) {
    TempDir dir;
    const std::string path = dir.File("out.xml");
    WriteFileBytes(path, "what was there before");
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->InitDocument("", "latin1", "r");
    EXPECT_THROW_MSG(doc->WriteToFile(path), rt::Exception,
                     "Encoding \"latin1\" is not supported by VidozaDUR");
    EXPECT_EQ(ReadFileBytes(path), "");
}

TEST(WriteToFile, ReplacesAnExistingFile) {
    TempDir dir;
    const std::string path = dir.File("out.xml");
    WriteFileBytes(path, std::string(10000, 'z'));
    Ref<IXmlDocument> doc = WorkedExample();
    doc->WriteToFile(path);
    EXPECT_EQ(ReadFileBytes(path), Saved(doc));
}

TEST(WriteToFile, AFileThatCannotBeCreated) {
    TempDir dir;
    const std::string path = vela::test::NativeSeparators(dir.File("missing/out.xml"));
    EXPECT_THROW_MSG(WorkedExample()->WriteToFile(path), rt::EFCreateError,
                     "Cannot create file \"" + path + "\". " + vela::test::NoSuchFolderText());
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "missing"));
}

#if !defined(_WIN32) // the failing close is a seam in front of Linux close(2)
// A write the file system reports only at the close (a quota, a network
// file system) fails the save like a write that fails at once.
TEST(WriteToFile, AFailedCloseIsAWriteErrorInBothForms) {
    struct Case {
        const char* name;
        void (*save)(IXmlDocument& doc, const std::string& path);
    };
    const Case cases[] = {
        {"out.xml", [](IXmlDocument& doc, const std::string& path) { doc.WriteToFile(path); }},
        {"out.bin",
         [](IXmlDocument& doc, const std::string& path) { doc.WriteBinaryToFile(path, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File(c.name);
        vela::test::TFailingClose failing(c.name, EDQUOT);
        EXPECT_THROW_MSG(c.save(*WorkedExample(), path), rt::EFWriteError,
                         "Cannot write file \"" + path + "\". " + rt::OsErrorMessage(EDQUOT));
        EXPECT_EQ(failing.Failures(), 1);
    }
}
#endif

// A destination that stops taking bytes (a full disk) fails the save, at
// whichever flush meets it; what it took is the start of the document, each
// byte once.
TEST(WriteToStream, ADestinationThatTakesFewerBytesIsAWriteError) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    Ref<IXmlElement> root = doc->InitDocument("", "", "r");
    for (int i = 0; i < 2000; ++i)
        root->AddElement("item")->WriteIntAttr("n", i);
    const std::string full = Saved(doc);
    ASSERT_GT(full.size(), 3 * TXmlSaver::kDocumentBufferSize);
    for (std::size_t capacity :
         {std::size_t{0}, std::size_t{10}, std::size_t{5000}, full.size() - 1}) {
        SCOPED_TRACE(capacity);
        TRecordingStream stream(capacity);
        EXPECT_THROW_MSG(doc->WriteToStream(stream), rt::EWriteError, "Stream write error");
        EXPECT_EQ(stream.Data(), full.substr(0, capacity));
    }
}

} // namespace
