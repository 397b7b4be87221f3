// ruzxml binary: the binary form written to a file, read back by every
// command; and the listing of values only the binary form can carry.
#include "tools/ruzxml_test_util.h"

#include "ruzAzuruz/ruzAzuruz.h"

#include <array>
#include <cstdint>

namespace vela::test {
namespace {

using RuzxmlBinary = RuzxmlTest;

std::string Hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : bytes) {
        if (!hex.empty())
            hex += ' ';
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return hex;
}

TEST_F(RuzxmlBinary, WritesTheBinaryFormByteForByte) {
    Write("doc.xml", "<root a='1'>x</root>");
    ExpectRun(Run({"binary", "doc.xml", "-o", "doc.bin"}), 0, "", "");
    EXPECT_EQ(Hex(Read("doc.bin")),
              "3C 20 62 69 6E 61 72 79 2D 78 6D 6C 20 3E 00 00 00 00 08 03 78 6D 6C 01 61 09 23 "
              "64 6F 63 75 6D 65 6E 74 08 65 6E 63 6F 64 69 6E 67 08 23 63 6F 6D 6D 65 6E 74 04 "
              "72 6F 6F 74 0E 23 63 64 61 74 61 2D 73 65 63 74 69 6F 6E 05 23 74 65 78 74 00 01 "
              "01 FF 04 DA E4 01 00 01 61 81 00 01 31 01 02 81 00 01 78");
}

TEST_F(RuzxmlBinary, WideStoresNamesAsUtf16) {
    Write("doc.xml", "<root a='1'>x</root>");
    ExpectRun(Run({"binary", "--wide", "doc.xml", "-o", "doc.bin"}), 0, "", "");
    // The options word 1, eight names, the first one xml in UTF-16.
    EXPECT_EQ(Hex(Read("doc.bin").substr(14, 12)), "01 00 00 00 08 03 78 00 6D 00 6C 00");
}

TEST_F(RuzxmlBinary, EveryCommandReadsTheBinaryFormAsTheText) {
    Write("doc.xml", "<?xml version=\"1.0\"?><r k=\"v\"><!--c--><e>t</e><![CDATA[d]]><?p q?></r>");
    for (const char* wide : {"", "--wide"}) {
        SCOPED_TRACE(wide);
        std::vector<std::string> args{"binary", "doc.xml", "-o", "doc.bin"};
        if (*wide)
            args.push_back(wide);
        ExpectRun(Run(args), 0, "", "");
        ExpectRun(Run({"check", "doc.bin"}), 0, "", "");
        const ProgramResult text = Run({"dump", "doc.xml"});
        ASSERT_EQ(text.exitCode, 0);
        ExpectRun(Run({"dump", "doc.bin"}), 0, text.out, "");
        ExpectRun(Run({"format", "doc.bin"}), 0, Run({"format", "doc.xml"}).out, "");
    }
}

TEST_F(RuzxmlBinary, DumpListsTypedValuesWithTheirKinds) {
    ruz::Ref<ruz::IXmlDocument> document = ruz::NewXmlDocument();
    document->WriteStringAttr("origin", "test");
    ruz::Ref<ruz::IXmlElement> root = document->AddElement("values");
    root->WriteVariantAttr("count", rt::Variant::UInt8(200));
    root->AddElement("int")->WriteNodeValue(rt::Variant(42));
    root->AddElement("float")->WriteNodeValue(rt::Variant(1.5));
    root->AddElement("when")->WriteNodeValue(rt::Variant::DateTime(45356.25));
    root->AddElement("flag")->WriteNodeValue(rt::Variant(true));
    root->AddElement("null")->WriteNodeValue(rt::Variant::Null());
    const std::array<std::uint8_t, 3> bytes{1, 2, 3};
    root->AddElement("bytes")->WriteNodeValue(rt::Variant::Bytes(bytes));
    root->AddElement("empty")->WriteNodeValue(rt::Variant(""));
    root->AddTextNode("x")->WriteNodeValue(rt::Variant::Int16(-5));
    root->AddElement(std::string("a\x01z", 3));
    document->WriteBinaryToFile(dir_.File("typed.bin"), 0);

    ExpectRun(Run({"dump", "typed.bin"}), 0,
              "@origin 256 \"test\"\n"
              "element values\n"
              "  @count 17 \"200\"\n"
              "  element int = 3 \"42\"\n"
              "  element float = 5 \"1.50000000000000E+0000\"\n"
              "  element when = 7 \"2024-03-05T06:00:00\"\n"
              "  element flag = 11 \"1\"\n"
              "  element null = 1 \"{{null}}\"\n"
              "  element bytes = 8209 \"AQID\"\n"
              "  element empty = 256 \"\"\n"
              "  text 2 \"-5\"\n"
              "  element a\\x01z\n",
              "");
}

TEST_F(RuzxmlBinary, FailuresNameTheFileConcerned) {
    Write("doc.xml", "<root a='1'>x</root>");
    ExpectRun(Run({"binary", "doc.xml", "-o", "no/doc.bin"}), 1, "",
              "no/doc.bin: EFCreateError: Cannot create file \"" + Absolute("no/doc.bin") + "\". " +
                  NoSuchFolderText() + "\n");
    ExpectRun(Run({"binary", "doc.xml", "-o", "doc.bin"}), 0, "", "");
    const std::string image = Read("doc.bin");
    Write("cut.bin", image.substr(0, image.size() - 3));
    ExpectRun(Run({"check", "cut.bin"}), 1, "", "cut.bin: Exception: Error reading data\n");
}

// File names come in as UTF-8 and are the UTF-8 names on disk; the tool's
// own messages show them as typed, the library's text in its message in the
// process code page, as every text of the library.
TEST_F(RuzxmlBinary, NonAsciiFileNamesAreTheNamesOnDisk) {
    VELA_LINUX_ONLY("file names in UTF-8");
    Write("caf\xC3\xA9.xml", "<root a='1'>x</root>");
    ExpectRun(Run({"binary", "caf\xC3\xA9.xml", "-o", "na\xC3\xAFve.bin"}), 0, "", "");
    EXPECT_TRUE(std::filesystem::exists(dir_.Path() / "na\xC3\xAFve.bin"));
    ExpectRun(Run({"check", "na\xC3\xAFve.bin"}), 0, "", "");
    ExpectRun(Run({"check", "th\xC3\xA9.xml"}), 1, "",
              "th\xC3\xA9.xml: EFOpenError: Cannot open file \"" + Absolute("th\xC3\xA9.xml") +
                  "\". No such file or directory\n");
    ExpectRun(Run({"get", "caf\xC3\xA9.xml", "root\\@a", "root\\@n\xC3\xA9"}), 1, "1\n",
              "caf\xC3\xA9.xml: root\\@n\xC3\xA9: not found\n");
    ExpectRun(Run({"format", "caf\xC3\xA9.xml", "-o", "d\xC3\xA9j\xC3\xA0/out.xml"}), 1, "",
              "d\xC3\xA9j\xC3\xA0/out.xml: EFCreateError: Cannot create file \"" +
                  Absolute("d\xC3\xA9j\xC3\xA0/out.xml") + "\". " + NoSuchFolderText() + "\n");
    // In Windows-1252 the library's messages hold the path in that code page.
    ExpectRun(Run({"--code-page", "windows-1252", "check", "th\xC3\xA9.xml"}), 1, "",
              "th\xC3\xA9.xml: EFOpenError: Cannot open file \"" + Absolute("th\xE9.xml") +
                  "\". No such file or directory\n");
}

// With UTF-8 as the code page (the default on Linux) any name is a name: a
// file named in Japanese is read, written and named in messages as it is.
TEST_F(RuzxmlBinary, FileNamesBeyondAnySingleByteCodePage) {
    VELA_LINUX_ONLY("file names in UTF-8");
    const std::string name = "\xE6\x97\xA5\xE6\x9C\xAC.xml"; // 日本.xml
    Write(name, "<r>\xE6\x97\xA5</r>");
    ExpectRun(Run({"check", name}), 0, "", "");
    ExpectRun(Run({"format", name, "-o", "\xF0\x9F\x98\x80.xml"}), 0, "", "");
    EXPECT_EQ(Read("\xF0\x9F\x98\x80.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r>\xE6\x97\xA5</r>");
    ExpectRun(Run({"check", "\xE6\x9C\xAC.xml"}), 1, "",
              "\xE6\x9C\xAC.xml: EFOpenError: Cannot open file \"" + Absolute("\xE6\x9C\xAC.xml") +
                  "\". No such file or directory\n");
}

// A name the process code page cannot carry (Cyrillic, in Windows-1252)
// still shows as typed where the tool names the file.
TEST_F(RuzxmlBinary, FileNamesOutsideTheCodePageShowAsTyped) {
    VELA_LINUX_ONLY("file names in UTF-8");
    const std::string name = "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.xml";
    const ProgramResult result = Run({"check", name});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind(name + ": EFOpenError: Cannot open file \"", 0), 0u) << result.err;
}

} // namespace
} // namespace vela::test
