// Growth of the parse with breadth: one element with N attributes, and N
// sibling elements with N distinct names. Both should fit a linear model
// (the "BigO" line of the report); a quadratic attribute check or a name
// table that stops growing shows up as N^2.
#include "ruzAzuruz/ruzAzuruz.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string WideElement(std::int64_t attributes) {
    std::string text = "<a";
    for (std::int64_t i = 0; i < attributes; ++i)
        text += " n" + std::to_string(i) + "='" + std::to_string(i) + "'";
    return text + "/>";
}

// N elements named e0, e1, ... or, for comparison, N elements with names of
// the same length that repeat: the difference is the name table's share.
std::string ManyNames(std::int64_t names, bool distinct) {
    std::string text = "<r>";
    for (std::int64_t i = 0; i < names; ++i)
        text += "<e" + std::to_string(distinct ? i : i % 64 + 10000000) + "/>";
    return text + "</r>";
}

void Load(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        ruz::Ref<ruz::IXmlDocument> document = ruz::NewXmlDocument();
        document->ReadFromString(text);
        benchmark::DoNotOptimize(document.get());
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Sizes from 1,024 up by factors of 4, for the complexity fit.
void Sizes(benchmark::internal::Benchmark* b, std::int64_t largest) {
    b->RangeMultiplier(4)->Range(1 << 10, largest)->Unit(benchmark::kMillisecond)->Complexity();
}

void BM_ParseAttributes(benchmark::State& state) {
    Load(state, WideElement(state.range(0)));
}
BENCHMARK(BM_ParseAttributes)->Apply([](auto* b) { Sizes(b, 1 << 18); });

void BM_ParseDistinctNames(benchmark::State& state) {
    Load(state, ManyNames(state.range(0), true));
}
BENCHMARK(BM_ParseDistinctNames)->Apply([](auto* b) { Sizes(b, 1 << 19); });

void BM_ParseRepeatedNames(benchmark::State& state) {
    Load(state, ManyNames(state.range(0), false));
}
BENCHMARK(BM_ParseRepeatedNames)->Apply([](auto* b) { Sizes(b, 1 << 19); });

} // namespace
