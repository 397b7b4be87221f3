// "-" as a file: every command reads standard input as it reads a file, text
// XML and the binary form alike, byte for byte; "-o -" writes standard
// output, the binary form unaltered.
#include "tools/ruzxml_test_util.h"

namespace vela::test {
namespace {

using RuzxmlStdin = RuzxmlTest;

// Line breaks of both kinds and a Ctrl+Z, which a text-mode channel on
// Windows would translate or take for the end.
const char kDoc[] = "<?xml version=\"1.0\"?>\r\n"
                    "<r k=\"v\">\n"
                    "  <e>t\r\nu\x1Aw</e>\r\n"
                    "  <!--c--><![CDATA[d]]><?p q?>\n"
                    "</r>\r\n";

// `args` with every "FILE" replaced by `file`.
std::vector<std::string> With(std::vector<std::string> args, const std::string& file) {
    for (std::string& arg : args)
        if (arg == "FILE")
            arg = file;
    return args;
}

TEST_F(RuzxmlStdin, EveryCommandReadsStandardInputAsItReadsTheFile) {
    Write("doc.xml", kDoc);
    ExpectRun(Run({"binary", "doc.xml", "-o", "doc.bin"}), 0, "", "");
    const std::vector<std::vector<std::string>> commands{
        {"check", "FILE"},
        {"format", "FILE"},
        {"--keep-whitespace", "format", "FILE"},
        {"binary", "FILE", "-o", "-"},
        {"binary", "--wide", "FILE", "-o", "-"},
        {"dump", "FILE"},
        {"--keep-whitespace", "dump", "FILE"},
        {"get", "FILE", "r\\e", "r\\@k", "r\\missing"},
    };
    for (const char* file : {"doc.xml", "doc.bin"}) {
        const std::string bytes = Read(file);
        for (const std::vector<std::string>& command : commands) {
            std::string trace = file;
            for (const std::string& arg : command)
                trace += ' ' + arg;
            SCOPED_TRACE(trace);
            const ProgramResult fromFile = Run(With(command, file));
            ASSERT_NE(fromFile.exitCode, 2) << fromFile.err;
            // Only the name of the input differs.
            std::string err = fromFile.err;
            for (std::size_t at = err.find(file); at != std::string::npos; at = err.find(file))
                err.replace(at, std::string(file).size(), "<stdin>");
            ExpectRun(Run(With(command, "-"), bytes), fromFile.exitCode, fromFile.out, err);
        }
    }
}

TEST_F(RuzxmlStdin, WhatIsReadKeepsEveryByte) {
    ExpectRun(Run({"--keep-whitespace", "format", "-"}, kDoc), 0, kDoc, "");
    ExpectRun(Run({"get", "-", "r\\e"}, kDoc), 0, "t\r\nu\x1Aw\n", "");
    // An empty input is an empty document, as an empty file is.
    ExpectRun(Run({"check", "-"}), 0, "", "");
}

TEST_F(RuzxmlStdin, OutputMinusIsStandardOutputForTextAndBinary) {
    Write("doc.xml", kDoc);
    ExpectRun(Run({"format", "doc.xml", "-o", "out.xml"}), 0, "", "");
    ExpectRun(Run({"format", "doc.xml", "-o", "-"}), 0, Read("out.xml"), "");
    ExpectRun(Run({"--keep-whitespace", "format", "-o", "-", "doc.xml"}), 0, kDoc, "");
    for (const char* wide : {"", "--wide"}) {
        SCOPED_TRACE(wide);
        // Whitespace kept, so that the image holds line breaks of both kinds.
        std::vector<std::string> toFile{"--keep-whitespace", "binary", "doc.xml", "-o", "doc.bin"};
        std::vector<std::string> toStdout{"--keep-whitespace", "binary", "doc.xml", "-o", "-"};
        if (*wide) {
            toFile.push_back(wide);
            toStdout.push_back(wide);
        }
        ExpectRun(Run(toFile), 0, "", "");
        const std::string image = Read("doc.bin");
        ASSERT_NE(image.find("\r\n"), std::string::npos);
        ExpectRun(Run(toStdout), 0, image, "");
        // And back through a pipe, as "ruzxml binary a -o - | ruzxml format -".
        ExpectRun(Run({"--keep-whitespace", "format", "-"}, image), 0, kDoc, "");
    }
    // Nothing was written under the name "-".
    EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "-"));
}

TEST_F(RuzxmlStdin, FailuresNameStandardInputStdin) {
    ExpectRun(Run({"format", "-", "-o", "out.xml"}, "<a><b></a>"), 1, "",
              "<stdin>: Exception: Text \"b\" expected at [1:9]\n");
    EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "out.xml"));
    Write("good.xml", "<a/>");
    ExpectRun(Run({"check", "good.xml", "-", "missing.xml"}, "<a></b>"), 1, "",
              "<stdin>: Exception: Text \"a\" expected at [1:6]\n"
              "missing.xml: EFOpenError: Cannot open file \"" +
                  Absolute("missing.xml") + "\". " + NoSuchFileText() + "\n");
}

TEST_F(RuzxmlStdin, AFileNamedMinusIsReachedByAFolder) {
    Write("-", "<from-file/>");
    ExpectRun(Run({"get", "./-", "from-file"}, "<from-input/>"), 0, "\n", "");
    ExpectRun(Run({"get", "-", "from-file"}, "<from-input/>"), 1, "",
              "<stdin>: from-file: not found\n");
}

} // namespace
} // namespace vela::test
