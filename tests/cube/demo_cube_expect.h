// What the cube builder's tests compare against: the demo cube's data packet
// byte for byte, the shape of random rows, and the log lines of a run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace vela::test {

/// The data packet of the nine demonstration rows, written out in full here
/// so that no code of the program produces its own expectation.
inline std::string DemoPacket() {
    std::string packet = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>  "
                         "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                         "<FIELD attrname=\"ID\" fieldtype=\"i4\"/>"
                         "<FIELD attrname=\"ParentCode\" fieldtype=\"i4\"/>"
                         "<FIELD attrname=\"ParentName\" fieldtype=\"string\" WIDTH=\"20\"/>"
                         "<FIELD attrname=\"ItemCodeXX\" fieldtype=\"i4\"/>"
                         "<FIELD attrname=\"ItemNameXX\" fieldtype=\"string\" WIDTH=\"20\"/>"
                         "</FIELDS><PARAMS/></METADATA><ROWDATA>";
    const char* rows[] = {
        R"(<ROW ID="1" ParentCode="1" ParentName="Group 01" ItemCodeXX="1" ItemNameXX="Item 1"/>)",
        R"(<ROW ID="2" ParentCode="1" ParentName="Group 01" ItemCodeXX="2" ItemNameXX="Item 2"/>)",
        R"(<ROW ID="3" ParentCode="1" ParentName="Group 01" ItemCodeXX="3" ItemNameXX="Item 3"/>)",
        R"(<ROW ID="4" ParentCode="2" ParentName="Group 02" ItemCodeXX="4" ItemNameXX="Item 4"/>)",
        R"(<ROW ID="5" ParentCode="2" ParentName="Group 02" ItemCodeXX="5" ItemNameXX="Item 5"/>)",
        R"(<ROW ID="6" ParentCode="2" ParentName="Group 02" ItemCodeXX="6" ItemNameXX="Item 6"/>)",
        R"(<ROW ID="7" ParentCode="3" ParentName="Group 03" ItemCodeXX="7" ItemNameXX="Item 7"/>)",
        R"(<ROW ID="8" ParentCode="3" ParentName="Group 03" ItemCodeXX="8" ItemNameXX="Item 8"/>)",
        R"(<ROW ID="9" ParentCode="3" ParentName="Group 03" ItemCodeXX="9" ItemNameXX="Item 9"/>)",
    };
    for (const char* row : rows)
        packet += row;
    packet += "</ROWDATA></DATAPACKET>";
    return packet;
}

/// One row of the cube as the data packet shows it.
struct CubeRow {
    std::int32_t id;
    std::int32_t parentCode;
    std::string parentName;
    std::int32_t itemCode;
    std::string itemName;
};

/// The rows of a cube packet whose names are plain lower-case words; rows of
/// any other form end the list early, which the caller sees as missing rows
/// (`complete` false).
inline std::vector<CubeRow> RandomRowsOf(const std::string& packet, bool& complete) {
    static const std::regex row(R"re(<ROW ID="(\d+)" ParentCode="(\d+)" ParentName="([a-z]*)" )re"
                                R"re(ItemCodeXX="(\d+)" ItemNameXX="([a-z]*)"/>)re");
    const std::string open = "<ROWDATA>", close = "</ROWDATA></DATAPACKET>";
    std::vector<CubeRow> rows;
    complete = false;
    auto start = packet.find(open);
    if (start == std::string::npos || packet.size() < close.size() ||
        packet.compare(packet.size() - close.size(), close.size(), close) != 0)
        return rows;
    auto at = packet.cbegin() + static_cast<std::ptrdiff_t>(start + open.size());
    const auto end = packet.cend() - static_cast<std::ptrdiff_t>(close.size());
    std::smatch match;
    while (at != end &&
           std::regex_search(at, end, match, row, std::regex_constants::match_continuous)) {
        rows.push_back(
            {std::stoi(match[1]), std::stoi(match[2]), match[3], std::stoi(match[4]), match[5]});
        at = match[0].second;
    }
    complete = at == end;
    return rows;
}

/// A made-up word: `minLength` to `maxLength` letters, a vowel at every even
/// position and a consonant at every odd one.
inline bool IsRandomWord(std::string_view word, std::size_t minLength, std::size_t maxLength) {
    constexpr std::string_view vowels = "aeiouy", consonants = "bcdfghjklmnpqrstvwxyz";
    if (word.size() < minLength || word.size() > maxLength)
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if ((i % 2 == 0 ? vowels : consonants).find(word[i]) == std::string_view::npos)
            return false;
    return true;
}

/// The ranges and shapes every random cube keeps: 1 to 200 rows, IDs 0 to
/// n - 1 in order, codes 0..9 and 0..19, words of 4-7 and 5-10 letters.
inline ::testing::AssertionResult IsRandomCube(const std::string& packet) {
    bool complete = false;
    const std::vector<CubeRow> rows = RandomRowsOf(packet, complete);
    if (!complete)
        return ::testing::AssertionFailure()
               << "rows of another form after row " << rows.size() << " in " << packet;
    if (rows.empty() || rows.size() > 200)
        return ::testing::AssertionFailure() << rows.size() << " rows";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CubeRow& r = rows[i];
        if (r.id != static_cast<std::int32_t>(i) || r.parentCode > 9 || r.itemCode > 19 ||
            !IsRandomWord(r.parentName, 4, 7) || !IsRandomWord(r.itemName, 5, 10))
            return ::testing::AssertionFailure()
                   << "row " << i << ": ID=" << r.id << " ParentCode=" << r.parentCode
                   << " ParentName=" << r.parentName << " ItemCodeXX=" << r.itemCode
                   << " ItemNameXX=" << r.itemName;
    }
    return ::testing::AssertionSuccess();
}

/// The builder's log lines, with masked time stamps, for each step it logs.
inline std::string LogLine(std::string_view message) {
    return "[HH:NN:SS] [LOGX] " + std::string(message) + "\r\n";
}
inline std::string StructureLines() {
    return LogLine("Creating data structure") + LogLine("Data structure ready (5 fields)");
}
inline std::string ModeLine(std::string_view mode) {
    return LogLine("Fill cube data, dataMode = " + std::string(mode));
}
inline std::string FillDoneLine(int rows) {
    return LogLine("Fill cube data done (" + std::to_string(rows) + " records)");
}
inline std::string SaveLine(std::string_view path) {
    return LogLine("Saving data file to \"" + std::string(path) + "\"");
}

} // namespace vela::test
