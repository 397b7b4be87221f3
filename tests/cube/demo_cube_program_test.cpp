// The program as a host runs it: configuration files in, log lines, exit code
// and data file out, compared byte for byte.
#include "demo_cube_expect.h"
#include "runtime/child_process.h"
#include "runtime/file_stream.h"
#include "runtime/format.h"
#include "runtime/os_file.h"
#include "support/run_program.h"
#include "support/test_support.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>

namespace {

using namespace std::chrono_literals;
using namespace vela::test;
namespace fs = std::filesystem;

// The example configurations are read from the source tree, while the program runs in a temporary
// folder. The data files they name by relative path therefore land in that folder, not beside the
// examples.
const std::string kExamples = std::string(VELA_SOURCE_DIR) + "/examples/";

// The content is inserted without escaping, so callers can pass whole elements, comments or CDATA
// sections. A value with markup characters of its own would have to be escaped by the caller.
std::string ConfigText(const std::string& runParam) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cubeConfig>\n  <runParam>\n" + runParam +
           "  </runParam>\n</cubeConfig>\n";
}

// Replaces the first occurrence only and leaves the text alone when the marker is absent. The
// failure test can therefore apply both of its markers to each message without knowing which one
// it holds.
void Replace(std::string& text, const std::string& marker, const std::string& value) {
    if (auto at = text.find(marker); at != std::string::npos)
        text.replace(at, marker.size(), value);
}

// Has the same layout as LogLine, with another tag and the exception's class name before the
// message. The line break is CR LF on each platform.
std::string ErrorLine(const std::string& kind, const std::string& message) {
    return "[HH:NN:SS] [ERRX] " + kind + ": " + message + "\r\n";
}

// Runs the program on a configuration with `dir` as its working folder, so
// relative data-file paths land there.
ProgramResult RunIn(const TempDir& dir, const std::string& configPath) {
    return RunProgram({VELA_PROGRAM_PATH, "configFile=" + configPath}, dir.Path().string());
}

// The line each run logs first. The arguments appear as the program received them, joined by a
// space and not quoted individually, so the expected text depends on the order in which they are
// passed.
std::string CommandLine(const std::string& configPath) {
    return LogLine("commandLine = '" + std::string(VELA_PROGRAM_PATH) +
                   " configFile=" + configPath + "'");
}

// Directory iteration has no defined order, so the names go into a set before they are compared.
// Subfolders count as names too, but their contents are not listed.
std::set<std::string> FilesIn(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        names.insert(entry.path().filename().string());
    return names;
}

// The test framework builds a new fixture for each test, so each one starts with an empty folder.
// Tests that need a clean folder for each case create their own TempDir instead.
class DemoCubeProgram : public ::testing::Test {
protected:
    // Writes to the same name each time, so a later configuration replaces the earlier one within
    // a test.
    std::string WriteConfig(const std::string& text) {
        const std::string path = dir_.File("config.xml");
        WriteFileBytes(path, text);
        return path;
    }
    ProgramResult Run(const std::string& configPath) { return RunIn(dir_, configPath); }

    TempDir dir_;
};

// Checks the four outcomes of a good run: the log in full, an empty error stream, exit code 0 and
// the file. The log has to match from start to end, so an additional line would fail the test.
TEST_F(DemoCubeProgram, ExampleLoadDemoWritesTheNineRowPacket) {
    const std::string config = kExamples + "loadDemo.xml";
    ProgramResult result = Run(config);
    EXPECT_EQ(MaskTimeStamps(result.out), CommandLine(config) + StructureLines() +
                                              ModeLine("loadDemo") + FillDoneLine(9) +
                                              SaveLine("demoCube.xml"));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0);
    const std::string packet = ReadFileBytes(dir_.File("demoCube.xml"));
    // The size is checked on its own because a difference of a few bytes is easier to read as a
    // number than as two long packets.
    EXPECT_EQ(packet.size(), 1174u);
    EXPECT_EQ(packet, DemoPacket());
}

// Surrounding white space is trimmed before the mode is compared without regard to case, but the
// log keeps the case as written. Comments inside the element contribute nothing, while CDATA
// counts as text and is trimmed as well: " LoadDemo " is shown as "LoadDemo".
TEST_F(DemoCubeProgram, ModeIsTakenInAnyCaseAndShownAsRead) {
    struct Case {
        std::string element;
        std::string shown;
    };
    const Case cases[] = {
        {"<dataMode>LOADDEMO</dataMode>", "LOADDEMO"},
        {"<dataMode>  \t loadDemo \r\n </dataMode>", "loadDemo"},
        {"<dataMode>\n  <![CDATA[ LoadDemo ]]>\n</dataMode>", "LoadDemo"},
        {"<dataMode><!-- demo --> lOaDdEmO </dataMode>", "lOaDdEmO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        const std::string config =
            WriteConfig(ConfigText(c.element + "<dataFile>out.xml</dataFile>"));
        ProgramResult result = Run(config);
        EXPECT_EQ(MaskTimeStamps(result.out), CommandLine(config) + StructureLines() +
                                                  ModeLine(c.shown) + FillDoneLine(9) +
                                                  SaveLine("out.xml"));
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(ReadFileBytes(dir_.File("out.xml")), DemoPacket());
        // Without this, a run that wrote no file would pass on the one left by the case before it.
        fs::remove(dir_.File("out.xml"));
    }
}

// The whole file is checked by a parser that is not ours.
const char* const kCheckRandomCube = R"py(
import re, sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "DATAPACKET", root.tag
rows = root.find("ROWDATA").findall("ROW")
assert 1 <= len(rows) <= 200, len(rows)
for i, row in enumerate(rows):
    a = row.attrib
    assert list(a) == ["ID", "ParentCode", "ParentName", "ItemCodeXX", "ItemNameXX"], a
    assert int(a["ID"]) == i, a
    assert 0 <= int(a["ParentCode"]) <= 9 and 0 <= int(a["ItemCodeXX"]) <= 19, a
    for name, lo, hi in (("ParentName", 4, 7), ("ItemNameXX", 5, 10)):
        assert re.fullmatch("([aeiouy][bcdfghjklmnpqrstvwxyz])*[aeiouy]?", a[name]), a
        assert lo <= len(a[name]) <= hi, a
print(len(rows))
)py";

// The content is random, so it cannot be compared with a fixed packet. Each run is checked for
// shape and ranges, its log is checked against its own file, and then the two packets are compared
// with each other.
TEST_F(DemoCubeProgram, ExampleLoadDataWritesRandomRowsThatDifferFromRunToRun) {
    VELA_LINUX_ONLY("runs python3 as a child");
    const std::string config = kExamples + "loadData.xml";
    std::string packets[2];
    for (std::string& packet : packets) {
        ProgramResult result = Run(config);
        EXPECT_EQ(result.exitCode, 0);
        packet = ReadFileBytes(dir_.File("randomCube.xml"));
        EXPECT_TRUE(IsRandomCube(packet));

        bool complete = false;
        // The number of rows is itself random, so it is taken from the file and then expected in
        // the log. The completeness flag needs no check here, since IsRandomCube already requires
        // it for the same packet.
        const std::size_t rows = RandomRowsOf(packet, complete).size();
        EXPECT_EQ(MaskTimeStamps(result.out),
                  CommandLine(config) + StructureLines() + ModeLine("loadData") +
                      FillDoneLine(static_cast<int>(rows)) + SaveLine("randomCube.xml"));

        // The script ends with a nonzero code when an assertion fails and otherwise prints the
        // number of ROW elements. Comparing that number with the one from the regular expression
        // makes sure both readers saw the same rows.
        ProgramResult check =
            RunProgram({"python3", "-c", kCheckRandomCube, dir_.File("randomCube.xml")});
        EXPECT_EQ(check.exitCode, 0) << check.err;
        EXPECT_EQ(check.out, std::to_string(rows) + "\n");
    }
    // Started well within one second of each other, the runs still differ.
    EXPECT_NE(packets[0], packets[1]);
}

// The lines expected before the error show how far each run got. A configuration that cannot be
// loaded stops before the structure is created, a bad mode after the mode line, a missing dataFile
// after the fill, and a file that cannot be created after the save line.
TEST(DemoCubeProgramFailure, EachFailureIsOneErrorLineAfterTheLinesBeforeIt) {
    const std::string demoMode = "<dataMode>loadDemo</dataMode>";
    const std::string dataFile = "<dataFile>cube.xml</dataFile>";
    // The %s is filled with the mode as read, so an empty mode and a missing one both show as an
    // empty pair of quotes.
    const std::string unknownMode =
        "Unknown dataMode \"%s\", must be in [\"loadDemo\", \"loadData\"]";
    // An absent configuration and an empty one are different cases: nullopt leaves the folder
    // without a file, while "" creates a file of zero bytes.
    struct Case {
        const char* name;
        std::optional<std::string> config; ///< none: no configuration file at all
        std::string lines;                 ///< the builder's lines before the error line
        std::string kind;
        std::string message; ///< "{dir}": the folder as given; "{cwd}": as the program sees it
    };
    // The position [1:25] follows from the text: <cubeConfig> takes columns 1 to 12, <runParam> 13
    // to 22, and the name in the wrong end tag starts after "</" at column 25. Note also that a
    // missing mode is read as an empty one and refused as unknown, while a missing dataFile raises
    // an error that names the node.
    const Case cases[] = {
        {"configuration file missing", std::nullopt, "", "EFOpenError",
         "Cannot open file \"{dir}/config.xml\". " + NoSuchFileText()},
        {"not well-formed", "<cubeConfig><runParam></cubeConfig>", "", "Exception",
         "Text \"runParam\" expected at [1:25]"},
        {"no element at all", "<?xml version=\"1.0\"?>\n<!-- runParam -->\n", "",
         "EVelaPluginDemoCube", "Configuration has no document element"},
        {"empty file", "", "", "EVelaPluginDemoCube", "Configuration has no document element"},
        {"unknown mode", ConfigText("<dataMode>loadDemos</dataMode>" + dataFile),
         StructureLines() + ModeLine("loadDemos"), "EVelaPluginDemoCube",
         rt::Format(unknownMode, {"loadDemos"})},
        {"empty mode", ConfigText("<dataMode> </dataMode>" + dataFile),
         StructureLines() + ModeLine(""), "EVelaPluginDemoCube", rt::Format(unknownMode, {""})},
        {"missing runParam", "<cubeConfig>" + demoMode + dataFile + "</cubeConfig>",
         StructureLines() + ModeLine(""), "EVelaPluginDemoCube", rt::Format(unknownMode, {""})},
        {"missing dataFile", ConfigText(demoMode),
         StructureLines() + ModeLine("loadDemo") + FillDoneLine(9), "Exception",
         "Error: Child node \"dataFile\" not found"},
#if !defined(_WIN32) // Windows takes "nodir/.." back by text and creates the file
        {"data file past a missing folder",
         ConfigText(demoMode + "<dataFile>nodir/../cube.xml</dataFile>"),
         StructureLines() + ModeLine("loadDemo") + FillDoneLine(9) + SaveLine("nodir/../cube.xml"),
         "EFCreateError",
         "Cannot create file \"{cwd}/nodir/../cube.xml\". " + rt::OsErrorMessage(ENOENT)},
#endif
        {"data file not creatable",
         ConfigText(demoMode + "<dataFile>no folder/cube.xml</dataFile>"),
         StructureLines() + ModeLine("loadDemo") + FillDoneLine(9) + SaveLine("no folder/cube.xml"),
         "EFCreateError", "Cannot create file \"{cwd}/no folder/cube.xml\". " + NoSuchFolderText()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, because the listing at the end must show only what this one run
        // left behind.
        TempDir dir;
        const std::string config = dir.File("config.xml");
        if (c.config)
            WriteFileBytes(config, *c.config);
        ProgramResult result = RunIn(dir, config);
        std::string message = c.message;
        Replace(message, "{dir}", dir.Path().string());
        // The working folder as the program finds it, links resolved.
        Replace(message, "{cwd}", fs::canonical(dir.Path()).string());
        // Done after both markers are filled in, so that the inserted folder paths get native
        // separators as well.
        message = NativeSeparators(message);
        EXPECT_EQ(MaskTimeStamps(result.out),
                  CommandLine(config) + c.lines + ErrorLine(c.kind, message));
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exitCode, 1);
        const std::set<std::string> configOnly = {"config.xml"};
        // Even the cases that fail after the fill leave nothing behind: the folder holds the
        // configuration if there was one, and otherwise stays empty.
        EXPECT_EQ(FilesIn(dir), c.config ? configOnly : std::set<std::string>{})
            << "no data file after a failure";
    }
}

// Paths reach the program as UTF-8 (the command line, the configuration) and
// its log shows them in its own code page, Windows-1252, where e acute is the
// byte 0xE9; on disk the names are UTF-8 again.
TEST_F(DemoCubeProgram, NonAsciiPathsNameTheFilesTheHostNamed) {
    VELA_LINUX_ONLY("paths in UTF-8 (WindowsCommandLine tests the ANSI code page)");
    // Joined, since "\xA9es" would be one escape with the "e" as a digit.
    const std::string folder = std::string("donn\xC3\xA9") + "es";
    // The same folder name in the log's code page: one byte for the accented letter where the name
    // on disk has two.
    const std::string folderShown = std::string("donn\xE9") + "es";
    // The folder has to exist before the run, since the program does not create missing folders
    // for its data file.
    fs::create_directory(dir_.Path() / folder);
    WriteFileBytes(dir_.File("caf\xC3\xA9.xml"),
                   ConfigText("<dataMode>loadDemo</dataMode><dataFile>" + folder +
                              "/caf\xC3\xA9.xml</dataFile>"));
    ProgramResult result = RunProgram(
        {VELA_PROGRAM_PATH, "configFile=" + dir_.File("caf\xC3\xA9.xml")}, dir_.Path().string());
    // The configuration path is given in UTF-8 but expected with the single byte E9, in the
    // command line as well as in the save line.
    EXPECT_EQ(MaskTimeStamps(result.out), CommandLine(dir_.File("caf\xE9.xml")) + StructureLines() +
                                              ModeLine("loadDemo") + FillDoneLine(9) +
                                              SaveLine(folderShown + "/caf\xE9.xml"));
    EXPECT_EQ(result.exitCode, 0);
    // The data file lies inside the folder, so the top level shows just the configuration and the
    // folder. A second folder or file under a wrongly converted name would appear here.
    EXPECT_EQ(FilesIn(dir_), (std::set<std::string>{"caf\xC3\xA9.xml", folder}));
    EXPECT_EQ(ReadFileBytes(dir_.File(folder + "/caf\xC3\xA9.xml")), DemoPacket());
}

// Windows-1252 has no Cyrillic: "данные" becomes "??????" on the way in,
// whether it comes from the command line or from the configuration, and a
// path holding "?" is refused instead of naming a file called "??????".
TEST(DemoCubeProgramFailure, CharactersTheCodePageLacksAreRefusedNotReplaced) {
    VELA_LINUX_ONLY("paths in UTF-8, and a file named \"??????.xml\"");
    // Six letters of two bytes each. The log shows six question marks, not twelve, because the
    // replacement works on characters and not on bytes.
    const std::string cyrillic = "\xD0\xB4\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5";
    const std::string reason = rt::OsErrorMessage(rt::os::kInvalidNameError);
    const std::string config =
        ConfigText("<dataMode>loadDemo</dataMode><dataFile>u8/" + cyrillic + ".xml</dataFile>");
    {
        SCOPED_TRACE("data file");
        TempDir dir;
        // With the folder in place, the refused name is the only thing left that can make the save
        // fail. The folder is also checked to be empty afterwards, so a file named with question
        // marks would be noticed.
        fs::create_directory(dir.Path() / "u8");
        WriteFileBytes(dir.File("config.xml"), config);
        ProgramResult result = RunIn(dir, dir.File("config.xml"));
        const std::string shown = fs::canonical(dir.Path()).string() + "/u8/??????.xml";
        EXPECT_EQ(
            MaskTimeStamps(result.out),
            CommandLine(dir.File("config.xml")) + StructureLines() + ModeLine("loadDemo") +
                FillDoneLine(9) + SaveLine("u8/??????.xml") +
                ErrorLine("EFCreateError", "Cannot create file \"" + shown + "\". " + reason));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(fs::is_empty(dir.Path() / "u8"));
    }
    {
        SCOPED_TRACE("configuration file");
        TempDir dir;
        // Both names hold a configuration that would run.
        WriteFileBytes(dir.File(cyrillic + ".xml"), config);
        // If the program opened the name with the question marks, it would find this file and run.
        // The expected error therefore shows that such a path is refused even when a matching file
        // exists.
        WriteFileBytes(dir.File("??????.xml"), config);
        ProgramResult result = RunIn(dir, dir.File(cyrillic + ".xml"));
        EXPECT_EQ(MaskTimeStamps(result.out),
                  CommandLine(dir.File("??????.xml")) +
                      ErrorLine("EFOpenError",
                                "Cannot open file \"" + dir.File("??????.xml") + "\". " + reason));
        EXPECT_EQ(result.exitCode, 1);
        // Both configurations are still there and nothing was added, which agrees with the log
        // ending right after the command line.
        EXPECT_EQ(FilesIn(dir), (std::set<std::string>{cyrillic + ".xml", "??????.xml"}));
    }
}

// Running out of memory has to end like other failures: one error line, exit code 1 and no data
// file. The command line is logged before the load, so it still appears.
TEST_F(DemoCubeProgram, RunningOutOfMemoryEndsWithOneErrorLine) {
    VELA_LINUX_ONLY("runs sh for ulimit");
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
#else
    // A 24 MiB text cannot be held twice within 32 MiB of address space.
    const std::string config = WriteConfig(
        ConfigText("<dataMode>loadDemo</dataMode><pad>" + std::string(24u << 20, 'x') + "</pad>"));
    // The limit is given in KiB: 32768 is 32 MiB. It applies to the shell and carries over to the
    // program, which exec puts in the shell's place, so the exit code is the program's own. The
    // two paths are passed as $0 and $1 rather than written into the script, which spares them any
    // shell quoting.
    const ProgramResult result =
        RunProgram({"/bin/sh", "-c", "ulimit -v 32768 && exec \"$0\" \"configFile=$1\"",
                    VELA_PROGRAM_PATH, config},
                   dir_.Path().string());
    EXPECT_EQ(MaskTimeStamps(result.out),
              CommandLine(config) + ErrorLine("EOutOfMemory", "Out of memory"));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(FilesIn(dir_), std::set<std::string>{"config.xml"});
#endif
}

// The host ends while the program waits for its configuration: a named pipe
// that nobody writes keeps the load waiting until the watchdog ends it.
TEST_F(DemoCubeProgram, HostEndingDuringTheLoadEndsTheProgramWithoutAnotherLine) {
    VELA_LINUX_ONLY("mkfifo (WindowsWatchdog ends a host under a running program)");
    const std::string pipe = dir_.File("config.xml");
    // Asserted, because without the pipe the program would fail at once on a missing file and
    // never wait.
    ASSERT_EQ(RunProgram({"mkfifo", pipe}).exitCode, 0);
    // This process plays the host that the program is told to watch. Its 60 seconds outlast the
    // waits of 30 and 1 seconds before the kill, so it does not end by itself too early.
    auto host = rt::TChildProcess::Start({"sleep", "60"});
    const std::string parent = "parentProcID=" + std::to_string(host.Pid());
    auto program = rt::TChildProcess::Start({VELA_PROGRAM_PATH, parent, "configFile=" + pipe},
                                            dir_.Path().string());
    const std::string commandLine = "commandLine = '" + std::string(VELA_PROGRAM_PATH) + " " +
                                    parent + " configFile=" + pipe + "'";
    // Waits for the first log line so that the host is not killed before the program has started
    // and reported its command line.
    ASSERT_TRUE(program.WaitForStdOut(commandLine + "\r\n", 30s)) << program.StdOut();
    // No exit code after a second means the program is still running, blocked on the pipe.
    // Otherwise the exit checked below could have a cause other than the host's end.
    EXPECT_EQ(program.WaitForExit(1s), std::nullopt) << "the load did not wait";

    host.Kill();
    // The bound only keeps a broken watchdog from hanging the test.
    EXPECT_EQ(program.WaitForExit(30s), 1);
    // The exit code is 1 as after a failure, but no error line follows: the log ends with the
    // command line, and the error stream stays empty.
    EXPECT_EQ(MaskTimeStamps(program.StdOut()), LogLine(commandLine));
    EXPECT_EQ(program.StdErr(), "");
    EXPECT_EQ(FilesIn(dir_), std::set<std::string>{"config.xml"});
}

} // namespace
