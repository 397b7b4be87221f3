// Taking the samples: every library on the same bytes of one document, in
// rounds that visit each library in turn, so that a busy spell of a shared
// machine spreads over all of them instead of landing on one.
#pragma once

#include "alloc_counter.h"
#include "library.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

/// Seconds per sample.
class TSamples {
public:
    void Add(double seconds) { values_.push_back(seconds); }
    bool Empty() const noexcept { return values_.empty(); }
    std::size_t Count() const noexcept { return values_.size(); }
    double Median() const;
    double Min() const;
    double Max() const;

private:
    std::vector<double> values_;
};

/// One library on one document.
struct TRun {
    TLibrary* library = nullptr;
    std::size_t index = 0; // in MakeLibraries' order, which names it to a child process
    std::string input;     // the bytes it loads
    std::string inputPath; // the same bytes in a file, for the child processes
    std::string rejected;  // the library's known limit that keeps it from loading them

    TSamples warmLoad, firstLoad, save, teardown;
    std::size_t savedBytes = 0;
    alloc::TStats memory;        // of one load
    std::int64_t cycleCalls = 0; // heap requests of one load and its free
    TSamples cycles;             // of a small document: `cyclesPerSample` loads and frees each
    std::int64_t cyclesPerSample = 0;
};

/// Below this size a document is measured as a program loads its
/// configuration: a warm sample is many loads and frees in a row, since one
/// load takes microseconds, less than the clock and the turns between the
/// libraries can resolve.
constexpr std::size_t kSmallDocument = std::size_t{64} << 10;

struct TRounds {
    int warm = 0;        // warm samples per library
    int fresh = 0;       // processes per library
    bool cycles = false; // warm samples of load-and-free cycles (a small document)
};

/// Fills the figures of every run the library did not reject: a load, save and free of each first
/// (not counted), the memory of one load and the allocations of it and its free, then
/// `rounds.warm` rounds of warm samples, then `rounds.fresh` rounds of first loads, each in a new
/// process started from `program` (this program's path). A warm sample is a load, a teardown and
/// a save, or with `rounds.cycles` a fixed count of loads and frees, found once per library so
/// that a sample takes at least 10 ms.
void Measure(std::vector<TRun>& runs, const TRounds& rounds, const std::string& program,
             const std::string& document);

/// The file's bytes.
std::string ReadFile(const std::string& path);

/// The child process's part: loads the file with the library once and
/// prints the seconds it took.
void LoadOnceInThisProcess(TLibrary& library, const std::string& path);

} // namespace bench
