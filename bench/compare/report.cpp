/*
 * Turns finished measurements into a Markdown report: notes on the method, one table per document,
 * then a table of ratios between our library and each peer. A column is a heading paired with a
 * function that computes a cell from a run, and the document's size picks the list of columns. The
 * document tables and the ratios read the same lists, so a column added there appears in both. A
 * figure that does not apply travels as an empty optional and is printed as a dash. Nothing is
 * measured here, and the ratios need the runs of every document in the same order, ours first.
 */
#include "report.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace bench {

namespace {

// Being a double, it also makes the divisions of byte counts below keep their fractions.
constexpr double kMB = 1e6;

// Three significant digits from 1 up, two below; never an exponent.
std::string Number(double value) {
    // For 0.0347 the logarithm is about -1.46, its floor -2, so 1 + 2 = 3 decimals print "0.035".
    // Zero skips that branch, as it has no logarithm, and prints "0.00". The limits sit where
    // rounding adds a digit: 9.996 gets one decimal and prints "10.0", not "10.00".
    int decimals = 0;
    if (value > 0 && value < 0.9995)
        decimals = 1 - static_cast<int>(std::floor(std::log10(value)));
    else if (value < 9.995)
        decimals = 2;
    else if (value < 99.95)
        decimals = 1;
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A measure of one run: its median and range, or nothing where it does not
// apply. Throughputs are bytes over seconds, so the slowest sample gives the
// minimum.
struct TCell {
    // Equal low and high mean there is no range to show.
    double median = 0, low = 0, high = 0;
    bool whole = false; // a count, printed without decimals
};

// 50 MB in samples of 0.2, 0.25 and 0.5 s give a median of 200 MB/s, a low of 100 and a high of
// 250.
std::optional<TCell> Throughput(const TSamples& samples, std::size_t bytes) {
    // Has to come first here and in the functions below: TSamples reads its elements without
    // checking that there are any.
    if (samples.Empty())
        return std::nullopt;
    return TCell{bytes / kMB / samples.Median(), bytes / kMB / samples.Max(),
                 bytes / kMB / samples.Min()};
}

std::optional<TCell> Milliseconds(const TSamples& samples) {
    if (samples.Empty())
        return std::nullopt;
    return TCell{samples.Median() * 1e3, samples.Min() * 1e3, samples.Max() * 1e3};
}

// Always has a value; the optional is there to fit the type of a measure's function.
std::optional<TCell> Single(double value) {
    return TCell{value, value, value};
}

// The count passes through a double, exact up to 2^53, and CellText turns it back into an integer.
std::optional<TCell> Whole(std::int64_t value) {
    const auto number = static_cast<double>(value);
    return TCell{number, number, number, true};
}

// Microseconds per load-and-free cycle of a small document.
std::optional<TCell> PerCycle(const TRun& run) {
    // Also keeps the division below from a zero cyclesPerSample, which is what a run measured
    // without cycles has.
    if (run.cycles.Empty())
        return std::nullopt;
    // With 1024 cycles per sample the scale is about 977, so a sample of 0.012 s becomes 11.7 µs
    // per document.
    const double scale = 1e6 / static_cast<double>(run.cyclesPerSample);
    return TCell{run.cycles.Median() * scale, run.cycles.Min() * scale, run.cycles.Max() * scale};
}

std::optional<TCell> Microseconds(const TSamples& samples) {
    if (samples.Empty())
        return std::nullopt;
    return TCell{samples.Median() * 1e6, samples.Min() * 1e6, samples.Max() * 1e6};
}

// The document is passed along for the one measure that divides by its element count; the others
// need just the run.
struct TMeasure {
    const char* heading;
    std::function<std::optional<TCell>(const TDocumentFigures&, const TRun&)> of;
};

// The list is built on the first call and lasts until the program ends, so callers may keep the
// reference.
const std::vector<TMeasure>& LargeMeasures() {
    static const std::vector<TMeasure> measures = {
        {"warm load MB/s",
         [](const TDocumentFigures&, const TRun& run) {
             // Divides the run's own input size, not the document's: the binary form of a document
             // has a different length.
             return Throughput(run.warmLoad, run.input.size());
         }},
        {"first load MB/s",
         [](const TDocumentFigures&, const TRun& run) {
             return Throughput(run.firstLoad, run.input.size());
         }},
        {"teardown ms",
         [](const TDocumentFigures&, const TRun& run) { return Milliseconds(run.teardown); }},
        {"save MB/s", [](const TDocumentFigures&,
                         const TRun& run) { return Throughput(run.save, run.savedBytes); }},
        {"held x input",
         [](const TDocumentFigures&, const TRun& run) -> std::optional<TCell> {
             // A library that keeps no document has nothing to hold, so the cell stays empty; its
             // peak below is still reported.
             if (!run.library->KeepsDocument())
                 return std::nullopt;
             return Single(static_cast<double>(run.memory.held) / run.input.size());
         }},
        {"peak x input",
         [](const TDocumentFigures&, const TRun& run) {
             return Single(static_cast<double>(run.memory.peak) / run.input.size());
         }},
        {"allocations / element",
         [](const TDocumentFigures& document, const TRun& run) {
             // The element count comes from the document's figures, so every library is divided by
             // the same number.
             return Single(static_cast<double>(run.memory.calls) / document.counts.elements);
         }},
    };
    return measures;
}

// A small document is loaded by a program once, or once in a while, as a
// whole: what counts is the time and the heap requests per document, not a
// rate through bytes that take microseconds.
const std::vector<TMeasure>& SmallMeasures() {
    // Allocations here are cycleCalls, which include the free, while the large table uses the
    // calls of the load alone.
    static const std::vector<TMeasure> measures = {
        {"µs / document", [](const TDocumentFigures&, const TRun& run) { return PerCycle(run); }},
        {"first load µs",
         [](const TDocumentFigures&, const TRun& run) { return Microseconds(run.firstLoad); }},
        {"allocations / document",
         [](const TDocumentFigures&, const TRun& run) { return Whole(run.cycleCalls); }},
        {"held bytes",
         [](const TDocumentFigures&, const TRun& run) -> std::optional<TCell> {
             if (!run.library->KeepsDocument())
                 return std::nullopt;
             return Whole(run.memory.held);
         }},
        {"peak bytes",
         [](const TDocumentFigures&, const TRun& run) { return Whole(run.memory.peak); }},
    };
    return measures;
}

// Goes by the document's size, not by a run's input, so all runs of a document share one table
// even if the binary form falls on the other side of the limit.
bool IsSmall(const TDocumentFigures& document) {
    return document.bytes < kSmallDocument;
}

const std::vector<TMeasure>& Measures(const TDocumentFigures& document) {
    return IsSmall(document) ? SmallMeasures() : LargeMeasures();
}

// A document's size: in bytes while that reads better than MB.
std::string Size(std::size_t bytes) {
    // 65535 prints as "65535 bytes", while 65536 is already "0.066 MB".
    if (bytes < kSmallDocument)
        return std::to_string(bytes) + " bytes";
    return Number(bytes / kMB) + " MB";
}

// A cell with a range looks like "200 (100-250)".
std::string CellText(const std::optional<TCell>& cell) {
    if (!cell)
        return "-";
    // Tested before the range, since Number would print a count of 7 as "7.00".
    if (cell->whole)
        return std::to_string(static_cast<std::int64_t>(cell->median));
    // Also the case for a single sample, or when all samples are equal.
    if (cell->low == cell->high)
        return Number(cell->median);
    return Number(cell->median) + " (" + Number(cell->low) + "-" + Number(cell->high) + ")";
}

std::string Label(const TDocumentFigures& document, const TRun& run) {
    std::string label = run.library->Name();
    // Marks a run that loads other bytes than the document's, such as the binary form, with the
    // size it really reads.
    if (run.input.size() != document.bytes)
        label += " (" + Size(run.input.size()) + ")";
    return label;
}

// Every row must have the same number of cells: the library, one per measure, and a last column
// that depends on the size class.
void PrintDocument(std::ostream& out, const TDocumentFigures& document) {
    const bool small = IsSmall(document);
    const std::vector<TMeasure>& measures = Measures(document);
    out << "\n## " << document.file << ": " << Size(document.bytes) << ", "
        << document.counts.elements << " elements, " << document.counts.attributes
        << " attributes\n\nMedians of " << document.rounds.warm
        << (small ? " warm samples of many loads and frees each, " : " warm samples and ")
        << document.rounds.fresh << " first loads.\n\n| library |";
    for (const TMeasure& measure : measures)
        out << ' ' << measure.heading << " |";
    out << (small ? " documents / sample |" : " saved MB |") << "\n|---|";
    // Runs one past the measures to cover that last column: seven large measures make eight
    // right-aligned columns.
    for (std::size_t i = 0; i <= measures.size(); ++i)
        out << "---:|";
    out << '\n';
    for (const TRun& run : document.runs) {
        out << "| " << Label(document, run) << " |";
        if (!run.rejected.empty()) {
            // The reason takes the first measure's cell, and one bar per measure then closes the
            // remaining cells, the last column included.
            out << ' ' << run.rejected << " |" << std::string(measures.size(), '|') << '\n';
            continue;
        }
        for (const TMeasure& measure : measures)
            out << ' ' << CellText(measure.of(document, run)) << " |";
        if (small)
            out << ' ' << run.cyclesPerSample << " |\n";
        else
            out << ' ' << (run.save.Empty() ? "-" : Number(run.savedBytes / kMB)) << " |\n";
    }
}

void PrintRatios(std::ostream& out, const std::vector<TDocumentFigures>& documents) {
    // The peer columns are read from the first document, so without one there is no table to head.
    if (documents.empty() || documents.front().runs.empty())
        return;
    out << "\n## Ours / peer\n\nMedians divided: for MB/s below 1 means ours is slower; for ms, "
           "µs, memory and allocations above 1 means ours costs more.\n\n| document | measure |";
    // Positions found in the first document are used as indices into every other document's runs,
    // so all of them must list the same libraries in the same order.
    std::vector<std::size_t> peers;
    for (std::size_t i = 0; i < documents.front().runs.size(); ++i) {
        const TRun& run = documents.front().runs[i];
        // Leaves out both of our forms, so the binary one is never shown as a peer.
        if (run.library->IsOurs())
            continue;
        peers.push_back(i);
        out << ' ' << run.library->Name() << " |";
    }
    out << "\n|---|---|";
    for (std::size_t i = 0; i < peers.size(); ++i)
        out << "---:|";
    out << '\n';
    for (const TDocumentFigures& document : documents) {
        const TRun& ours = document.runs.front(); // the text form: the tables list ours first
        for (const TMeasure& measure : Measures(document)) {
            out << "| " << document.file << " | " << measure.heading << " |";
            const std::optional<TCell> mine = measure.of(document, ours);
            for (std::size_t peer : peers) {
                const TRun& run = document.runs[peer];
                // A rejected run was never measured, yet its memory figures would come back as
                // zeros rather than empty, so it is ruled out before the measure is asked.
                const std::optional<TCell> theirs =
                    run.rejected.empty() ? measure.of(document, run) : std::nullopt;
                // The test for a positive median avoids dividing by zero. Unrounded medians are
                // divided: ours at 150 MB/s against 200 gives "0.75".
                if (mine && theirs && theirs->median > 0)
                    out << ' ' << Number(mine->median / theirs->median) << " |";
                else
                    out << " - |";
            }
            out << '\n';
        }
    }
}

} // namespace

// Works with an empty list of documents too: the notes are still written, with no libraries named
// and no tables.
void PrintReport(std::ostream& out, const TRunContext& context,
                 const std::vector<TDocumentFigures>& documents) {
    out << "# XML libraries compared\n\n"
        << "Run: " << context.label << "; " << context.machine << "; load average "
        << context.loadBefore << " before, " << context.loadAfter << " after.\n\nLibraries:";
    if (!documents.empty()) {
        // A space before the first name, a comma before each later one.
        const char* separator = " ";
        for (const TRun& run : documents.front().runs) {
            // A library without a version adds nothing after its name, not even the space.
            const std::string version = run.library->Version();
            out << separator << run.library->Name() << (version.empty() ? "" : " " + version);
            separator = ", ";
        }
    }
    out << ".\n\n"
        << "- A cell is the median of its samples, with the least and the most in brackets. "
           "MB = 10^6 bytes.\n"
           "- Warm load: from a string in memory into a new document, the libraries taking turns "
           "sample by sample, after one load each that is not counted.\n"
           "- First load: a new process per sample reads the file (not timed) and loads it once, "
           "paying for a fresh heap as a one-shot tool does.\n"
           "- Teardown: freeing the loaded document. Save: the whole document written into "
           "memory in the library's own layout, in MB/s of what it writes (saved MB).\n"
           "- Held and peak: bytes the C heap holds for the load (blocks with their size word) "
           "once it is done and at most during it, per byte of input; allocations: heap requests "
           "during one load, per element.\n";
    // False for an empty list, so this note appears only when a small table will follow.
    if (std::any_of(documents.begin(), documents.end(), IsSmall))
        out << "- Small documents (below 64 KiB) get a table of their own: a warm sample loads "
               "and frees the document a fixed number of times (documents / sample, enough for "
               "10 ms), given in µs per document; allocations are the heap requests of one load "
               "and its free, the new empty document included; held and peak in bytes.\n";
    out << "- Every library loads the same bytes; ours, binary form loads the binary form of the "
           "same tree, and its figures are per byte of that form. rapidxml parses in place, so "
           "its load includes copying the text; expat builds no tree.\n";
    for (const TDocumentFigures& document : documents)
        PrintDocument(out, document);
    // Comes last because it compares the medians already shown in the tables above.
    PrintRatios(out, documents);
}

} // namespace bench
