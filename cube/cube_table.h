// The cube table: an in-memory table of typed fields and rows, filled row by
// row, and saved as the XML data packet the host application reads.
//
// Lifecycle: Defining (DefineField, CreateTable) -> Browsing (FieldCount,
// RecordCount, AppendRow, MergeChanges, SaveDataFile) <-> Inserting
// (SetFieldValue, PostRow, CancelRow, FieldCount, RecordCount). The table
// never returns to Defining.
//
// Decisions of this implementation, beyond the operations' contracts:
//   * An operation called in a state that does not allow it raises
//     EDatabaseError: "Cannot perform this operation on an open dataset"
//     (DefineField, CreateTable after CreateTable), "Cannot perform this
//     operation on a closed dataset" (anything but DefineField and
//     CreateTable before CreateTable), "Dataset not in edit or insert mode"
//     (SetFieldValue without a pending row). PostRow and CancelRow without a
//     pending row do nothing. FieldCount and RecordCount are 0 before
//     CreateTable.
//   * An empty field name is refused by DefineField: EDatabaseError "Field
//     name missing". A type other than ftString and ftInteger: EDatabaseError
//     "Field '%s' is of an unknown type".
//   * Besides the length limit, CreateTable refuses field names that would make
//     the data packet unreadable, since they are written unescaped as
//     attribute names: EDSWriter "Fieldname %s is not a valid XML name" when
//     the written name (see WrittenFieldName) is not an XML name without a
//     colon, and EDSWriter "Fieldnames %s and %s are both written as %s" when
//     two fields would be written under the same name.
//   * SetFieldValue with a position outside 0..FieldCount-1 raises
//     EDatabaseError "Field index %d out of range".
//   * Cell values: null and empty Variants make the cell null. Integer kinds
//     and 8-bit text convert directly (text to integer by rt::StrToInt's
//     rules; integers to text in decimal); every other kind goes through
//     rt::VariantToInt32 or rt::VariantToText (floats round half to even,
//     booleans are -1 and 0 or "True" and "False", wide text comes through
//     the process code page). A conversion that fails there, or an integer
//     outside the 32-bit range, is "Invalid value for field '%s'".
//   * The change log is only counted: the data packet never shows it, so a
//     save with a non-empty log writes the same file as after MergeChanges.
//   * SaveDataFile knows format 2 only (the UTF-8 XML data packet); any other
//     code raises EDSWriter "Data file format %d is not supported" before the
//     file is touched.
//   * A data file that was created but not written completely (disk full, I/O
//     error) raises rt::EFWriteError "Cannot write file "%s". %s" with the
//     absolute path and the operating system's text; what was written stays.
#pragma once

#include "cube/cube_errors.h"
#include "ruzAzuruz/variant.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vela {

/// Field types; the numbers are fixed.
enum TFieldType : std::int32_t { ftString = 1, ftInteger = 3 };

/// The format code of SaveDataFile for the UTF-8 XML data packet.
inline constexpr std::int32_t kDataPacketXmlUtf8 = 2;

/// Size of every string field: the type's default, which nothing changes.
inline constexpr std::int32_t kStringFieldSize = 20;
/// Longest field name the data packet allows.
inline constexpr std::int32_t kMaxFieldNameLength = 31;

enum class TCubeTableState { Defining, Browsing, Inserting };

class TCubeTable {
public:
    TCubeTable() = default;
    TCubeTable(const TCubeTable&) = delete;
    TCubeTable& operator=(const TCubeTable&) = delete;

    /// Appends a field definition; the name must differ, ignoring letter case,
    /// from every defined one (EDatabaseError "A component named %s already
    /// exists").
    void DefineField(std::string_view name, TFieldType type);
    /// Checks the definitions and opens the empty table (to Browsing).
    void CreateTable();
    std::int32_t FieldCount() const noexcept;
    /// Starts a pending row with every cell null (to Inserting); a row already
    /// pending is finished first, as described for SaveDataFile.
    void AppendRow();
    /// Stores `value` into the cell at `position` of the pending row; on
    /// failure the cell keeps its previous content.
    void SetFieldValue(std::int32_t position, const rt::Variant& value);
    /// Stores the pending row as the last row (to Browsing).
    void PostRow();
    /// Discards the pending row (to Browsing).
    void CancelRow();
    /// Stored rows; a pending row is not counted.
    std::int32_t RecordCount() const noexcept;
    /// Empties the change log; the rows stay.
    void MergeChanges();
    /// Writes the whole table to `path` in one write. A pending row is
    /// stored when any of its cells was set, else discarded (likewise for
    /// AppendRow and MergeChanges). Raises rt::EFCreateError "Cannot create
    /// file "%s". %s" when the file cannot be created; the file is then
    /// unchanged. A failed save leaves the table unchanged, pending row
    /// included.
    void SaveDataFile(const std::string& path, std::int32_t format);

    TCubeTableState State() const noexcept { return state_; }
    /// Rows stored since the last MergeChanges.
    std::int32_t ChangeCount() const noexcept { return changeCount_; }
    /// The data packet of the stored rows, byte for byte as SaveDataFile
    /// writes it (a pending row is not included). Needs a created table.
    std::string DataPacket() const;

private:
    struct Field {
        std::string name;
        TFieldType type;
        std::int32_t size;
    };
    // A cell keeps its text inline: string fields are never longer than
    // kStringFieldSize, so rows need no allocation per cell.
    struct Cell {
        bool isNull = true;
        std::uint8_t length = 0;
        std::int32_t integer = 0;
        std::array<char, kStringFieldSize> text{};
    };

    void CheckOpen() const;
    void FinishPendingRow();
    Cell MakeCell(const Field& field, const rt::Variant& value) const;
    std::string BuildPacket(bool withPendingRow) const;

    TCubeTableState state_ = TCubeTableState::Defining;
    std::vector<Field> fields_;
    std::vector<Cell> cells_; ///< stored rows, FieldCount cells each
    std::vector<Cell> pending_;
    bool pendingSet_ = false;
    std::int32_t rowCount_ = 0;
    std::int32_t changeCount_ = 0;
};

} // namespace vela
