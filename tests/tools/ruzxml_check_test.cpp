// ruzxml check: silent for documents that load, one line per one that does
// not, and the exit code saying whether all loaded.
#include "tools/ruzxml_test_util.h"

namespace vela::test {
namespace {

using RuzxmlCheck = RuzxmlTest;

TEST_F(RuzxmlCheck, DocumentsThatLoadAreSilent) {
    Write("a.xml", "<?xml version=\"1.0\"?>\r\n<a x='1'><b>t</b><!--c--></a>");
    Write("empty.xml", "");
    ExpectRun(Run({"check", "a.xml", "empty.xml"}), 0, "", "");
}

TEST_F(RuzxmlCheck, EachFailingFileGetsOneLineWithKindMessageAndPosition) {
    Write("good.xml", "<a/>");
    Write("tag.xml", "<a></b>");
    Write("line2.xml", "<a>\r\n<1/></a>");
    Write("encoding.xml", "<?xml version=\"1.0\" encoding=\"klingon\"?><a/>");
    ExpectRun(Run({"check", "tag.xml", "good.xml", "missing.xml", "line2.xml", "encoding.xml"}), 1,
              "",
              "tag.xml: Exception: Text \"a\" expected at [1:6]\n"
              "missing.xml: EFOpenError: Cannot open file \"" +
                  Absolute("missing.xml") + "\". " + NoSuchFileText() +
                  "\n"
                  "line2.xml: Exception: Name must start with letter or \"_\" at [2:2]\n"
                  "encoding.xml: Exception: Encoding \"klingon\" is not supported by "
                  "VidozaDUR\n");
}

TEST_F(RuzxmlCheck, AFolderIsAFileThatDoesNotLoad) {
    std::filesystem::create_directory(dir_.Path() / "sub");
    const ProgramResult result = Run({"check", "sub"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("sub: E", 0), 0u) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
}

TEST_F(RuzxmlCheck, RunningOutOfMemoryIsAFailureLineNotACrash) {
    VELA_LINUX_ONLY("runs sh for ulimit");
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
#else
    // A 24 MiB text cannot be held twice within 32 MiB of address space.
    Write("huge.xml", "<a>" + std::string(24u << 20, 'x') + "</a>");
    const ProgramResult result =
        RunProgram({"/bin/sh", "-c", "ulimit -v 32768 && exec \"$0\" check huge.xml", RUZXML_PATH},
                   dir_.Path().string());
    ExpectRun(result, 1, "", "huge.xml: EOutOfMemory: Out of memory\n");
#endif
}

} // namespace
} // namespace vela::test
