// Short texts in values: loading a records document whose attribute values
// are almost all short and whose texts are half short, half long (as a data
// export looks), with the heap blocks each element costs; and the Variant on
// its own, made and copied with a short and a long text.
//
// Allocations are counted by replacing the global allocation function, so
// "allocs_per_element" is every heap block a load asks for, divided by the
// elements it makes.
#include "ruzAzuruz/ruzAzuruz.h"
#include "ruzAzuruz/variant.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {

std::atomic<std::int64_t> gAllocations{0};

// Out of line, so that the compiler does not see a malloc paired with an
// operator delete and warn of a mismatch.
[[gnu::noinline]] void* Allocate(std::size_t size) noexcept {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
[[gnu::noinline]] void Release(void* memory) noexcept {
    std::free(memory);
}

} // namespace

// The default array and nothrow forms call these.
void* operator new(std::size_t size) {
    if (void* memory = Allocate(size))
        return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    Release(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    Release(memory);
}

namespace {

using namespace ruz;

constexpr int kRecords = 100000;
constexpr int kElementsPerRecord = 3; // rec, name, note

// Seven attributes of up to 14 bytes and one longer one per record; the
// name's text is short, the note's long.
const std::string& RecordsText() {
    static const std::string text = [] {
        std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<records>\n";
        for (int i = 0; i < kRecords; ++i) {
            const std::string n = std::to_string(100000 + i);
            s += "  <rec id=\"" + n + "\" type=\"order\" state=\"" + (i % 3 ? "open" : "closed") +
                 "\" qty=\"" + std::to_string(i % 50) + "\" price=\"" + std::to_string(i % 997) +
                 ".50\" date=\"2024-03-05\" ref=\"K-" + n +
                 "\" origin=\"warehouse north, gate 4\">\n"
                 "    <name>Widget " +
                 n +
                 "</name>\n"
                 "    <note>Delivered in two parts; the second part follows next week</note>\n"
                 "  </rec>\n";
        }
        s += "</records>\n";
        return s;
    }();
    return text;
}

void BM_LoadRecordsWithShortValues(benchmark::State& state) {
    const std::string& text = RecordsText();
    std::int64_t allocations = 0;
    Ref<IXmlDocument> doc;
    for (auto _ : state) {
        state.PauseTiming();
        doc = nullptr;
        doc = NewXmlDocument();
        const std::int64_t before = gAllocations.load();
        state.ResumeTiming();
        doc->ReadFromString(text);
        allocations = gAllocations.load() - before;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.counters["allocs_per_element"] =
        static_cast<double>(allocations) / (kRecords * kElementsPerRecord);
}
BENCHMARK(BM_LoadRecordsWithShortValues)->Unit(benchmark::kMillisecond);

void BM_MakeVariant(benchmark::State& state, std::string text) {
    for (auto _ : state) {
        rt::Variant value(text);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK_CAPTURE(BM_MakeVariant, short_text, std::string("active"));
BENCHMARK_CAPTURE(BM_MakeVariant, long_text, std::string("warehouse north, gate 4"));

void BM_CopyVariant(benchmark::State& state, std::string text) {
    const rt::Variant value(text);
    for (auto _ : state) {
        rt::Variant copy(value);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK_CAPTURE(BM_CopyVariant, short_text, std::string("active"));
BENCHMARK_CAPTURE(BM_CopyVariant, long_text, std::string("warehouse north, gate 4"));

// Kind() is asked on every value any operation touches.
void BM_KindOfValues(benchmark::State& state) {
    const rt::Variant values[] = {rt::Variant("active"), rt::Variant(7), rt::Variant(2.5),
                                  rt::Variant("warehouse north, gate 4"), rt::Variant()};
    for (auto _ : state) {
        int texts = 0;
        for (const rt::Variant& value : values) {
            benchmark::DoNotOptimize(&value);
            texts += value.Kind() == rt::VariantKind::String;
        }
        benchmark::DoNotOptimize(texts);
    }
}
BENCHMARK(BM_KindOfValues);

} // namespace
