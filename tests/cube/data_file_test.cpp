/*
 * Saves small cube tables to disk and compares the resulting files byte for byte with packets
 * spelled out by hand, then provokes the ways in which a save can fail. The success tests define
 * the fields, append rows, save into a temporary folder and read the file back; the expected text
 * is a fixed head, the rows and a fixed tail. The failure tests check the exception, often with
 * its full message, and where it matters also the state of the table or of the file that was
 * already there.
 */
#include "cube/cube_table.h"

#include "cube_test_util.h"
#include "runtime/os_file.h"
#include "support/failing_close.h"
#include "support/test_support.h"

#include <cerrno>
#include <filesystem>
#include <utility>

namespace {

using vela::ftInteger;
using vela::ftString;
using vela::TCubeTable;
using vela::TCubeTableState;
using vela::test::AddRow;
using vela::test::DefineCube;
using vela::test::ReadFileBytes;
using vela::test::TempDir;
using vela::test::WriteFileBytes;

// The two spaces after the XML declaration and the absence of line breaks are part of the expected
// bytes. The fields mirror DefineCube in name, order and type, so a change there needs the same
// change here. Both string fields show WIDTH 20 although DefineCube passes no width.
const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>  "
                          "<DATAPACKET Version=\"2.0\">"
                          "<METADATA>"
                          "<FIELDS>"
                          "<FIELD attrname=\"ID\" fieldtype=\"i4\"/>"
                          "<FIELD attrname=\"ParentCode\" fieldtype=\"i4\"/>"
                          "<FIELD attrname=\"ParentName\" fieldtype=\"string\" WIDTH=\"20\"/>"
                          "<FIELD attrname=\"ItemCodeXX\" fieldtype=\"i4\"/>"
                          "<FIELD attrname=\"ItemNameXX\" fieldtype=\"string\" WIDTH=\"20\"/>"
                          "</FIELDS>"
                          "<PARAMS/>"
                          "</METADATA>"
                          "<ROWDATA>";
// Follows the last row directly and ends without a newline. It is 23 bytes long and kHead is 386,
// which gives the 409 bytes of a packet without rows.
const std::string kTail = "</ROWDATA>"
                          "</DATAPACKET>";

// Uses the same file name on each call, so a second call with the same folder overwrites the first
// file. Tests that save twice rely on this to compare successive states of one file.
std::string SaveAndRead(TCubeTable& table, const TempDir& dir) {
    std::string path = dir.File("cube.xml");
    table.SaveDataFile(path, vela::kDataPacketXmlUtf8);
    return ReadFileBytes(path);
}

// Each of these rows takes 85 bytes, so the total is 409 + 2 * 85 = 579.
TEST(DataFile, WorkedExampleIs579Bytes) {
    TCubeTable table;
    DefineCube(table);
    AddRow(table, {1, 1, "Group 01", 1, "Item 1"});
    AddRow(table, {2, 1, "Group 01", 2, "Item 2"});
    // Posted rows reach the file without this call too: the test on replaced field names saves its
    // row unmerged and still finds it in the packet.
    table.MergeChanges();
    TempDir dir;
    const std::string expected =
        kHead +
        "<ROW ID=\"1\" ParentCode=\"1\" ParentName=\"Group 01\" ItemCodeXX=\"1\" "
        "ItemNameXX=\"Item 1\"/>"
        "<ROW ID=\"2\" ParentCode=\"1\" ParentName=\"Group 01\" ItemCodeXX=\"2\" "
        "ItemNameXX=\"Item 2\"/>" +
        kTail;
    // Checks the literal before the table's output. If somebody mistypes the expected text, the
    // test stops here instead of blaming the save.
    ASSERT_EQ(expected.size(), 579u);
    EXPECT_EQ(SaveAndRead(table, dir), expected);
}

// A table without rows still produces a complete packet: ROWDATA is written as a start and an end
// tag with nothing between them, not as a self-closing element.
TEST(DataFile, NoRowsIs409Bytes) {
    TCubeTable table;
    DefineCube(table);
    TempDir dir;
    const std::string expected = kHead + kTail;
    ASSERT_EQ(expected.size(), 409u);
    EXPECT_EQ(SaveAndRead(table, dir), expected);
}

// The numbers stay at one digit, so each row again has 85 bytes: 409 + 9 * 85 = 1174.
TEST(DataFile, NineDemonstrationRowsAre1174Bytes) {
    TCubeTable table;
    DefineCube(table);
    for (int i = 1; i <= 9; ++i) {
        // Integer division puts three items in each group: i = 3 gives 2 / 3 + 1 = 1, i = 4 gives
        // 3 / 3 + 1 = 2, and i = 9 gives 8 / 3 + 1 = 3.
        int group = (i - 1) / 3 + 1;
        // ID and ParentCode go in as unsigned bytes, ItemCodeXX as an int. All three must come out
        // as the same decimal text, so the width of the variant may not show in the file.
        AddRow(table, {rt::Variant::UInt8(static_cast<std::uint8_t>(i)),
                       rt::Variant::UInt8(static_cast<std::uint8_t>(group)),
                       "Group 0" + std::to_string(group), i, "Item " + std::to_string(i)});
    }
    table.MergeChanges();
    TempDir dir;
    const std::string expected =
        kHead +
        "<ROW ID=\"1\" ParentCode=\"1\" ParentName=\"Group 01\" ItemCodeXX=\"1\" "
        "ItemNameXX=\"Item 1\"/>"
        "<ROW ID=\"2\" ParentCode=\"1\" ParentName=\"Group 01\" ItemCodeXX=\"2\" "
        "ItemNameXX=\"Item 2\"/>"
        "<ROW ID=\"3\" ParentCode=\"1\" ParentName=\"Group 01\" ItemCodeXX=\"3\" "
        "ItemNameXX=\"Item 3\"/>"
        "<ROW ID=\"4\" ParentCode=\"2\" ParentName=\"Group 02\" ItemCodeXX=\"4\" "
        "ItemNameXX=\"Item 4\"/>"
        "<ROW ID=\"5\" ParentCode=\"2\" ParentName=\"Group 02\" ItemCodeXX=\"5\" "
        "ItemNameXX=\"Item 5\"/>"
        "<ROW ID=\"6\" ParentCode=\"2\" ParentName=\"Group 02\" ItemCodeXX=\"6\" "
        "ItemNameXX=\"Item 6\"/>"
        "<ROW ID=\"7\" ParentCode=\"3\" ParentName=\"Group 03\" ItemCodeXX=\"7\" "
        "ItemNameXX=\"Item 7\"/>"
        "<ROW ID=\"8\" ParentCode=\"3\" ParentName=\"Group 03\" ItemCodeXX=\"8\" "
        "ItemNameXX=\"Item 8\"/>"
        "<ROW ID=\"9\" ParentCode=\"3\" ParentName=\"Group 03\" ItemCodeXX=\"9\" "
        "ItemNameXX=\"Item 9\"/>" +
        kTail;
    ASSERT_EQ(expected.size(), 1174u);
    EXPECT_EQ(SaveAndRead(table, dir), expected);
}

// An attribute name cannot hold a space or most punctuation, so each such character turns into an
// underscore and the real name is kept in an extra fieldname attribute. The second name has eight
// of them after the A, hence eight underscores. The accented letter is valid in a name: it is only
// converted from the single byte E9 to the UTF-8 pair C3 A9, and that field gets no fieldname.
TEST(DataFile, FieldNamesWithReplacedCharactersKeepTheirOwnName) {
    TCubeTable table;
    table.DefineField("Unit Price", ftInteger);
    table.DefineField("A!#$%()*?", ftString);
    table.DefineField("Caf\xE9", ftString);
    table.CreateTable();
    AddRow(table, {3, "x", "y"});
    TempDir dir;
    EXPECT_EQ(SaveAndRead(table, dir),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>  "
              "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
              "<FIELD fieldname=\"Unit Price\" attrname=\"Unit_Price\" fieldtype=\"i4\"/>"
              "<FIELD fieldname=\"A!#$%()*?\" attrname=\"A________\" fieldtype=\"string\" "
              "WIDTH=\"20\"/>"
              "<FIELD attrname=\"Caf\xC3\xA9\" fieldtype=\"string\" WIDTH=\"20\"/>"
              "</FIELDS><PARAMS/></METADATA><ROWDATA>"
              "<ROW Unit_Price=\"3\" A________=\"x\" Caf\xC3\xA9=\"y\"/>"
              "</ROWDATA></DATAPACKET>");
}

// Saving must not change what is stored: the same table saved again gives the same bytes and the
// same record count.
TEST(DataFile, SavingTwiceAndWithAPendingRow) {
    TCubeTable table;
    DefineCube(table);
    AddRow(table, {1, 1, "G", 1, "I"});
    TempDir dir;
    const std::string first = SaveAndRead(table, dir);
    EXPECT_EQ(SaveAndRead(table, dir), first);
    EXPECT_EQ(table.RecordCount(), 1);

    // A pending row with a value set is stored by the save; one without is
    // dropped.
    table.AppendRow();
    // Only ID gets a value, so the stored row appears as a ROW with that one attribute. Fields
    // that were never set are left out, not written as empty strings.
    table.SetFieldValue(0, 2);
    std::string second = SaveAndRead(table, dir);
    EXPECT_EQ(table.State(), TCubeTableState::Browsing);
    EXPECT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(second, table.DataPacket());
    EXPECT_NE(second.find("<ROW ID=\"2\"/></ROWDATA>"), std::string::npos);
    table.AppendRow();
    EXPECT_EQ(SaveAndRead(table, dir), second);
    EXPECT_EQ(table.RecordCount(), 2);
}

// The old file has 5000 bytes and the packet 409, so a save that overwrote in place without
// truncating would leave a trail of x behind the end tag.
TEST(DataFile, SavingOverALongerFileLeavesOnlyThePacket) {
    TCubeTable table;
    DefineCube(table);
    TempDir dir;
    std::string path = dir.File("cube.xml");
    WriteFileBytes(path, std::string(5000, 'x'));
    table.SaveDataFile(path, 2);
    EXPECT_EQ(ReadFileBytes(path), kHead + kTail);
}

// The pending row is there on purpose: a save normally stores it, so this shows that a failure
// comes before any such change to the table.
TEST(DataFile, MissingDirectoryFailsAndCreatesNothing) {
    TCubeTable table;
    DefineCube(table);
    table.AppendRow();
    table.SetFieldValue(0, 1);
    TempDir dir;
    // The message is compared as a whole, so the path needs the platform's own separators before
    // it is built into the expected text.
    std::string path = vela::test::NativeSeparators(dir.File("missing/cube.xml"));
    EXPECT_THROW_MSG(table.SaveDataFile(path, 2), rt::EFCreateError,
                     "Cannot create file \"" + path + "\". " + vela::test::NoSuchFolderText());
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    // A failed save leaves the table as it was, pending row included.
    EXPECT_EQ(table.State(), TCubeTableState::Inserting);
    EXPECT_EQ(table.RecordCount(), 0);
}

// An empty path is not treated specially: it is expanded to a full path like a relative one, and
// the message shows that expansion.
TEST(DataFile, EmptyPathFailsLikeAnyOther) {
    TCubeTable table;
    DefineCube(table);
    EXPECT_THROW_MSG(table.SaveDataFile("", 2), rt::EFCreateError,
                     "Cannot create file \"" + rt::os::FullPath("") + "\". " +
                         vela::test::NoSuchFolderText());
}

// The codes tried are the neighbours of 2, the one the other tests save with, and a negative one.
// The file is filled beforehand so that opening it for writing before checking the code would show
// as lost content.
TEST(DataFile, OtherFormatCodesLeaveTheFileAlone) {
    TCubeTable table;
    DefineCube(table);
    TempDir dir;
    std::string path = dir.File("cube.xml");
    WriteFileBytes(path, "keep");
    for (int format : {0, 1, 3, -1}) {
        SCOPED_TRACE(format);
        EXPECT_THROW(table.SaveDataFile(path, format), vela::EDSWriter);
        EXPECT_EQ(ReadFileBytes(path), "keep");
    }
}

// The device /dev/full opens normally and fails each write for lack of space, which reaches the
// write error without filling a disk.
TEST(DataFile, FullDeviceIsAWriteError) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    TCubeTable table;
    DefineCube(table);
    AddRow(table, {1, 1, "G", 1, "I"});
    // A relative path is shown as the absolute one, its ".." steps as given.
    std::string relative;
    // Extra ".." steps at the root stay at the root, so 64 of them lead there from any working
    // folder that is not nested deeper than that.
    for (int i = 0; i < 64; ++i)
        relative += "../";
    const std::string cwd = std::filesystem::current_path().string();
    const std::pair<std::string, std::string> paths[] = {
        {"/dev/full", "/dev/full"},
        {relative + "dev/full", cwd + "/" + relative + "dev/full"},
    };
    for (const auto& [path, shown] : paths) {
        SCOPED_TRACE(path);
        EXPECT_THROW_MSG(table.SaveDataFile(path, 2), rt::EFWriteError,
                         "Cannot write file \"" + shown + "\". No space left on device");
    }
    // The row posted before the two failed saves is still the only one.
    EXPECT_EQ(table.RecordCount(), 1);
}

#if !defined(_WIN32) // the failing close is a seam in front of Linux close(2)
// A write the file system reports only when the file is closed fails the save
// like any other failed write, and the pending row stays pending.
TEST(DataFile, FailedCloseIsAWriteError) {
    TCubeTable table;
    DefineCube(table);
    AddRow(table, {1, 1, "G", 1, "I"});
    table.AppendRow();
    table.SetFieldValue(0, 2);
    TempDir dir;
    const std::string path = dir.File("cube.xml");
    // Makes the close of the file with this name fail with the given error. The failure count
    // below proves that the save reached that close, so the exception did not come from an earlier
    // step.
    vela::test::TFailingClose failing("cube.xml", ENOSPC);
    EXPECT_THROW_MSG(table.SaveDataFile(path, 2), rt::EFWriteError,
                     "Cannot write file \"" + path + "\". No space left on device");
    EXPECT_EQ(failing.Failures(), 1);
    EXPECT_EQ(table.State(), TCubeTableState::Inserting);
    // Only the posted row counts. The row with ID 2 is still being inserted, so a later save could
    // store it.
    EXPECT_EQ(table.RecordCount(), 1);
}
#endif

} // namespace
