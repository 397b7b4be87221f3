// The XML data packet that the host application reads: a UTF-8 document
// without line breaks, whose every byte is fixed (declaration, element and
// attribute order, type names, number forms, escapes). The builder appends
// the packet piece by piece to one caller-owned buffer; cells are converted
// and escaped straight into it, without a text object per cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vela {

/// The name a field is written under: each blank and each of ! # $ % ( ) * ?
/// becomes "_".
std::string WrittenFieldName(std::string_view name);

/// True when a written field name (8-bit, process code page) can stand as an
/// attribute name in the packet: a non-empty XML name without a colon, so
/// that namespace-aware readers accept it too.
bool IsWritableFieldName(std::string_view writtenName) noexcept;

class TDataPacketBuilder {
public:
    /// Replaces the contents of `out` with the start of a packet, up to and
    /// including the FIELDS start tag. `out` must outlive the builder.
    explicit TDataPacketBuilder(std::string& out);

    // The fields, in field order; `name` is the field's own name, from which
    // the written name is derived.
    void IntegerField(std::string_view name);
    void StringField(std::string_view name, std::int32_t width);

    /// Closes the metadata and opens ROWDATA; reserves room for `rows` rows of
    /// ordinary text so that the buffer grows at most rarely afterwards.
    void BeginRows(std::size_t rows);

    // One ROW element; cells are given in field order, a null cell is skipped.
    // `field` is the 0-based position of a field added above.
    void BeginRow();
    void IntegerCell(std::size_t field, std::int32_t value);
    /// `text` is 8-bit text in the process code page.
    void TextCell(std::size_t field, std::string_view text);
    void EndRow();

    /// Closes ROWDATA and DATAPACKET; the packet is then complete.
    void Finish();

private:
    void Field(std::string_view name, std::string_view type, std::int32_t width);
    void AppendEscaped(std::string_view text);

    std::string& out_;
    /// UTF-8 written names, each with the blank before and "=\"" after it:
    /// the exact bytes that open a cell's attribute.
    std::vector<std::string> cellPrefixes_;
    std::size_t rowEstimate_ = 0;
};

} // namespace vela
