#include "tools/ruzxml/commands.h"

#include "runtime/std_stream.h"
#include "ruzAzuruz/ruzAzuruz.h"
#include "tools/ruzxml/dump.h"
#include "tools/ruzxml/failure_report.h"

#include <string>

namespace ruzxml {
namespace {

// Binary option bit 0: names and character data as UTF-16.
constexpr std::int32_t kWideBinary = 1;

// The flag is set before the load because the parser decides while reading
// which whitespace to keep; for writing it also selects the unindented
// layout.
ruz::Ref<ruz::IXmlDocument> Load(const std::string& path, const Arguments& arguments) {
    ruz::Ref<ruz::IXmlDocument> document = ruz::NewXmlDocument();
    document->SetKeepWhitespace(arguments.keepWhitespace);
    document->ReadFromFile(path);
    return document;
}

// Loads the single input file; failures are reported for it.
ruz::Ref<ruz::IXmlDocument> LoadInput(const Arguments& arguments) {
    ruz::Ref<ruz::IXmlDocument> document;
    const std::string& path = arguments.files.front();
    Attempt(path, [&] { document = Load(path, arguments); });
    return document;
}

int ExitCode(bool ok) {
    return ok ? 0 : 1;
}

} // namespace

int RunCheck(const Arguments& arguments) {
    bool allLoaded = true;
    for (const std::string& path : arguments.files)
        allLoaded &= Attempt(path, [&] { Load(path, arguments); });
    return ExitCode(allLoaded);
}

int RunFormat(const Arguments& arguments) {
    ruz::Ref<ruz::IXmlDocument> document = LoadInput(arguments);
    if (!document)
        return 1;
    if (arguments.output)
        return ExitCode(
            Attempt(*arguments.output, [&] { document->WriteToFile(*arguments.output); }));
    rt::TStdStream out(rt::os::StdChannel::Output);
    return ExitCode(Attempt(kStdOutName, [&] { document->WriteToStream(out); }));
}

int RunBinary(const Arguments& arguments) {
    ruz::Ref<ruz::IXmlDocument> document = LoadInput(arguments);
    if (!document)
        return 1;
    const std::int32_t options = arguments.wide ? kWideBinary : 0;
    return ExitCode(Attempt(*arguments.output,
                            [&] { document->WriteBinaryToFile(*arguments.output, options); }));
}

int RunDump(const Arguments& arguments) {
    ruz::Ref<ruz::IXmlDocument> document = LoadInput(arguments);
    if (!document)
        return 1;
    rt::TStdStream out(rt::os::StdChannel::Output);
    return ExitCode(Attempt(kStdOutName, [&] { DumpDocument(*document, out); }));
}

} // namespace ruzxml
