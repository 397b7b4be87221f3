// Resident memory of a host that keeps, reloads and drops documents for
// long, through the public API only, after giving the C heap's free memory
// back (malloc_trim) and without trimming the library's own cache. Each
// step prints one line: what the host did and what the process holds.
//
//   bench_memory_held [scale]   (1 by default: a 130 MB document)
#include "ruzAzuruz/ruzAzuruz.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// The second number of statm is the resident set in pages, hence the multiplication by the page
// size: 25,600 pages of 4,096 bytes are 100 MiB. The trim comes first, so that free heap memory
// which can go back to the system is not counted as held.
double ResidentMiB() {
    ::malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

// Prints a row of the table whose heading main prints first. The figure is the growth since
// `baseline` and can be negative if memory has shrunk since.
void Report(const char* step, double baseline) {
    std::printf("| %s | %.0f MiB |\n", step, ResidentMiB() - baseline);
}

// `count` elements of about 330 bytes each, so 400,000 make 130 MB.
std::string Records(int count) {
    std::string text = "<r>";
    const std::string filler(250, 'x');
    // The number appears both as an attribute and at the end of the text, so no two elements have
    // the same content.
    for (int i = 0; i < count; ++i)
        text += "<e n=\"" + std::to_string(i) + "\" s=\"a value of some length\">" + filler +
                std::to_string(i) + "</e>";
    return text + "</r>";
}

// Unlike in Records, all texts of one document are equal; the caller varies their length from load
// to load.
std::string Texts(int count, std::size_t length) {
    std::string text = "<r>";
    const std::string filler(length, 't');
    for (int i = 0; i < count; ++i)
        text += "<e>" + filler + "</e>";
    return text + "</r>";
}

// The round is part of each name, as in "name_3_0", so no two rounds share an element name other
// than "root". The source document is released on return and only its binary image is left.
std::string ImageNaming(int round, int count) {
    ruz::Ref<ruz::IXmlDocument> source = ruz::NewXmlDocument();
    ruz::Ref<ruz::IXmlElement> root = source->AddElement("root");
    for (int i = 0; i < count; ++i)
        root->AddElement("name_" + std::to_string(round) + "_" + std::to_string(i));
    return source->BinaryImage();
}

} // namespace

int main(int argc, char** argv) {
    const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
    const auto scaled = [scale](int n) { return static_cast<int>(n * scale); };
    std::printf("| what the host does | held beyond the start |\n|---|---|\n");
    const double start = ResidentMiB();
    double baseline;
    {
        const std::string markup = Records(scaled(400000));
        // Taken while the markup is already in memory, so the string itself is not counted in the
        // steps of this block.
        baseline = ResidentMiB();
        // Declared outside the inner block, so that this reference to the text of the eighth
        // record outlives the one to the document.
        ruz::Ref<ruz::IXmlNode> kept;
        {
            ruz::Ref<ruz::IXmlDocument> doc = ruz::NewXmlDocument();
            doc->ReadFromString(markup);
            Report("a large document loaded", baseline);
            kept = doc->DocumentElement()->ChildList()->ItemAt(7)->ChildList()->ItemAt(0);
        }
        Report("one text node of it kept, the document dropped", baseline);
        kept = nullptr;
        Report("the node dropped too", baseline);
    }
    // Measured anew after the markup is freed, so that whatever the first block left behind is not
    // charged to the reloads.
    baseline = ResidentMiB();
    {
        ruz::Ref<ruz::IXmlDocument> doc = ruz::NewXmlDocument();
        double peak = 0;
        for (int round = 0; round < 60; ++round) {
            // The texts grow from 16 bytes in round 0 to 960 in round 59. The string is a
            // temporary, gone before the next line measures.
            doc->ReadFromString(Texts(scaled(20000), 16 + static_cast<std::size_t>(round) * 16));
            const double held = ResidentMiB() - baseline;
            peak = held > peak ? held : peak;
        }
        std::printf("| 60 reloads of growing texts: the most held after a load | %.0f MiB |\n",
                    peak);
        doc->ReadFromString("<x/>");
        Report("then a small document loaded", baseline);
    }
    baseline = ResidentMiB();
    {
        ruz::Ref<ruz::IXmlDocument> doc = ruz::NewXmlDocument();
        // At scale 1 this one document meets 200 times 5,000, a million different names.
        for (int round = 0; round < 200; ++round)
            doc->ReadFromString(ImageNaming(round, scaled(5000)));
        doc->ReadFromString("<x/>");
        Report("200 binary loads of new names, then a small document", baseline);
    }
    // Compared with `start` and not with the last baseline, so it shows what remains of all three
    // blocks together.
    Report("nothing of the library alive", start);
    return 0;
}
