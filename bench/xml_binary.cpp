// The binary form at scale: a generated document of about 30 MB as text
// XML, built through the API, saved in the binary form and loaded back from
// a string and from a stream; and, for comparison, the same document's text
// form parsed. Throughput is in bytes of the form read or written; items are
// nodes, so the loads of the two forms compare per node.
#include "ruzAzuruz/exception.h"
#include "ruzAzuruz/ruzAzuruz.h"
#include "ruzAzuruz/stream.h"
#include "xml/binary/load.h"
#include "xml/internal/node.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace ruz;

// Rows of about 100 bytes of text each.
constexpr int kRows = 300000;
constexpr std::int64_t kNodesPerRow = 3; // row, name, the name's text

struct TSample {
    Ref<IXmlDocument> doc;
    std::string text;  // the same tree as text XML, written here by hand
    std::string image; // its binary form
};

std::string RowName(int i) {
    return "Name of item " + std::to_string(i);
}

// The tree through the API; its text form, written by hand, when `text` is
// given.
void Build(IXmlDocument& doc, std::string* text) {
    Ref<IXmlElement> root = doc.InitDocument("", "", "root");
    Ref<IXmlNameTable> names = doc.NodeNameTable();
    const XmlNameId row = names->NameToId("row"), id = names->NameToId("id"),
                    code = names->NameToId("code"), price = names->NameToId("price"),
                    ok = names->NameToId("ok"), name = names->NameToId("name");
    if (text)
        *text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n";
    for (int i = 0; i < kRows; ++i) {
        std::string codeText = "C";
        codeText += std::to_string(1000000 + i);
        const double priceValue = (i % 10000) / 4.0;
        Ref<IXmlElement> element = root->AddElementById(row);
        element->WriteIntAttrById(id, i);
        element->WriteStringAttrById(code, codeText);
        element->WriteFloatAttrById(price, priceValue);
        element->WriteBoolAttrById(ok, i % 3 != 0);
        element->AddElementById(name)->AddTextNode(RowName(i));
        if (text)
            *text += "  <row id=\"" + std::to_string(i) + "\" code=\"" + codeText + "\" price=\"" +
                     std::to_string(priceValue) + "\" ok=\"" + (i % 3 != 0 ? "True" : "False") +
                     "\"><name>" + RowName(i) + "</name></row>\n";
    }
    if (text)
        *text += "</root>\n";
}

const TSample& Sample() {
    static const TSample sample = [] {
        TSample s;
        s.doc = NewXmlDocument();
        Build(*s.doc, &s.text);
        s.image = s.doc->BinaryImage();
        return s;
    }();
    return sample;
}

void Report(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
    state.SetItemsProcessed(state.iterations() * kRows * kNodesPerRow);
    state.counters["form_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_SaveBinaryImage(benchmark::State& state) {
    const TSample& s = Sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.doc->BinaryImage());
    Report(state, s.image.size());
}

void BM_SaveBinaryToStream(benchmark::State& state) {
    const TSample& s = Sample();
    rt::TMemoryStream stream;
    for (auto _ : state) {
        stream.Seek(0, rt::SeekOrigin::Begin);
        s.doc->WriteBinaryToStream(stream, 0);
    }
    Report(state, s.image.size());
}

// Each load fills a fresh document; freeing the previous one is not timed.
template <class Load>
void TimeLoads(benchmark::State& state, std::size_t bytes, Load load) {
    Ref<IXmlDocument> doc;
    for (auto _ : state) {
        state.PauseTiming();
        doc = nullptr;
        // The allocator may put off part of that free until the next large
        // request; one here keeps the deferred work out of the timed load.
        benchmark::DoNotOptimize(std::make_unique<char[]>(1 << 20).get());
        doc = NewXmlDocument();
        state.ResumeTiming();
        try {
            load(*doc);
        } catch (const rt::Exception& error) {
            state.SkipWithError(error.Message().c_str());
            return;
        }
    }
    Report(state, bytes);
}

void BM_LoadBinaryFromString(benchmark::State& state) {
    const TSample& s = Sample();
    TimeLoads(state, s.image.size(), [&](IXmlDocument& doc) { doc.ReadBinaryFromString(s.image); });
}

void BM_LoadBinaryFromStream(benchmark::State& state) {
    const TSample& s = Sample();
    TimeLoads(state, s.image.size(), [&](IXmlDocument& doc) {
        rt::TViewStream stream(s.image);
        stream.Seek(14, rt::SeekOrigin::Begin); // past the signature, as ReadFromStream leaves it
        LoadBinaryFromStream(doc, stream);
    });
}

// What any load of this tree costs at least: making its nodes, attributes
// and values.
void BM_BuildSameTreeThroughTheApi(benchmark::State& state) {
    const TSample& s = Sample();
    TimeLoads(state, s.image.size(), [](IXmlDocument& doc) { Build(doc, nullptr); });
}

void BM_LoadTextFromString(benchmark::State& state) {
    const TSample& s = Sample();
    TimeLoads(state, s.text.size(), [&](IXmlDocument& doc) { doc.ReadFromString(s.text); });
}

BENCHMARK(BM_SaveBinaryImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveBinaryToStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBinaryFromString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBinaryFromStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildSameTreeThroughTheApi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTextFromString)->Unit(benchmark::kMillisecond);

} // namespace
