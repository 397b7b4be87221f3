/*
 * Keeps a small typed table in memory and saves it as one XML data packet. Field definitions are
 * collected first, then checked and frozen by CreateTable; from then on one row at a time is built
 * in pending_ and moved into the flat cells_ vector when posted. The state_ member decides which
 * calls are accepted, and FinishPendingRow settles an open row before another row starts, the log
 * is emptied or a save ends. Values are converted and cut when they are set, so BuildPacket only
 * has to walk finished cells.
 */
#include "cube/cube_table.h"

#include "cube/data_packet.h"
#include "runtime/codepage.h"
#include "runtime/file_stream.h"
#include "runtime/format.h"
#include "ruzAzuruz/exception.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace vela {
namespace {

constexpr std::string_view kOpenDataset = "Cannot perform this operation on an open dataset";
constexpr std::string_view kClosedDataset = "Cannot perform this operation on a closed dataset";

// Integers straight from the payload, 8-bit text by the run time's integer
// rules; the other kinds by the general conversion. False when there is no
// 32-bit value; only conversion failures count as that, anything else (out
// of memory) goes on to the caller.
bool ToInt32(const rt::Variant& value, std::int32_t& result) {
    if (value.IsInteger()) {
        std::int64_t wide = value.IntegerValue();
        // The cast below would change a wider number: 2147483648 has no 32-bit counterpart, so it
        // is refused here.
        if (wide < std::numeric_limits<std::int32_t>::min() ||
            wide > std::numeric_limits<std::int32_t>::max())
            return false;
        result = static_cast<std::int32_t>(wide);
        return true;
    }
    // On failure `result` carries no meaning; MakeCell raises then and drops the cell it was
    // filling.
    if (value.Kind() == rt::VariantKind::String)
        return rt::TryStrToInt(value.StringView(), result);
    try {
        result = rt::VariantToInt32(value);
        return true;
    } catch (const rt::EVariantCastError&) {
    } catch (const rt::EConvertError&) {
    }
    return false;
}

// The cell text before it is cut; `scratch` holds it when it had to be made.
bool ToText(const rt::Variant& value, std::string& scratch, std::string_view& text) {
    // No copy is made here: `text` points at the value's own characters, so it may be used only
    // while `value` lives.
    if (value.Kind() == rt::VariantKind::String) {
        text = value.StringView();
        return true;
    }
    if (value.IsInteger()) {
        // A 64-bit integer needs at most 20 characters with its sign, so to_chars cannot run out
        // of room.
        char digits[24];
        auto end = std::to_chars(digits, digits + sizeof digits, value.IntegerValue()).ptr;
        scratch.assign(digits, end);
        text = scratch;
        return true;
    }
    try {
        scratch = rt::VariantToText(value);
    } catch (const rt::EVariantCastError&) {
        return false;
    } catch (const rt::EConvertError&) {
        return false;
    }
    text = scratch;
    return true;
}

} // namespace

void TCubeTable::DefineField(std::string_view name, TFieldType type) {
    if (state_ != TCubeTableState::Defining)
        rt::Raise<vela::EDatabaseError>(kOpenDataset);
    if (name.empty())
        rt::Raise<vela::EDatabaseError>("Field name missing");
    if (type != ftString && type != ftInteger)
        rt::Raise<vela::EDatabaseError>("Field '%s' is of an unknown type", {name});
    // The comparison ignores letter case, so "Name" and "NAME" collide.
    for (const Field& field : fields_)
        if (rt::SameTextAnsi(field.name, name))
            rt::Raise<vela::EDatabaseError>("A component named %s already exists", {name});
    fields_.push_back({std::string(name), type, type == ftString ? kStringFieldSize : 0});
}

void TCubeTable::CreateTable() {
    if (state_ != TCubeTableState::Defining)
        rt::Raise<vela::EDatabaseError>(kOpenDataset);
    if (fields_.empty())
        rt::Raise<vela::EDatabaseError>("No fields defined.  Cannot create dataset");
    // Checks the names as the packet will spell them. All checks come before the state changes, so
    // a refused definition leaves the table in Defining.
    std::vector<std::string> written;
    written.reserve(fields_.size());
    for (const Field& field : fields_) {
        if (field.name.size() > static_cast<std::size_t>(kMaxFieldNameLength))
            rt::Raise<vela::EDSWriter>("Fieldname %s exceeds %d chars",
                                       {field.name, kMaxFieldNameLength});
        // Replacement is byte for byte, so the length tested above also holds for the written
        // name: "Qty (%)" becomes "Qty____".
        written.push_back(WrittenFieldName(field.name));
        if (!IsWritableFieldName(written.back()))
            rt::Raise<vela::EDSWriter>("Fieldname %s is not a valid XML name", {field.name});
    }
    // "a b" and "a_b" are different fields but would be written alike, which
    // gives a row two attributes of one name.
    for (std::size_t i = 0; i < written.size(); ++i)
        for (std::size_t k = 0; k < i; ++k)
            if (written[i] == written[k])
                rt::Raise<vela::EDSWriter>("Fieldnames %s and %s are both written as %s",
                                           {fields_[k].name, fields_[i].name, written[i]});
    state_ = TCubeTableState::Browsing;
}

// Fields defined so far are not counted until CreateTable has accepted them.
std::int32_t TCubeTable::FieldCount() const noexcept {
    return state_ == TCubeTableState::Defining ? 0 : static_cast<std::int32_t>(fields_.size());
}

void TCubeTable::CheckOpen() const {
    if (state_ == TCubeTableState::Defining)
        rt::Raise<vela::EDatabaseError>(kClosedDataset);
}

void TCubeTable::AppendRow() {
    CheckOpen();
    // Must come before the assign below, which would overwrite a row still waiting to be stored.
    FinishPendingRow();
    pending_.assign(fields_.size(), Cell{});
    pendingSet_ = false;
    state_ = TCubeTableState::Inserting;
}

// Builds the cell apart from the pending row, so a conversion that raises leaves the row's old
// cell alone.
TCubeTable::Cell TCubeTable::MakeCell(const Field& field, const rt::Variant& value) const {
    Cell cell;
    if (value.IsNull() || value.IsEmpty())
        return cell;
    if (field.type == ftInteger) {
        if (!ToInt32(value, cell.integer))
            rt::Raise<vela::EDatabaseError>("Invalid value for field '%s'", {field.name});
        cell.isNull = false;
        return cell;
    }
    std::string scratch;
    std::string_view text;
    if (!ToText(value, scratch, text))
        rt::Raise<vela::EDatabaseError>("Invalid value for field '%s'", {field.name});
    // The order of the three cuts matters: first 20 bytes, then up to the first NUL, then trailing
    // blanks. 19 letters, a blank and "TUV" are cut to 20 bytes ending in the blank, which is then
    // dropped, leaving 19. Trimming first would keep that blank.
    text = text.substr(0, static_cast<std::size_t>(field.size));
    text = text.substr(0, text.find('\0'));
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    std::copy(text.begin(), text.end(), cell.text.begin());
    cell.length = static_cast<std::uint8_t>(text.size());
    // Text of blanks only ends up with length 0 but is not null: it is written as an empty
    // attribute, while a null cell is left out.
    cell.isNull = false;
    return cell;
}

void TCubeTable::SetFieldValue(std::int32_t position, const rt::Variant& value) {
    if (state_ != TCubeTableState::Inserting)
        rt::Raise<vela::EDatabaseError>("Dataset not in edit or insert mode");
    if (position < 0 || position >= FieldCount())
        rt::Raise<vela::EDatabaseError>("Field index %d out of range", {position});
    pending_[static_cast<std::size_t>(position)] =
        MakeCell(fields_[static_cast<std::size_t>(position)], value);
    // Setting a null value counts too, so a row whose cells were only set to null is still stored.
    pendingSet_ = true;
}

void TCubeTable::PostRow() {
    CheckOpen();
    if (state_ != TCubeTableState::Inserting)
        return;
    // Rows lie end to end without separators, so each must add exactly one cell per field;
    // BuildPacket finds a row by multiplication.
    cells_.insert(cells_.end(), pending_.begin(), pending_.end());
    ++rowCount_;
    ++changeCount_;
    pending_.clear();
    state_ = TCubeTableState::Browsing;
}

void TCubeTable::CancelRow() {
    CheckOpen();
    // pendingSet_ may stay true here; it is read only while Inserting, and AppendRow clears it on
    // the way in.
    pending_.clear();
    state_ = TCubeTableState::Browsing;
}

void TCubeTable::FinishPendingRow() {
    if (state_ != TCubeTableState::Inserting)
        return;
    if (pendingSet_)
        PostRow();
    else
        CancelRow();
}

std::int32_t TCubeTable::RecordCount() const noexcept {
    return rowCount_;
}

void TCubeTable::MergeChanges() {
    CheckOpen();
    // Settled before the count is reset, because storing the row raises changeCount_ by one.
    FinishPendingRow();
    changeCount_ = 0;
}

std::string TCubeTable::DataPacket() const {
    CheckOpen();
    return BuildPacket(false);
}

// Leaves the table untouched: a pending row can be written as if it were the last one without
// being stored.
std::string TCubeTable::BuildPacket(bool withPendingRow) const {
    std::string packet;
    TDataPacketBuilder builder(packet);
    for (const Field& field : fields_)
        if (field.type == ftString)
            builder.StringField(field.name, field.size);
        else
            builder.IntegerField(field.name);
    const std::size_t width = fields_.size();
    const std::size_t rows = static_cast<std::size_t>(rowCount_) + (withPendingRow ? 1 : 0);
    builder.BeginRows(rows);
    for (std::size_t row = 0; row < rows; ++row) {
        // With 3 fields and 2 stored rows, row 1 starts at cells_[3]; row 2 exists only when the
        // pending row is included and is read from pending_.
        const Cell* cells =
            row < static_cast<std::size_t>(rowCount_) ? &cells_[row * width] : pending_.data();
        builder.BeginRow();
        for (std::size_t i = 0; i < width; ++i) {
            const Cell& cell = cells[i];
            // A null cell gets no attribute in its row.
            if (cell.isNull)
                continue;
            if (fields_[i].type == ftInteger)
                builder.IntegerCell(i, cell.integer);
            else
                builder.TextCell(i, std::string_view(cell.text.data(), cell.length));
        }
        builder.EndRow();
    }
    builder.Finish();
    return packet;
}

void TCubeTable::SaveDataFile(const std::string& path, std::int32_t format) {
    // State and format are checked before anything is built or created, so a refused call touches
    // neither file nor table.
    CheckOpen();
    if (format != kDataPacketXmlUtf8)
        rt::Raise<vela::EDSWriter>("Data file format %d is not supported", {format});
    // The packet, pending row included when it will be kept, is complete
    // before the file is touched; the row is stored only once the file has
    // been written, so a failed save leaves the table as it was.
    const bool keepPending = state_ == TCubeTableState::Inserting && pendingSet_;
    const std::string packet = BuildPacket(keepPending);
    rt::TFileStream file = rt::TFileStream::Create(path);
    std::size_t done = 0;
    while (done < packet.size()) {
        // One write takes the whole packet; a short write goes on with the rest
        // rather than leaving a cut file behind as a success.
        std::size_t n = file.Write(packet.data() + done, packet.size() - done);
        // Zero bytes means no progress; without this exit the loop would repeat the same write
        // forever.
        if (n == 0) {
            std::string reason =
                file.LastError() != 0 ? rt::OsErrorMessage(file.LastError()) : "Stream write error";
            rt::Raise<rt::EFWriteError>("Cannot write file \"%s\". %s",
                                        {rt::os::FullPath(path), reason});
        }
        done += n;
    }
    file.Close();
    // Stores the row under the same condition as keepPending, so table and file agree; a row with
    // no cell set is dropped and was not written either.
    FinishPendingRow();
}

} // namespace vela
