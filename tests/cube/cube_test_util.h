// Tables the cube tests share: the cube's five fields, and rows appended the
// way the cube builder appends them.
#pragma once

#include "cube/cube_table.h"

#include <initializer_list>
#include <string>

namespace vela::test {

/// A created table with the cube's five fields.
inline void DefineCube(TCubeTable& table) {
    table.DefineField("ID", ftInteger);
    table.DefineField("ParentCode", ftInteger);
    table.DefineField("ParentName", ftString);
    table.DefineField("ItemCodeXX", ftInteger);
    table.DefineField("ItemNameXX", ftString);
    table.CreateTable();
}

/// One stored row; values go to the fields in order.
inline void AddRow(TCubeTable& table, std::initializer_list<rt::Variant> values) {
    table.AppendRow();
    std::int32_t position = 0;
    for (const rt::Variant& value : values)
        table.SetFieldValue(position++, value);
    table.PostRow();
}

/// The ROW elements of a packet, from the ROWDATA start tag to its end tag.
inline std::string RowsOf(const std::string& packet) {
    const std::string open = "<ROWDATA>", close = "</ROWDATA>";
    auto start = packet.find(open);
    auto end = packet.rfind(close);
    if (start == std::string::npos || end == std::string::npos || end < start)
        return "(no ROWDATA)";
    start += open.size();
    return packet.substr(start, end - start);
}

} // namespace vela::test
