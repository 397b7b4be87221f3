// bench_compare: our XML library and its peers on the same generated
// documents, printed as Markdown on standard output (progress goes to
// standard error).
//
//   bench_compare FOLDER [--repetitions N] [--fresh N] [--document FILE]...
//                 [--label TEXT] [--code-page N] [--check]
//
// FOLDER holds the documents and manifest.tsv that gen_documents.py writes.
// Every library first loads every document and must find the element and
// attribute counts of the manifest; any difference fails the run (exit code
// 1) before anything is timed. --check stops after that. --repetitions sets
// the warm samples, --fresh the first-load processes per library and
// document (by default fewer for larger documents; a warm sample of a
// document below 64 KiB is many loads and frees, see measure.h); --document
// limits the run to the named documents. --code-page sets our library's
// code page (65001, UTF-8, by default; 1252 reads the documents as
// Windows-1252 text, converting them).
//
//   bench_compare --child INDEX FILE CODEPAGE
//
// is what the program starts for a first load: library INDEX loads FILE once
// and prints the seconds.
#include "library.h"
#include "measure.h"
#include "report.h"

#include "ruzAzuruz/xml_library.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include <malloc.h>

namespace {

using namespace bench;

struct TOptions {
    std::string folder;
    std::string label = "unlabelled";
    std::vector<std::string> documents;
    int repetitions = 0; // 0: by document size
    int fresh = 0;
    bool checkOnly = false;
    int codePage = 65001;
};

struct TManifestEntry {
    std::string file;
    std::size_t bytes = 0;
    TCounts counts;
};

[[noreturn]] void Usage(const std::string& problem) {
    std::cerr << "bench_compare: " << problem
              << "\nusage: bench_compare FOLDER [--repetitions N] [--fresh N] [--document FILE]... "
                 "[--label TEXT] [--code-page N] [--check]\n";
    std::exit(2);
}

int Positive(const std::string& text) {
    try {
        const int value = std::stoi(text);
        if (value > 0)
            return value;
    } catch (const std::exception&) {
    }
    Usage("not a positive number: " + text);
}

TOptions ParseOptions(int argc, char** argv) {
    TOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                Usage(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--repetitions")
            options.repetitions = Positive(value());
        else if (arg == "--fresh")
            options.fresh = Positive(value());
        else if (arg == "--document")
            options.documents.push_back(value());
        else if (arg == "--label")
            options.label = value();
        else if (arg == "--check")
            options.checkOnly = true;
        else if (arg == "--code-page")
            options.codePage = Positive(value());
        else if (arg.starts_with("--") || !options.folder.empty())
            Usage("unexpected argument " + arg);
        else
            options.folder = arg;
    }
    if (options.folder.empty())
        Usage("no document folder");
    return options;
}

std::vector<TManifestEntry> ReadManifest(const std::string& folder) {
    std::istringstream lines(ReadFile(folder + "/manifest.tsv"));
    std::vector<TManifestEntry> entries;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        TManifestEntry entry;
        if (!(fields >> entry.file >> entry.bytes >> entry.counts.elements >>
              entry.counts.attributes))
            throw std::runtime_error("manifest.tsv: cannot read the line \"" + line + "\"");
        entries.push_back(entry);
    }
    return entries;
}

// The first line of the file, or the first line starting with `key` with
// what follows its colon.
std::string FirstLine(const std::string& path, const std::string& key = {}) {
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        if (key.empty())
            return line;
        if (line.starts_with(key)) {
            const std::size_t colon = line.find(':');
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    }
    return "unknown";
}

std::string LoadAverage() {
    std::istringstream fields(FirstLine("/proc/loadavg"));
    std::string one, five, fifteen;
    fields >> one >> five >> fifteen;
    return one + " / " + five + " / " + fifteen;
}

// Loads every document with every library and compares the counts with the
// manifest. Returns the messages of every difference and of every failed load
// that no known limit of the library explains; a load failed for such a
// limit marks the run rejected.
std::vector<std::string> CheckCounts(std::vector<TDocumentFigures>& documents) {
    std::vector<std::string> failures;
    for (TDocumentFigures& document : documents) {
        for (TRun& run : document.runs) {
            const std::string where = document.file + ", " + run.library->Name() + ": ";
            try {
                run.library->Load(run.input);
                const TCounts counts = run.library->Count();
                run.library->Free();
                if (counts != document.counts)
                    failures.push_back(where + std::to_string(counts.elements) + " elements and " +
                                       std::to_string(counts.attributes) +
                                       " attributes where the generator wrote " +
                                       std::to_string(document.counts.elements) + " and " +
                                       std::to_string(document.counts.attributes));
            } catch (const std::exception& error) {
                run.library->Free();
                run.rejected = run.library->KnownLimit(run.input);
                if (run.rejected.empty())
                    failures.push_back(where + "load failed: " + error.what());
                else
                    std::cerr << where << run.rejected << " (" << error.what() << ")\n";
            }
        }
    }
    return failures;
}

// Each document's runs, with the input of each library made and, where it is
// not the document's own text, written beside it for the child processes.
std::vector<TDocumentFigures> Prepare(const TOptions& options,
                                      const std::vector<std::unique_ptr<TLibrary>>& libraries) {
    std::vector<TDocumentFigures> documents;
    for (const TManifestEntry& entry : ReadManifest(options.folder)) {
        if (!options.documents.empty() &&
            std::find(options.documents.begin(), options.documents.end(), entry.file) ==
                options.documents.end())
            continue;
        TDocumentFigures& document = documents.emplace_back();
        document.file = entry.file;
        document.counts = entry.counts;
        const std::string path = options.folder + "/" + entry.file;
        const std::string text = ReadFile(path);
        document.bytes = text.size();
        if (text.size() != entry.bytes)
            throw std::runtime_error(path + " has " + std::to_string(text.size()) +
                                     " bytes, the manifest says " + std::to_string(entry.bytes));
        for (std::size_t i = 0; i < libraries.size(); ++i) {
            TRun& run = document.runs.emplace_back();
            run.library = libraries[i].get();
            run.index = i;
            run.input = run.library->InputFrom(text);
            run.inputPath = path;
            if (run.input != text) {
                run.inputPath = path + "." + std::to_string(i) + ".input";
                std::ofstream(run.inputPath, std::ios::binary)
                    .write(run.input.data(), static_cast<std::streamsize>(run.input.size()));
            }
        }
    }
    if (documents.empty())
        throw std::runtime_error("no document to measure in " + options.folder);
    return documents;
}

int RunChild(int argc, char** argv) {
    if (argc != 5)
        Usage("--child needs INDEX, FILE and CODEPAGE");
    ruz::SetProcessCodePage(static_cast<std::uint16_t>(Positive(argv[4])));
    std::vector<std::unique_ptr<TLibrary>> libraries = MakeLibraries();
    const std::size_t index = static_cast<std::size_t>(std::stoul(argv[2]));
    if (index >= libraries.size())
        Usage("no library " + std::string(argv[2]));
    LoadOnceInThisProcess(*libraries[index], argv[3]);
    return 0;
}

int Run(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--child")
        return RunChild(argc, argv);
    const TOptions options = ParseOptions(argc, argv);
    ruz::SetProcessCodePage(static_cast<std::uint16_t>(options.codePage));
    // Warm loads are to find the heap at its working size, whichever library
    // ran before: no freed memory goes back to the system, and large blocks
    // come from the heap too (one mapped on its own is unmapped when freed,
    // and the next load would fault it in afresh). The child processes of
    // the first loads keep the C library's defaults.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    const std::vector<std::unique_ptr<TLibrary>> libraries = MakeLibraries();
    std::vector<TDocumentFigures> documents = Prepare(options, libraries);

    const std::vector<std::string> failures = CheckCounts(documents);
    for (const std::string& failure : failures)
        std::cerr << "COUNT CHECK FAILED: " << failure << '\n';
    if (!failures.empty())
        return 1;
    std::cerr << "Counts agree: " << libraries.size() << " libraries, " << documents.size()
              << " documents.\n";
    if (options.checkOnly)
        return 0;

    TRunContext context;
    context.label = options.label + "; our code page " + std::to_string(options.codePage);
    context.machine = FirstLine("/proc/cpuinfo", "model name") + ", " +
                      std::to_string(std::thread::hardware_concurrency()) + " cores";
    context.loadBefore = LoadAverage();
    for (TDocumentFigures& document : documents) {
        // Fewer samples of the large documents; a median of at least five.
        const bool large = document.bytes > (8u << 20);
        document.rounds.warm = options.repetitions ? options.repetitions : large ? 7 : 21;
        document.rounds.fresh = options.fresh ? options.fresh : large ? 5 : 11;
        document.rounds.cycles = document.bytes < kSmallDocument;
        Measure(document.runs, document.rounds, argv[0], document.file);
    }
    context.loadAfter = LoadAverage();
    PrintReport(std::cout, context, documents);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "bench_compare: " << error.what() << '\n';
        return 1;
    }
}
