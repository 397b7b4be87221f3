// Loading text XML files with OpenXmlDocumentFile: generated documents of
// about 2 MB and 30 MB in UTF-8 with a declaration, indentation, attributes,
// entity and character references and non-ASCII text, as a configuration or
// data file written by hand or by another program would look.
#include "ruzAzuruz/ruzAzuruz.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string MakeDocument(std::size_t targetBytes) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<catalog>\r\n";
    for (std::size_t i = 0; text.size() < targetBytes; ++i) {
        const std::string n = std::to_string(i);
        text += "  <item id=\"" + n + "\" code='K-" + n +
                "' state=\"active\">\r\n"
                "    <title lang=\"fr\">Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65 &amp; caf\xC3\xA9 "
                "n\xC2\xB0" +
                n +
                "</title>\r\n"
                "    <note>Prices &lt;&#160;10&#x20AC; &quot;net&quot; \xE2\x80\x93 "
                "\xC3\xBC\xC3\xB6\xC3\xA4 and more plain text to read</note>\r\n"
                "    <empty flag='yes'/>\r\n"
                "  </item>\r\n";
    }
    text += "</catalog>\r\n";
    return text;
}

// The generated files live in the temporary folder for the whole run.
class DocumentFile {
public:
    explicit DocumentFile(std::size_t targetBytes)
        : path_(std::filesystem::temp_directory_path() /
                ("bench_xml_parse_" + std::to_string(targetBytes) + ".xml")) {
        const std::string text = MakeDocument(targetBytes);
        std::ofstream(path_, std::ios::binary)
            .write(text.data(), static_cast<std::streamsize>(text.size()));
        size_ = text.size();
    }
    ~DocumentFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    std::string Path() const { return path_.string(); }
    std::size_t Size() const { return size_; }

private:
    std::filesystem::path path_;
    std::size_t size_ = 0;
};

void LoadFile(benchmark::State& state, const DocumentFile& file) {
    for (auto _ : state) {
        ruz::Ref<ruz::IXmlDocument> document = ruz::OpenXmlDocumentFile(file.Path());
        benchmark::DoNotOptimize(document.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.Size()));
    state.counters["bytes"] = static_cast<double>(file.Size());
}

void BM_OpenXmlDocumentFile_2MB(benchmark::State& state) {
    static const DocumentFile file(2 << 20);
    LoadFile(state, file);
}
BENCHMARK(BM_OpenXmlDocumentFile_2MB)->Unit(benchmark::kMillisecond);

void BM_OpenXmlDocumentFile_30MB(benchmark::State& state) {
    static const DocumentFile file(30 << 20);
    LoadFile(state, file);
}
BENCHMARK(BM_OpenXmlDocumentFile_30MB)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
