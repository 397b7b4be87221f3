// Taking the samples: every library on the same bytes of one document, in
// rounds that visit each library in turn, so that a busy spell of a shared
// machine spreads over all of them instead of landing on one.
#pragma once

#include "alloc_counter.h"
#include "library.h"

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
    alloc::TStats memory; // of one load
};

struct TRounds {
    int warm = 0;  // warm samples per library
    int fresh = 0; // processes per library
};

/// Fills the figures of every run the library did not reject: a load, save and free of each first
/// (not counted), the memory of one load, then `rounds.warm` rounds of warm loads, teardowns and
/// saves, then `rounds.fresh` rounds of first loads, each in a new process started from `program`
/// (this program's path).
void Measure(std::vector<TRun>& runs, const TRounds& rounds, const std::string& program,
             const std::string& document);

/// The file's bytes.
std::string ReadFile(const std::string& path);

/// The child process's part: loads the file with the library once and
/// prints the seconds it took.
void LoadOnceInThisProcess(TLibrary& library, const std::string& path);

} // namespace bench
