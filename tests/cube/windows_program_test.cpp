// The program on Windows, where it reads its command line as one text
// (GetCommandLineA) and splits it by its own rules, and where a process that
// has ended can still be opened while someone holds a handle to it.
#if defined(_WIN32)

#include "demo_cube_expect.h"
#include "runtime/child_process.h"
#include "support/run_program.h"
#include "support/test_support.h"

#include <filesystem>

namespace {

using namespace std::chrono_literals;
using namespace vela::test;

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The command line exactly as typed: the log shows it unchanged, and the
// parameters split from it name the configuration in a folder with a blank,
// by a name in the ANSI code page (e acute is 0xE9 in Windows-1252).
TEST(WindowsCommandLine, SplitByTheHostRulesAndLoggedRaw) {
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "my files");
    const std::string folder = dir.File("my files");
    const std::string config = folder + "\\caf\xE9.xml";
    WriteFileBytes(config, "<cubeConfig><runParam><dataMode>loadDemo</dataMode>"
                           "<dataFile>cube.xml</dataFile></runParam></cubeConfig>");
    const std::string program = Quoted(VELA_PROGRAM_PATH);
    const struct {
        const char* name;
        std::string commandLine;
    } cases[] = {
        {"whole argument quoted, blanks around the separator",
         program + " \"\" \"configFile = " + config + " \""},
        {"prefix, capitals, quotes around the value", program + " /CONFIGFILE=" + Quoted(config)},
        {"quotes inside the value, tabs between arguments",
         program + "\t-configFile=" + dir.File("") + "\"my files\"\\caf\xE9.xml\tparentProcID=0"},
        {"first occurrence wins, later ones are ignored",
         program + " configFile=" + Quoted(config) + " configFile=nothing.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.Path() / "cube.xml");
        auto child = rt::TChildProcess::StartCommandLine(VELA_PROGRAM_PATH, c.commandLine,
                                                         dir.Path().string());
        ASSERT_EQ(child.WaitForExit(60s), 0) << child.StdOut();
        EXPECT_EQ(MaskTimeStamps(child.StdOut()), LogLine("commandLine = '" + c.commandLine + "'") +
                                                      StructureLines() + ModeLine("loadDemo") +
                                                      FillDoneLine(9) + SaveLine("cube.xml"));
        EXPECT_EQ(child.StdErr(), "");
        EXPECT_EQ(ReadFileBytes(dir.File("cube.xml")), DemoPacket());
    }
}

// Blanks outside quotes end an argument: the value is cut at the blank, and
// the error line names the file that was looked for.
TEST(WindowsCommandLine, UnquotedBlanksSplitTheValue) {
    TempDir dir;
    const std::string commandLine =
        Quoted(VELA_PROGRAM_PATH) + " configFile=" + dir.File("my") + " files\\config.xml";
    auto child = rt::TChildProcess::StartCommandLine(VELA_PROGRAM_PATH, commandLine);
    EXPECT_EQ(child.WaitForExit(60s), 1);
    EXPECT_EQ(MaskTimeStamps(child.StdOut()),
              LogLine("commandLine = '" + commandLine + "'") +
                  "[HH:NN:SS] [ERRX] EFOpenError: Cannot open file \"" + dir.File("my") + "\". " +
                  NoSuchFileText() + "\r\n");
}

// A host that has ended but whose process object is still held (here by the
// test, which keeps the handle of its child) opens, and the first wait ends
// the program with exit code 1 and never an error line. A long comment keeps
// the load busy well past the watchdog's start, so that the run cannot end
// first.
TEST(WindowsWatchdog, AHostThatHasEndedEndsTheProgram) {
    auto host = rt::TChildProcess::Start(EndingProgram());
    ASSERT_EQ(host.WaitForExit(30s), 0);
    TempDir dir;
    const std::string config = dir.File("config.xml");
    WriteFileBytes(config, "<!--" + std::string(64u << 20, 'x') +
                               "--><cubeConfig><runParam><dataMode>loadDemo</dataMode>"
                               "<dataFile>cube.xml</dataFile></runParam></cubeConfig>");
    auto program = RunProgram(
        {VELA_PROGRAM_PATH, "parentProcID=" + std::to_string(host.Pid()), "configFile=" + config},
        dir.Path().string());
    EXPECT_EQ(program.exitCode, 1) << program.out;
    EXPECT_EQ(program.out.find("[ERRX]"), std::string::npos) << program.out;
    EXPECT_EQ(program.err, "");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "cube.xml"));
}

} // namespace

#endif
