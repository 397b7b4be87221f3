// The cube builder (demoCubeMainCode): the program's work. From the path of
// an XML configuration it builds the demonstration cube, fills it with the
// nine fixed rows ("loadDemo") or with 1 to 200 random rows ("loadData"), and
// saves it as the data file the host reads. Progress goes to the console log
// at LOGX; every failure is an error that travels on to the entry.
//
// The configuration's shape (the document element's name is not tested):
//   <anyName><runParam><dataMode>loadDemo</dataMode>
//                      <dataFile>path</dataFile></runParam></anyName>
//
// Decisions of this implementation, beyond the operations' contracts:
//   * A configuration document without any element (an empty file, or only
//     comments and instructions) has nothing to read the run parameters from:
//     EVelaPluginDemoCube "Configuration has no document element". Run checks
//     this right after the load, before its first line, as it does for a file
//     that does not parse; FillCube and SaveCube check it too.
//   * The data mode is the value of dataMode turned into text by the run
//     time's Variant conversion; a value that has no text (null, possible only
//     in the binary form) fails with that conversion's error.
//   * RandomWord needs 0 <= shortest < longest; other bounds give no word
//     length and raise EVelaPluginDemoCube "Word length bounds %d and %d give
//     no word length".
#pragma once

#include "cube/cube_errors.h"
#include "cube/cube_table.h"
#include "log/simple_logs.h"
#include "runtime/format.h"
#include "ruzAzuruz/exception.h"
#include "ruzAzuruz/variant.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace ruz {
class IXmlDocument;
}

namespace vela {

class TVelaPluginDemoCube {
public:
    TVelaPluginDemoCube() = delete;

    /// The whole build: loads the configuration, fills the cube, saves the
    /// data file. Returns the number of rows. The table and the document are
    /// freed also when a step fails.
    static std::int32_t Run(const std::string& configPath);
    /// Defines the five fields and creates the table; returns the field count.
    static std::int32_t DefineStructure(TCubeTable& table);
    static void AddField(TCubeTable& table, std::string_view name, TFieldType type);
    /// Reads runParam\dataMode (adding an empty runParam to the document in
    /// memory when there is none) and fills the table; returns its row count.
    /// Raises EVelaPluginDemoCube for a mode other than loadDemo and loadData
    /// in any letter case.
    static std::int32_t FillCube(TCubeTable& table, ruz::IXmlDocument& config);
    /// The nine fixed rows; the configuration is not read.
    static void FillDemoData(TCubeTable& table, ruz::IXmlDocument& config);
    /// 1 to 200 random rows; the configuration is not read.
    static void FillRandomData(TCubeTable& table, ruz::IXmlDocument& config);
    /// A lower-case word of shortest + 1 to longest letters, vowel first, then
    /// consonant and vowel in turn.
    static std::string RandomWord(std::int32_t shortest, std::int32_t longest);
    /// Appends one row, the values going to the fields in order; a row that
    /// fails is cancelled before the failure goes on. Returns the value count.
    static std::int32_t AppendRecord(TCubeTable& table, std::span<const rt::Variant> values);
    static std::int32_t AppendRecord(TCubeTable& table, std::initializer_list<rt::Variant> values) {
        return AppendRecord(table, std::span<const rt::Variant>(values.begin(), values.size()));
    }
    /// Saves the table to the path in runParam\dataFile, used exactly as read,
    /// and returns that path. A missing runParam or dataFile raises
    /// "Error: Child node "%s" not found" and writes nothing.
    static std::string SaveCube(TCubeTable& table, ruz::IXmlDocument& config);
    /// Hands everything unchanged to WriteLog.
    static void Log(TLogLevel level, std::string_view format, std::span<const rt::FormatArg> args);
    static void Log(TLogLevel level, std::string_view format,
                    std::initializer_list<rt::FormatArg> args = {}) {
        Log(level, format, std::span<const rt::FormatArg>(args.begin(), args.size()));
    }

    // The process's one random generator, used by the main thread only.
    /// Seeds it from the high-resolution clock, so that runs started within
    /// the same second differ. Run does this once per run.
    static void Randomize();
    /// Seeds it with a fixed value, so that the draws can be repeated.
    static void SeedRandom(std::uint64_t seed);
};

} // namespace vela
