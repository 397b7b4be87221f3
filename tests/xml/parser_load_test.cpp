// The load operations: strings, streams, files, resources and the file
// shortcut, and where each hands over to the binary form.
#include "tests/xml/parser_test_helpers.h"

#include "ruzAzuruz/stream.h"
#include "support/test_support.h"

#include <filesystem>

namespace {

using namespace ruz;
using ruz::test::ErrorOf;
using ruz::test::LoadXml;
using ruz::test::Picture;
using vela::test::TempDir;
using vela::test::WriteFileBytes;

// The lenient defaults show in the picture: the blanks around loadDemo are trimmed, and the line
// ends and indents between elements make no text nodes. The two UTF-8 bytes of the accented letter
// arrive as the single byte E9 of the code page.
TEST(ParserLoad, FileShortcutReadsAConfiguration) {
    TempDir dir;
    const std::string path = dir.File("config.xml");
    WriteFileBytes(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<cubeConfig>\r\n"
                         "  <runParam>\r\n    <dataMode> loadDemo </dataMode>\r\n"
                         "    <dataFile>caf\xC3\xA9.xml</dataFile>\r\n  </runParam>\r\n"
                         "</cubeConfig>\r\n");
    Ref<IXmlDocument> doc = OpenXmlDocumentFile(path);
    EXPECT_EQ(Picture(doc), "?xml{version=1.0,encoding=UTF-8},cubeConfig(runParam("
                            "dataMode(\"loadDemo\"),dataFile(\"caf\xE9.xml\")))");
    EXPECT_EQ(doc->DocumentElement()->NameText(), "cubeConfig");
    EXPECT_FALSE(doc->GetKeepWhitespace());
}

// A load without a root element is an error only when strict. Here it leaves no children, and the
// document element is null, which callers have to expect.
TEST(ParserLoad, AnEmptyFileIsAnEmptyDocument) {
    TempDir dir;
    const std::string path = dir.File("empty.xml");
    WriteFileBytes(path, "");
    Ref<IXmlDocument> doc = OpenXmlDocumentFile(path);
    EXPECT_EQ(doc->ChildList()->ItemCount(), 0);
    EXPECT_EQ(doc->DocumentElement(), nullptr);
}

TEST(ParserLoad, AFileThatCannotBeOpenedNamesItsAbsolutePath) {
    const std::string relative = "no-such-folder/config.xml";
    // The message is built from the current directory at run time, because the parser reports the
    // full path even when it was given a relative one.
    const std::string absolute =
        vela::test::NativeSeparators((std::filesystem::current_path() / relative).string());
    const std::string message =
        "Cannot open file \"" + absolute + "\". " + vela::test::NoSuchFolderText();
    EXPECT_THROW_MSG(OpenXmlDocumentFile(relative), rt::EFOpenError, message);
    Ref<IXmlDocument> doc = LoadXml("<keep/>");
    EXPECT_THROW_MSG(doc->ReadFromFile(relative), rt::EFOpenError, message);
}

TEST(ParserLoad, AFailingFileLoadReportsTheParsersMessage) {
    TempDir dir;
    const std::string path = dir.File("bad.xml");
    WriteFileBytes(path, "<a>\r\n  <b>\r\n</a>");
    EXPECT_THROW_MSG(OpenXmlDocumentFile(path), rt::Exception, R"(Text "b" expected at [3:3])");
}

TEST(ParserLoad, AStreamIsReadFromWhereItStands) {
    // The size tests see the whole stream; the peeked bytes go back.
    rt::TMemoryStream stream("JUNK-JUNK-JUNK-JUNK<a/>");
    // The 19 skipped bytes make the whole stream 23 bytes long, more than the 14 of the binary
    // signature, while only 4 remain to be read. The load must cope with getting fewer bytes than
    // the total size suggests.
    stream.Seek(19, rt::SeekOrigin::Begin);
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->ReadFromStream(stream);
    EXPECT_EQ(Picture(doc), "a()");

    rt::TMemoryStream shortRest("JUNK<b/>x");
    // This stream has 9 bytes in all, fewer than the signature, so it covers the opposite size.
    // The five left give the element b and a text at document level, which a lenient load accepts.
    shortRest.Seek(4, rt::SeekOrigin::Begin);
    doc->ReadFromStream(shortRest);
    EXPECT_EQ(Picture(doc), R"(b(),"x")");
}

TEST(ParserLoad, TheBinarySignatureHandsOverOnlyWithMoreBehindIt) {
    // Exactly the 14 signature characters are text, and fail as text.
    const std::string signature = "< binary-xml >";
    const std::string asText = R"(Name must start with letter or "_" at [1:2])";
    EXPECT_EQ(ErrorOf([&] { LoadXml(signature); }), asText);
    rt::TMemoryStream bare(signature);
    EXPECT_EQ(ErrorOf([&] { NewXmlDocument()->ReadFromStream(bare); }), asText);

    // With more behind it the text parser never sees it.
    const std::string binary = signature + std::string("\x01\x02", 2);
    EXPECT_NE(ErrorOf([&] { LoadXml(binary); }), asText);
    rt::TMemoryStream stream(binary);
    EXPECT_NE(ErrorOf([&] { NewXmlDocument()->ReadFromStream(stream); }), asText);
}

TEST(ParserLoad, ResourcesOfTheProgram) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->ReadFromResource("XML", "TESTDOC");
    EXPECT_EQ(doc->DocumentElement()->NameText(), "config");
    // The path starts at the document element, whose name is not part of it, and a backslash
    // separates the steps.
    EXPECT_EQ(doc->DocumentElement()->FindByPath("runParam\\word")->ReadText(), "caf\xE9");

    // Type and name are found whatever their case, so both documents must give the same picture.
    Ref<IXmlDocument> lower = NewXmlDocument();
    lower->ReadFromResource("xml", "testdoc");
    EXPECT_EQ(Picture(lower), Picture(doc));

    // Missing or empty: nothing happens, the content stays.
    const std::string before = Picture(doc);
    // The three calls cover an unknown name, an unknown type and a resource without content. None
    // of them throws or clears what was loaded before.
    doc->ReadFromResource("XML", "NOSUCH");
    doc->ReadFromResource("HTML", "TESTDOC");
    doc->ReadFromResource("XML", "EMPTY");
    EXPECT_EQ(Picture(doc), before);
}

} // namespace
