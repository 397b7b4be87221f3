#include "cube/cube_table.h"

#include "cube_test_util.h"
#include "runtime/os_file.h"
#include "support/test_support.h"

#include <cstdint>
#include <functional>
#include <limits>

namespace {

using vela::ftInteger;
using vela::ftString;
using vela::TCubeTable;
using vela::TCubeTableState;
using vela::test::AddRow;
using vela::test::DefineCube;
using vela::test::RowsOf;

// Runs `action` and expects an error of the kind named `kind` with `message`.
void ExpectFailure(const std::function<void()>& action, const std::string& kind,
                   const std::string& message) {
    try {
        action();
        ADD_FAILURE() << "no error raised";
    } catch (const rt::Exception& error) {
        EXPECT_EQ(error.ClassName(), kind);
        EXPECT_EQ(error.Message(), message);
    }
}

TEST(CubeTable, EveryFailureHasItsKindAndMessage) {
    struct Case {
        const char* what;
        std::function<void(TCubeTable&)> action;
        const char* kind;
        std::string message;
    };
    const Case cases[] = {
        {"field name repeated in another case",
         [](TCubeTable& t) {
             t.DefineField("ParentName", ftString);
             t.DefineField("PARENTNAME", ftInteger);
         },
         "EDatabaseError", "A component named PARENTNAME already exists"},
        {"field name repeated with accented letters in another case",
         [](TCubeTable& t) {
             t.DefineField("\xC9t\xE9", ftString);
             t.DefineField("\xE9T\xC9", ftString);
         },
         "EDatabaseError", "A component named \xE9T\xC9 already exists"},
        {"create without fields", [](TCubeTable& t) { t.CreateTable(); }, "EDatabaseError",
         "No fields defined.  Cannot create dataset"},
        {"field name of 32 characters",
         [](TCubeTable& t) {
             t.DefineField(std::string(31, 'a'), ftInteger);
             t.DefineField(std::string(32, 'b'), ftInteger);
             t.CreateTable();
         },
         "EDSWriter", "Fieldname bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb exceeds 31 chars"},
        {"create twice",
         [](TCubeTable& t) {
             DefineCube(t);
             t.CreateTable();
         },
         "EDatabaseError", "Cannot perform this operation on an open dataset"},
        {"append before create", [](TCubeTable& t) { t.AppendRow(); }, "EDatabaseError",
         "Cannot perform this operation on a closed dataset"},
        {"set value without a pending row",
         [](TCubeTable& t) {
             DefineCube(t);
             t.SetFieldValue(0, 1);
         },
         "EDatabaseError", "Dataset not in edit or insert mode"},
        {"set value before create", [](TCubeTable& t) { t.SetFieldValue(0, 1); }, "EDatabaseError",
         "Dataset not in edit or insert mode"},
        {"set value that is no integer",
         [](TCubeTable& t) {
             DefineCube(t);
             t.AppendRow();
             t.SetFieldValue(1, "abc");
         },
         "EDatabaseError", "Invalid value for field 'ParentCode'"},
        {"save a file that cannot be created",
         [](TCubeTable& t) {
             DefineCube(t);
             t.SaveDataFile("/nonexistent-dir-for-cube-test/x.xml", 2);
         },
         "EFCreateError",
#if defined(_WIN32)
         "Cannot create file \"" + rt::os::FullPath("/nonexistent-dir-for-cube-test/x.xml") +
             "\". " + vela::test::NoSuchFolderText()},
#else
         "Cannot create file \"/nonexistent-dir-for-cube-test/x.xml\". No such file or directory"},
#endif
        // Cases this implementation decides.
        {"define after create",
         [](TCubeTable& t) {
             DefineCube(t);
             t.DefineField("Extra", ftInteger);
         },
         "EDatabaseError", "Cannot perform this operation on an open dataset"},
        {"empty field name", [](TCubeTable& t) { t.DefineField("", ftInteger); }, "EDatabaseError",
         "Field name missing"},
        {"unknown field type",
         [](TCubeTable& t) { t.DefineField("F", static_cast<vela::TFieldType>(2)); },
         "EDatabaseError", "Field 'F' is of an unknown type"},
        {"field name that is no XML name",
         [](TCubeTable& t) {
             t.DefineField("ok", ftInteger);
             t.DefineField("a\"b", ftInteger);
             t.CreateTable();
         },
         "EDSWriter", "Fieldname a\"b is not a valid XML name"},
        {"field names written alike",
         [](TCubeTable& t) {
             t.DefineField("a b", ftInteger);
             t.DefineField("a_b", ftInteger);
             t.CreateTable();
         },
         "EDSWriter", "Fieldnames a b and a_b are both written as a_b"},
        {"position beyond the last field",
         [](TCubeTable& t) {
             DefineCube(t);
             t.AppendRow();
             t.SetFieldValue(5, 1);
         },
         "EDatabaseError", "Field index 5 out of range"},
        {"negative position",
         [](TCubeTable& t) {
             DefineCube(t);
             t.AppendRow();
             t.SetFieldValue(-1, 1);
         },
         "EDatabaseError", "Field index -1 out of range"},
        {"format code other than 2",
         [](TCubeTable& t) {
             DefineCube(t);
             t.SaveDataFile("/nonexistent-dir-for-cube-test/x.xml", 1);
         },
         "EDSWriter", "Data file format 1 is not supported"},
        {"save before create",
         [](TCubeTable& t) { t.SaveDataFile("/nonexistent-dir-for-cube-test/x.xml", 2); },
         "EDatabaseError", "Cannot perform this operation on a closed dataset"},
        {"merge before create", [](TCubeTable& t) { t.MergeChanges(); }, "EDatabaseError",
         "Cannot perform this operation on a closed dataset"},
        {"post before create", [](TCubeTable& t) { t.PostRow(); }, "EDatabaseError",
         "Cannot perform this operation on a closed dataset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TCubeTable table;
        ExpectFailure([&] { c.action(table); }, c.kind, c.message);
    }
}

TEST(CubeTable, FieldNameLengthLimitIsThirtyOneCharacters) {
    TCubeTable table;
    table.DefineField(std::string(31, 'a'), ftInteger);
    table.CreateTable();
    EXPECT_EQ(table.FieldCount(), 1);
}

TEST(CubeTable, FailedCreateLeavesTheTableDefining) {
    TCubeTable table;
    table.DefineField(std::string(32, 'a'), ftInteger);
    EXPECT_THROW(table.CreateTable(), vela::EDSWriter);
    EXPECT_EQ(table.State(), TCubeTableState::Defining);
    EXPECT_EQ(table.FieldCount(), 0);
}

// The cell rules, seen through the ROW element the cell gives. The table has
// an integer field N and a string field S.
TEST(CubeTable, CellValuesAsWritten) {
    struct Case {
        const char* what;
        int field;
        rt::Variant value;
        std::string row;
    };
    const Case cases[] = {
        {"25 characters keep the first 20", 1, "abcdefghijklmnopqrstuvwxy",
         "<ROW S=\"abcdefghijklmnopqrst\"/>"},
        {"trailing blanks go", 1, "Item 1   ", "<ROW S=\"Item 1\"/>"},
        {"leading blanks stay", 1, "  x  ", "<ROW S=\"  x\"/>"},
        {"blanks only give the empty value", 1, "  ", "<ROW S=\"\"/>"},
        {"empty text is a value", 1, "", "<ROW S=\"\"/>"},
        {"blanks are trimmed after the cut", 1, "abcdefghijklmnopqrs  tuv",
         "<ROW S=\"abcdefghijklmnopqrs\"/>"},
        {"NUL ends the text", 1, rt::Variant(std::string_view("ab\0cd", 5)), "<ROW S=\"ab\"/>"},
        {"NUL then blanks", 1, rt::Variant(std::string_view("ab \0cd", 6)), "<ROW S=\"ab\"/>"},
        {"tabs are not blanks", 1, "a\t", "<ROW S=\"a&#009;\"/>"},
        {"the nine escaped characters", 1, "<>&'\"\r\n\t\\",
         "<ROW S=\"&lt;&gt;&amp;&apos;&quot;&#013;&#010;&#009;&#092;\"/>"},
        {"escapes among plain text", 1, "a<b & \"c\"", "<ROW S=\"a&lt;b &amp; &quot;c&quot;\"/>"},
        {"other control characters unchanged", 1, "a\x01\x1F", "<ROW S=\"a\x01\x1F\"/>"},
        {"e acute", 1, "caf\xE9", "<ROW S=\"caf\xC3\xA9\"/>"},
        {"euro sign", 1, "\x80", "<ROW S=\"\xE2\x82\xAC\"/>"},
        {"20 non-ASCII characters", 1, std::string(25, '\xE9'),
         "<ROW S=\"" +
             [] {
                 std::string s;
                 for (int i = 0; i < 20; ++i)
                     s += "\xC3\xA9";
                 return s;
             }() +
             "\"/>"},
        {"integer into text", 1, 42, "<ROW S=\"42\"/>"},
        {"8-bit unsigned into text", 1, rt::Variant::UInt8(200), "<ROW S=\"200\"/>"},
        {"64-bit integer into text", 1, rt::Variant::Int64(-5000000000),
         "<ROW S=\"-5000000000\"/>"},
        {"null text", 1, rt::Variant::Null(), "<ROW/>"},
        {"empty Variant", 1, rt::Variant(), "<ROW/>"},
        {"negative integer", 0, -123, "<ROW N=\"-123\"/>"},
        {"zero", 0, 0, "<ROW N=\"0\"/>"},
        {"smallest integer", 0, std::numeric_limits<std::int32_t>::min(),
         "<ROW N=\"-2147483648\"/>"},
        {"largest integer as 64-bit", 0, rt::Variant::Int64(2147483647), "<ROW N=\"2147483647\"/>"},
        {"8-bit unsigned", 0, rt::Variant::UInt8(255), "<ROW N=\"255\"/>"},
        {"8-bit signed", 0, rt::Variant::Int8(-128), "<ROW N=\"-128\"/>"},
        {"16-bit kinds", 0, rt::Variant::UInt16(65535), "<ROW N=\"65535\"/>"},
        {"decimal text", 0, "-77", "<ROW N=\"-77\"/>"},
        {"hexadecimal text", 0, "$1F", "<ROW N=\"31\"/>"},
        {"null integer", 0, rt::Variant::Null(), "<ROW/>"},
        // Other kinds go through the run time's conversions.
        {"float rounds half to even", 0, 2.5, "<ROW N=\"2\"/>"},
        {"float rounds", 0, -3.5, "<ROW N=\"-4\"/>"},
        {"boolean as integer", 0, true, "<ROW N=\"-1\"/>"},
        {"wide text as integer", 0, rt::Variant::WideString(u"12"), "<ROW N=\"12\"/>"},
        {"float as text", 1, 2.5, "<ROW S=\"2.5\"/>"},
        {"boolean as text", 1, false, "<ROW S=\"False\"/>"},
        {"wide text through the process code page", 1,
         rt::Variant::WideString(u"caf\u00E9 \u20AC\u0430 "),
         "<ROW S=\"caf\xC3\xA9 \xE2\x82\xAC?\"/>"},
        {"long wide text is cut too", 1, rt::Variant::WideString(std::u16string(30, u'w')),
         "<ROW S=\"wwwwwwwwwwwwwwwwwwww\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TCubeTable table;
        table.DefineField("N", ftInteger);
        table.DefineField("S", ftString);
        table.CreateTable();
        table.AppendRow();
        table.SetFieldValue(c.field, c.value);
        table.PostRow();
        EXPECT_EQ(RowsOf(table.DataPacket()), c.row);
    }
}

TEST(CubeTable, ValuesThatDoNotConvertLeaveTheCellAsItWas) {
    struct Case {
        const char* what;
        int field;
        rt::Variant value;
    };
    const Case cases[] = {
        {"text that is no number", 0, "abc"},
        {"empty text", 0, ""},
        {"above the 32-bit range", 0, rt::Variant::Int64(2147483648LL)},
        {"below the 32-bit range", 0, rt::Variant::Int64(-2147483649LL)},
        {"32-bit unsigned above the range", 0, rt::Variant::UInt32(0x80000000u)},
        {"text beyond the range", 0, "2147483648"},
        {"bytes into an integer", 0, rt::Variant::Bytes(std::vector<std::uint8_t>{1, 2})},
        {"float beyond the range", 0, 1e10},
        {"wide text that is no number", 0, rt::Variant::WideString(u"x")},
        {"boolean text", 0, "True"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TCubeTable table;
        table.DefineField("N", ftInteger);
        table.DefineField("S", ftString);
        table.CreateTable();
        table.AppendRow();
        table.SetFieldValue(0, 7);
        EXPECT_THROW_MSG(table.SetFieldValue(c.field, c.value), vela::EDatabaseError,
                         "Invalid value for field 'N'");
        EXPECT_EQ(table.State(), TCubeTableState::Inserting);
        table.PostRow();
        EXPECT_EQ(RowsOf(table.DataPacket()), "<ROW N=\"7\"/>");
    }
}

TEST(CubeTable, RowLifecycle) {
    TCubeTable table;
    EXPECT_EQ(table.State(), TCubeTableState::Defining);
    EXPECT_EQ(table.FieldCount(), 0);
    DefineCube(table);
    EXPECT_EQ(table.State(), TCubeTableState::Browsing);
    EXPECT_EQ(table.FieldCount(), 5);

    AddRow(table, {1, 1, "Group 01", 1, "Item 1"});
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(table.ChangeCount(), 1);

    // A pending row is not counted; cancelling drops it.
    table.AppendRow();
    table.SetFieldValue(0, 2);
    EXPECT_EQ(table.State(), TCubeTableState::Inserting);
    EXPECT_EQ(table.RecordCount(), 1);
    table.CancelRow();
    EXPECT_EQ(table.State(), TCubeTableState::Browsing);
    EXPECT_EQ(table.RecordCount(), 1);

    // A row with every cell null is a row.
    table.AppendRow();
    table.PostRow();
    EXPECT_EQ(table.RecordCount(), 2);

    // AppendRow finishes the pending row: kept when a cell was set (null
    // counts), dropped when none was.
    table.AppendRow();
    table.SetFieldValue(2, rt::Variant::Null());
    table.AppendRow();
    EXPECT_EQ(table.RecordCount(), 3);
    table.AppendRow();
    EXPECT_EQ(table.RecordCount(), 3);
    table.SetFieldValue(0, 9);
    table.MergeChanges();
    EXPECT_EQ(table.RecordCount(), 4);
    EXPECT_EQ(table.ChangeCount(), 0);
    EXPECT_EQ(table.State(), TCubeTableState::Browsing);

    // Post and cancel without a pending row change nothing.
    table.PostRow();
    table.CancelRow();
    EXPECT_EQ(table.RecordCount(), 4);

    EXPECT_EQ(RowsOf(table.DataPacket()),
              "<ROW ID=\"1\" ParentCode=\"1\" ParentName=\"Group 01\" ItemCodeXX=\"1\" "
              "ItemNameXX=\"Item 1\"/><ROW/><ROW/><ROW ID=\"9\"/>");
}

TEST(CubeTable, NullCellsLeaveTheOtherCellsInOrder) {
    TCubeTable table;
    DefineCube(table);
    AddRow(table, {5, rt::Variant::Null(), "P", rt::Variant::Null(), "I"});
    AddRow(table, {rt::Variant::Null(), -2, rt::Variant::Null(), 0, rt::Variant::Null()});
    EXPECT_EQ(RowsOf(table.DataPacket()), "<ROW ID=\"5\" ParentName=\"P\" ItemNameXX=\"I\"/>"
                                          "<ROW ParentCode=\"-2\" ItemCodeXX=\"0\"/>");
}

TEST(CubeTable, ACellCanBeSetAgain) {
    TCubeTable table;
    DefineCube(table);
    table.AppendRow();
    table.SetFieldValue(4, "first");
    table.SetFieldValue(4, "second");
    table.SetFieldValue(0, 1);
    table.SetFieldValue(0, rt::Variant::Null());
    table.PostRow();
    EXPECT_EQ(RowsOf(table.DataPacket()), "<ROW ItemNameXX=\"second\"/>");
}

} // namespace
