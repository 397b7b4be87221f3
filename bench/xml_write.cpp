// Saving a generated document of about 30 MB as text XML: streamed into
// memory and into a file in both layout modes, and as one string.
#include "ruzAzuruz/ruzAzuruz.h"
#include "ruzAzuruz/stream.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

// Items of the kind a configuration or data export holds: typed attributes,
// short texts with the odd character to escape or convert, and a comment now
// and then. About 310 bytes each laid out; 100,000 of them make ~30 MB.
constexpr int kItems = 100000;

ruz::Ref<ruz::IXmlDocument> MakeDocument() {
    ruz::Ref<ruz::IXmlDocument> doc = ruz::NewXmlDocument();
    ruz::Ref<ruz::IXmlElement> root = doc->InitDocument("", "", "catalog");
    const std::string words[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta"};
    for (int i = 0; i < kItems; ++i) {
        ruz::Ref<ruz::IXmlElement> item = root->AddElement("item");
        item->WriteIntAttr("id", i);
        item->WriteStringAttr("code", "C-" + std::to_string(i * 7919 % 100000));
        item->WriteFloatAttr("price", i * 0.25);
        item->WriteBoolAttr("active", i % 3 != 0);
        const std::string& word = words[i % 7];
        item->AddElement("name")->AddTextNode(word + " " + std::to_string(i));
        item->AddElement("note")->AddTextNode("Size < 10 & weight > 2, \"fragile\" " + word);
        item->AddElement("label")->AddTextNode("caf\xE9 \x80" + std::to_string(i % 100));
        ruz::Ref<ruz::IXmlElement> tags = item->AddElement("tags");
        for (int t = 0; t < 3; ++t)
            tags->AddElement("tag")->WriteText(words[(i + t) % 7]);
        if (i % 10 == 0)
            item->AddCommentNode(" checked ");
    }
    return doc;
}

ruz::IXmlDocument& Document() {
    static ruz::Ref<ruz::IXmlDocument> doc = MakeDocument();
    return *doc;
}

void SaveToMemory(benchmark::State& state, bool keepWhitespace) {
    ruz::IXmlDocument& doc = Document();
    doc.SetKeepWhitespace(keepWhitespace);
    rt::TMemoryStream stream;
    for (auto _ : state) {
        // Rewound rather than new: the stream's growth is not the writer's.
        stream.Seek(0, rt::SeekOrigin::Begin);
        doc.WriteToStream(stream);
        benchmark::DoNotOptimize(stream.Data().data());
    }
    state.SetBytesProcessed(state.iterations() * stream.Size());
    state.counters["MB"] = static_cast<double>(stream.Size()) / 1e6;
}

void BM_SaveToMemory(benchmark::State& state) {
    SaveToMemory(state, false);
}
BENCHMARK(BM_SaveToMemory)->Unit(benchmark::kMillisecond);

void BM_SaveToMemoryKeepWhitespace(benchmark::State& state) {
    SaveToMemory(state, true);
}
BENCHMARK(BM_SaveToMemoryKeepWhitespace)->Unit(benchmark::kMillisecond);

void BM_SaveToFile(benchmark::State& state) {
    ruz::IXmlDocument& doc = Document();
    doc.SetKeepWhitespace(false);
    const std::string path =
        (std::filesystem::temp_directory_path() / "bench_xml_write.xml").string();
    for (auto _ : state)
        doc.WriteToFile(path);
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMillisecond);

void BM_MarkupText(benchmark::State& state) {
    ruz::IXmlDocument& doc = Document();
    doc.SetKeepWhitespace(false);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = doc.MarkupText();
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_MarkupText)->Unit(benchmark::kMillisecond);

} // namespace
