#include "measure.h"

#include "runtime/child_process.h"
#include "ruzAzuruz/xml_library.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace bench {

namespace {

template <class Action>
double Seconds(Action action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The heap may put off part of a large free until the next large request;
// one here, before a timed load, keeps work left over from the previous
// library's free out of this library's figures.
void Settle() {
    // Held in a volatile so that the compiler cannot drop the pair of calls.
    void* volatile request = std::malloc(1 << 20);
    std::free(request);
}

void Cycles(TLibrary& library, std::string_view input, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) {
        library.Load(input);
        library.Free();
    }
}

// Doubles the count until a sample takes 10 ms (20 at most): long enough
// that the clock and a stray interruption weigh little, short enough that
// the libraries take turns often. The count then stays for the whole run,
// so that every sample of a library does the same work.
std::int64_t CyclesPerSample(TLibrary& library, std::string_view input) {
    constexpr double kSampleSeconds = 0.010;
    std::int64_t count = 1;
    while (Seconds([&] { Cycles(library, input, count); }) < kSampleSeconds &&
           count < (std::int64_t{1} << 30))
        count *= 2;
    return count;
}

double FirstLoadInChild(const TRun& run, const std::string& program) {
    rt::TChildProcess child =
        rt::TChildProcess::Start({program, "--child", std::to_string(run.index), run.inputPath,
                                  std::to_string(ruz::GetProcessCodePage())});
    const std::optional<int> code = child.WaitForExit(std::chrono::minutes(10));
    double seconds = 0;
    std::istringstream printed(child.StdOut());
    if (code != 0 || !(printed >> seconds))
        throw std::runtime_error("the child process loading " + run.inputPath + " with " +
                                 run.library->Name() + " failed: " + child.StdErr());
    return seconds;
}

} // namespace

// One block of the file's size, read at once: a string grown while reading
// would leave freed memory in the heap that a first load then gets without
// the page faults a fresh process pays.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    std::string bytes(file ? static_cast<std::size_t>(file.tellg()) : 0, '\0');
    if (!file.seekg(0) || !file.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        throw std::runtime_error("cannot read " + path);
    return bytes;
}

double TSamples::Median() const {
    std::vector<double> sorted = values_;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t middle = sorted.size() / 2;
    return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

double TSamples::Min() const {
    return *std::min_element(values_.begin(), values_.end());
}

double TSamples::Max() const {
    return *std::max_element(values_.begin(), values_.end());
}

void Measure(std::vector<TRun>& all, const TRounds& rounds, const std::string& program,
             const std::string& document) {
    std::vector<std::reference_wrapper<TRun>> runs;
    for (TRun& run : all)
        if (run.rejected.empty())
            runs.push_back(run);
    // Once unmeasured: code and lazily made tables are in place, the heap has
    // grown to its working size.
    for (TRun& run : runs) {
        run.library->Load(run.input);
        if (run.library->KeepsDocument())
            run.savedBytes = run.library->Save();
        run.library->Free();
    }
    // The free is counted too: what a library makes for a new document, and
    // gives back only when it goes, is part of what each load costs.
    for (TRun& run : runs) {
        run.library->ReleaseCaches();
        Settle();
        alloc::Start();
        run.library->Load(run.input);
        run.memory = alloc::Now();
        run.library->Free();
        run.cycleCalls = alloc::Now().calls;
        alloc::Stop();
    }
    if (rounds.cycles)
        for (TRun& run : runs)
            run.cyclesPerSample = CyclesPerSample(*run.library, run.input);
    for (int round = 1; round <= rounds.warm; ++round) {
        std::cerr << document << ": warm round " << round << " of " << rounds.warm << '\n';
        for (TRun& run : runs) {
            Settle();
            if (rounds.cycles) {
                run.cycles.Add(
                    Seconds([&] { Cycles(*run.library, run.input, run.cyclesPerSample); }));
                continue;
            }
            run.warmLoad.Add(Seconds([&] { run.library->Load(run.input); }));
            if (!run.library->KeepsDocument())
                continue;
            run.teardown.Add(Seconds([&] { run.library->Free(); }));
            // Saved from a document of its own: what a save may leave in the
            // tree stays out of the teardown above.
            run.library->Load(run.input);
            run.save.Add(Seconds([&] { run.library->Save(); }));
            run.library->Free();
        }
    }
    for (int round = 1; round <= rounds.fresh; ++round) {
        std::cerr << document << ": first-load round " << round << " of " << rounds.fresh << '\n';
        for (TRun& run : runs)
            run.firstLoad.Add(FirstLoadInChild(run, program));
    }
}

void LoadOnceInThisProcess(TLibrary& library, const std::string& path) {
    const std::string input = ReadFile(path);
    const double seconds = Seconds([&] { library.Load(input); });
    std::printf("%.9f\n", seconds);
}

} // namespace bench
