// Saves a cube table described in a text file, for the test that reads the
// data packet back with a standard XML parser.
//
//   cube_packet_writer <description> <data file>
//
// Description: the first line lists the fields as <name in hex>:<type code>;
// every further line is one row of cells, "-" for null, "i<decimal>" for an
// integer and "s<bytes in hex>" for 8-bit text. Items are separated by blanks.
#include "cube/cube_table.h"
#include "runtime/codepage.h"
#include "ruzAzuruz/exception.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

std::string FromHex(const std::string& hex) {
    if (hex.size() % 2 != 0)
        throw std::runtime_error("odd hex text");
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

rt::Variant Cell(const std::string& item) {
    if (item == "-")
        return rt::Variant::Null();
    if (!item.empty() && item[0] == 'i')
        return rt::Variant(static_cast<std::int32_t>(std::stol(item.substr(1))));
    if (!item.empty() && item[0] == 's')
        return rt::Variant(FromHex(item.substr(1)));
    throw std::runtime_error("bad cell: " + item);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: cube_packet_writer <description> <data file>\n";
        return 2;
    }
    try {
        // The table's texts are the program's: Windows-1252.
        rt::SetProcessCodePage(1252);
        std::ifstream in(argv[1], std::ios::binary);
        std::string line;
        if (!std::getline(in, line))
            throw std::runtime_error("no field line");
        vela::TCubeTable table;
        std::istringstream fields(line);
        for (std::string item; fields >> item;) {
            auto colon = item.find(':');
            table.DefineField(FromHex(item.substr(0, colon)),
                              static_cast<vela::TFieldType>(std::stoi(item.substr(colon + 1))));
        }
        table.CreateTable();
        while (std::getline(in, line)) {
            std::istringstream cells(line);
            table.AppendRow();
            std::int32_t position = 0;
            for (std::string item; cells >> item;)
                table.SetFieldValue(position++, Cell(item));
            table.PostRow();
        }
        table.MergeChanges();
        table.SaveDataFile(argv[2], vela::kDataPacketXmlUtf8);
    } catch (const rt::Exception& error) {
        std::cerr << error.ClassName() << ": " << error.Message() << "\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
