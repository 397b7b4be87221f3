// The figures as Markdown, to paste into a document: a table per document
// and, last, the ratios of ours to each peer.
#pragma once

#include "measure.h"

#include <ostream>
#include <string>
#include <vector>

namespace bench {

struct TDocumentFigures {
    std::string file;
    std::size_t bytes = 0;
    TCounts counts;
    std::vector<TRun> runs; // ours first
    TRounds rounds;
};

struct TRunContext {
    std::string label;   // what was measured, such as a commit
    std::string machine; // processor and cores
    std::string loadBefore, loadAfter;
};

void PrintReport(std::ostream& out, const TRunContext& context,
                 const std::vector<TDocumentFigures>& documents);

} // namespace bench
