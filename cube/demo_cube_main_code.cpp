#include "cube/demo_cube_main_code.h"

#include "runtime/codepage.h"
#include "ruzAzuruz/ruzAzuruz.h"

#include <chrono>
#include <random>

namespace vela {
namespace {

using ruz::IXmlDocument;
using ruz::IXmlNode;
using ruz::Ref;

// Both letter lists hold y, so y turns up at vowel and at consonant places.
constexpr std::string_view kVowels = "aeiouy";
constexpr std::string_view kConsonants = "bcdfghjklmnpqrstvwxyz";

std::mt19937_64& Generator() {
    static std::mt19937_64 generator;
    return generator;
}

// A uniform draw from 0 to n - 1; n is at least 1 wherever it is called.
std::int32_t RandomBelow(std::int32_t n) {
    std::uniform_int_distribution<std::int32_t> draw(0, n - 1);
    return draw(Generator());
}

// Every read of the configuration starts at its document element; a document
// without one cannot say anything about the run.
Ref<IXmlNode> ConfigRoot(IXmlDocument& config) {
    Ref<IXmlNode> root = config.DocumentElement();
    if (!root)
        rt::Raise<EVelaPluginDemoCube>("Configuration has no document element");
    return root;
}

} // namespace

std::int32_t TVelaPluginDemoCube::Run(const std::string& configPath) {
    Ref<IXmlDocument> config = ruz::OpenXmlDocumentFile(configPath);
    // A configuration without elements is refused before the first line, as
    // one that does not parse is: nothing of the run could be read from it.
    ConfigRoot(*config);
    TCubeTable table;
    Randomize();
    DefineStructure(table);
    const std::int32_t rows = FillCube(table, *config);
    SaveCube(table, *config);
    return rows;
}

std::int32_t TVelaPluginDemoCube::DefineStructure(TCubeTable& table) {
    Log(TLogLevel::LOGX, "Creating data structure");
    AddField(table, "ID", ftInteger);
    AddField(table, "ParentCode", ftInteger);
    AddField(table, "ParentName", ftString);
    AddField(table, "ItemCodeXX", ftInteger);
    AddField(table, "ItemNameXX", ftString);
    table.CreateTable();
    const std::int32_t fields = table.FieldCount();
    Log(TLogLevel::LOGX, "Data structure ready (%d fields)", {fields});
    return fields;
}

void TVelaPluginDemoCube::AddField(TCubeTable& table, std::string_view name, TFieldType type) {
    table.DefineField(name, type);
}

std::int32_t TVelaPluginDemoCube::FillCube(TCubeTable& table, IXmlDocument& config) {
    Ref<IXmlNode> runParam = ConfigRoot(config)->GetOrAddChild("runParam");
    const std::string mode = rt::VariantToText(runParam->GetValueOf("dataMode"));
    // The mode is shown as read, before it is compared, so that a rejected
    // mode can be seen in the log as the host wrote it.
    Log(TLogLevel::LOGX, "Fill cube data, dataMode = %s", {mode});
    if (rt::SameTextAnsi(mode, "loadDemo"))
        FillDemoData(table, config);
    else if (rt::SameTextAnsi(mode, "loadData"))
        FillRandomData(table, config);
    else
        rt::Raise<EVelaPluginDemoCube>(
            "Unknown dataMode \"%s\", must be in [\"loadDemo\", \"loadData\"]", {mode});
    const std::int32_t rows = table.RecordCount();
    Log(TLogLevel::LOGX, "Fill cube data done (%d records)", {rows});
    return rows;
}

void TVelaPluginDemoCube::FillDemoData(TCubeTable& table, IXmlDocument&) {
    // Three groups of three items, the same in every run, so that a host can
    // check what it reads against a known cube.
    for (std::int32_t item = 1; item <= 9; ++item) {
        const std::int32_t group = (item - 1) / 3 + 1;
        AppendRecord(table, {item, group, "Group 0" + std::to_string(group), item,
                             "Item " + std::to_string(item)});
    }
}

void TVelaPluginDemoCube::FillRandomData(TCubeTable& table, IXmlDocument&) {
    const std::int32_t rows = RandomBelow(200) + 1;
    for (std::int32_t id = 0; id < rows; ++id) {
        // One statement per value: the draws happen in field order, so a
        // fixed seed always gives the same rows.
        const std::int32_t parentCode = RandomBelow(10);
        const std::string parentName = RandomWord(3, 7);
        const std::int32_t itemCode = RandomBelow(20);
        const std::string itemName = RandomWord(4, 10);
        AppendRecord(table, {id, parentCode, parentName, itemCode, itemName});
    }
}

std::string TVelaPluginDemoCube::RandomWord(std::int32_t shortest, std::int32_t longest) {
    if (shortest < 0 || longest <= shortest)
        rt::Raise<EVelaPluginDemoCube>("Word length bounds %d and %d give no word length",
                                       {shortest, longest});
    const std::int32_t length = RandomBelow(longest - shortest) + shortest + 1;
    std::string word;
    word.reserve(static_cast<std::size_t>(length));
    for (std::int32_t position = 0; position < length; ++position) {
        const std::string_view letters = position % 2 == 0 ? kVowels : kConsonants;
        word.push_back(letters[static_cast<std::size_t>(
            RandomBelow(static_cast<std::int32_t>(letters.size())))]);
    }
    return word;
}

std::int32_t TVelaPluginDemoCube::AppendRecord(TCubeTable& table,
                                               std::span<const rt::Variant> values) {
    table.AppendRow();
    try {
        std::int32_t position = 0;
        for (const rt::Variant& value : values)
            table.SetFieldValue(position++, value);
        table.PostRow();
    } catch (...) {
        // A half-set row must not be stored by a later append or save.
        table.CancelRow();
        throw;
    }
    return static_cast<std::int32_t>(values.size());
}

std::string TVelaPluginDemoCube::SaveCube(TCubeTable& table, IXmlDocument& config) {
    Ref<IXmlNode> runParam = ConfigRoot(config)->GetChildStrict("runParam");
    std::string path = runParam->GetChildStrict("dataFile")->ReadText();
    Log(TLogLevel::LOGX, "Saving data file to \"%s\"", {path});
    table.MergeChanges();
    table.SaveDataFile(path, kDataPacketXmlUtf8);
    return path;
}

void TVelaPluginDemoCube::Log(TLogLevel level, std::string_view format,
                              std::span<const rt::FormatArg> args) {
    WriteLog(level, format, args);
}

void TVelaPluginDemoCube::Randomize() {
    // Nanoseconds of two clocks: the wall clock differs between runs, the
    // steady clock adds bits the wall clock's resolution may round away.
    const auto wall =
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    const auto steady = static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    std::seed_seq seed{static_cast<std::uint32_t>(wall), static_cast<std::uint32_t>(wall >> 32),
                       static_cast<std::uint32_t>(steady),
                       static_cast<std::uint32_t>(steady >> 32)};
    Generator().seed(seed);
}

void TVelaPluginDemoCube::SeedRandom(std::uint64_t seed) {
    Generator().seed(seed);
}

} // namespace vela
