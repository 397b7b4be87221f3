// The cube table at the size the program uses at most: 200 rows of the five
// cube fields, built row by row, turned into the data packet, and saved.
#include "cube/cube_table.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Rows per table and words per list alike: Fill reads words[i] and words[kRows - 1 - i], so the
// list must hold at least this many.
constexpr int kRows = 200;

// Words like the random ones of the program: 4 to 10 lowercase letters.
std::vector<std::string> MakeWords() {
    const std::string vowels = "aeiouy", consonants = "bcdfghjklmnpqrstvwxyz";
    std::vector<std::string> words;
    for (int i = 0; i < kRows; ++i) {
        std::string word;
        // i % 7 runs from 0 to 6, which gives the lengths 4 to 10. Even positions take a vowel and
        // odd ones a consonant, so row 0 becomes "acif". Nothing is random, so each run measures
        // the same data.
        for (int p = 0; p < 4 + i % 7; ++p)
            word += p % 2 ? consonants[(i * 7 + p) % consonants.size()]
                          : vowels[(i + p) % vowels.size()];
        words.push_back(word);
    }
    return words;
}

// Expects a new table. The numbers 0 to 4 given to SetFieldValue follow the order of the
// definitions here, so a field moved or inserted means renumbering them.
void Fill(vela::TCubeTable& table, const std::vector<std::string>& words) {
    table.DefineField("ID", vela::ftInteger);
    table.DefineField("ParentCode", vela::ftInteger);
    table.DefineField("ParentName", vela::ftString);
    table.DefineField("ItemCodeXX", vela::ftInteger);
    table.DefineField("ItemNameXX", vela::ftString);
    table.CreateTable();
    for (int i = 0; i < kRows; ++i) {
        table.AppendRow();
        table.SetFieldValue(0, i);
        table.SetFieldValue(1, i % 10);
        table.SetFieldValue(2, rt::Variant(words[static_cast<std::size_t>(i)]));
        table.SetFieldValue(3, i % 20);
        // Taken from the far end of the list: row 0 gets words[199]. As i never equals 199 - i,
        // the two texts of a row come from different entries.
        table.SetFieldValue(4, rt::Variant(words[static_cast<std::size_t>(kRows - 1 - i)]));
        table.PostRow();
    }
    table.MergeChanges();
}

void BM_FillTable(benchmark::State& state) {
    const auto words = MakeWords();
    for (auto _ : state) {
        // Making and destroying the table are timed along with filling it; only the words are made
        // beforehand.
        vela::TCubeTable table;
        Fill(table, words);
        benchmark::DoNotOptimize(table.RecordCount());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FillTable);

void BM_BuildPacketInMemory(benchmark::State& state) {
    vela::TCubeTable table;
    // Filled once before the loop, so the time is that of DataPacket alone.
    Fill(table, MakeWords());
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string packet = table.DataPacket();
        bytes = packet.size();
        benchmark::DoNotOptimize(packet.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_BuildPacketInMemory);

void BM_BuildAndSave(benchmark::State& state) {
    const auto words = MakeWords();
    const std::string path =
        (std::filesystem::temp_directory_path() / "bench_cube_table.xml").string();
    for (auto _ : state) {
        vela::TCubeTable table;
        Fill(table, words);
        table.SaveDataFile(path, vela::kDataPacketXmlUtf8);
    }
    // Each pass saves to the same path, so one removal after the loop is enough.
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_BuildAndSave);

} // namespace
