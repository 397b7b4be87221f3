// ruzxml get: the text at each path, one line each, in the library's path
// syntax with a last step @name for an attribute; a line on standard error
// for each path that matches nothing; a path that is not valid stops the
// command before anything is read.
#include "tools/ruzxml_test_util.h"

#include "ruzAzuruz/ruzAzuruz.h"

namespace vela::test {
namespace {

using RuzxmlGet = RuzxmlTest;

const char kConfig[] = "<?xml version=\"1.0\"?>\n"
                       "<cubeConfig version=\"2\">\n"
                       "  <runParam mode=\"fast\" count=\"3\">\n"
                       "    <dataFile> data/out.xml </dataFile>\n"
                       "    <dataFile>second</dataFile>\n"
                       "  </runParam>\n"
                       "  <note>a &amp; b<![CDATA[c]]></note>\n"
                       "  <empty/>\n"
                       "</cubeConfig>\n";

TEST_F(RuzxmlGet, ElementsGiveTheirTextAndAttributesTheirValue) {
    Write("config.xml", kConfig);
    ExpectRun(Run({"get", "config.xml", "cubeConfig\\runParam\\dataFile"}), 0, "data/out.xml\n",
              "");
    ExpectRun(Run({"get", "config.xml", "cubeConfig\\runParam\\@mode"}), 0, "fast\n", "");
    // Text and CDATA joined as ReadText joins them; an empty element is an
    // empty line.
    ExpectRun(Run({"get", "config.xml", "cubeConfig\\note", "cubeConfig\\empty"}), 0, "a & b c\n\n",
              "");
}

TEST_F(RuzxmlGet, SeveralPathsInTheOrderGiven) {
    Write("config.xml", kConfig);
    ExpectRun(Run({"get", "config.xml", "cubeConfig\\@version", "cubeConfig\\runParam\\@count",
                   "cubeConfig\\runParam\\dataFile", "cubeConfig\\runParam\\@mode",
                   "cubeConfig\\@version"}),
              0, "2\n3\ndata/out.xml\nfast\n2\n", "");
    // The text as loaded: with --keep-whitespace, untrimmed.
    ExpectRun(Run({"--keep-whitespace", "get", "config.xml", "cubeConfig\\runParam\\dataFile"}), 0,
              " data/out.xml \n", "");
}

TEST_F(RuzxmlGet, APathThatMatchesNothingIsALineOnStandardErrorAndExitCode1) {
    Write("config.xml", kConfig);
    ExpectRun(Run({"get", "config.xml", "cubeConfig\\runParam\\@mode", "cubeConfig\\missing",
                   "cubeConfig\\runParam\\@missing", "runParam\\dataFile", "@version",
                   "cubeConfig\\runParam\\dataFile\\deeper", "cubeConfig\\@version"}),
              1, "fast\n2\n",
              "config.xml: cubeConfig\\missing: not found\n"
              "config.xml: cubeConfig\\runParam\\@missing: not found\n"
              "config.xml: runParam\\dataFile: not found\n"
              "config.xml: @version: not found\n"
              "config.xml: cubeConfig\\runParam\\dataFile\\deeper: not found\n");
}

TEST_F(RuzxmlGet, APathThatIsNotValidIsACommandLineError) {
    Write("config.xml", kConfig);
    const std::string message = "This feature is not supported by VidozaDUR";
    for (const std::string path :
         {"cubeConfig\\run param", "cubeConfig\\\\runParam", "cubeConfig\\", "", "1st",
          "cubeConfig\\@mode\\x", "@version\\cubeConfig", "missing\\not valid"}) {
        SCOPED_TRACE(path);
        ExpectRun(Run({"get", "config.xml", "cubeConfig\\@version", path}), 2, "",
                  "ruzxml: path '" + path + "' is not valid: " + message + "\n");
    }
    // Checked before the file is read: the file's own failure never shows.
    ExpectRun(Run({"get", "missing.xml", "a b"}), 2, "",
              "ruzxml: path 'a b' is not valid: " + message + "\n");
}

TEST_F(RuzxmlGet, FailuresToLoadAreReportedAsByEveryCommand) {
    Write("bad.xml", "<a><b></a>");
    ExpectRun(Run({"get", "bad.xml", "a\\b"}), 1, "",
              "bad.xml: Exception: Text \"b\" expected at [1:9]\n");
}

// The binary form keeps typed values; get gives the library's text of them,
// and reaches the document's own attributes with @name alone.
TEST_F(RuzxmlGet, TypedValuesOfTheBinaryForm) {
    ruz::Ref<ruz::IXmlDocument> document = ruz::NewXmlDocument();
    document->WriteStringAttr("origin", "test");
    ruz::Ref<ruz::IXmlElement> root = document->AddElement("values");
    root->WriteVariantAttr("count", rt::Variant::UInt8(200));
    root->AddElement("int")->WriteNodeValue(rt::Variant(42));
    root->AddElement("float")->WriteNodeValue(rt::Variant(1.5));
    root->AddElement("flag")->WriteNodeValue(rt::Variant(true));
    document->WriteBinaryToFile(dir_.File("typed.bin"), 0);
    ExpectRun(Run({"get", "typed.bin", "@origin", "values\\@count", "values\\int", "values\\float",
                   "values\\flag"}),
              0, "test\n200\n42\n1.50000000000000E+0000\n1\n", "");
}

TEST_F(RuzxmlGet, CommandLine) {
    Write("config.xml", kConfig);
    // "--" lets a path start with "-" (and fail to be valid, here).
    ExpectRun(Run({"get", "config.xml", "--", "-x"}), 2, "",
              "ruzxml: path '-x' is not valid: This feature is not supported by VidozaDUR\n");
    ExpectRun(Run({"get", "--keep-whitespace", "config.xml", "cubeConfig\\empty"}), 0, "\n", "");
}

} // namespace
} // namespace vela::test
