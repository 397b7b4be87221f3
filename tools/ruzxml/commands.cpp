#include "tools/ruzxml/commands.h"

#include "runtime/std_stream.h"
#include "ruzAzuruz/ruzAzuruz.h"
#include "tools/ruzxml/dump.h"
#include "tools/ruzxml/failure_report.h"
#include "tools/ruzxml/get_path.h"

#include <string>
#include <utility>
#include <vector>

namespace ruzxml {
namespace {

// Binary option bit 0: names and character data as UTF-16.
constexpr std::int32_t kWideBinary = 1;

// How messages name a file read and a file written.
std::string_view InputName(const Argument& file) {
    return IsStdStream(file) ? kStdInName : std::string_view(file.typed);
}
std::string_view OutputName(const Argument& file) {
    return IsStdStream(file) ? kStdOutName : std::string_view(file.typed);
}

// The flags are set before the load because the parser decides while
// reading which whitespace to keep and what to reject; for writing,
// KeepWhitespace also selects the unindented layout. Standard input is read whole first and then
// loaded as a file is: the load looks at the size of what it reads to recognise the binary form.
ruz::Ref<ruz::IXmlDocument> Load(const Argument& file, const Arguments& arguments) {
    ruz::Ref<ruz::IXmlDocument> document = ruz::NewXmlDocument();
    document->SetKeepWhitespace(arguments.keepWhitespace);
    document->SetStrict(arguments.strict);
    if (IsStdStream(file)) {
        const std::string bytes = rt::ReadStdInputToEnd();
        rt::TViewStream input(bytes);
        document->ReadFromStream(input);
    } else {
        document->ReadFromFile(file.text);
    }
    return document;
}

// Loads the single input file; failures are reported for it.
ruz::Ref<ruz::IXmlDocument> LoadInput(const Arguments& arguments) {
    ruz::Ref<ruz::IXmlDocument> document;
    const Argument& file = arguments.files.front();
    Attempt(InputName(file), [&] { document = Load(file, arguments); });
    return document;
}

int ExitCode(bool ok) {
    return ok ? 0 : 1;
}

// The document's XML declaration: the first child named xml, where the
// writer looks for the encoding, when it is an instruction.
ruz::Ref<ruz::IXmlNode> FindDeclaration(ruz::IXmlDocument& document) {
    ruz::Ref<ruz::IXmlNodeList> children = document.ChildList();
    for (std::int32_t i = 0; i < children->ItemCount(); ++i) {
        ruz::Ref<ruz::IXmlNode> child = children->ItemAt(i);
        if (child->NameText() == "xml")
            return child->NodeKind() == ruz::kInstructionNode ? child : nullptr;
    }
    return nullptr;
}

// Makes the declaration name `encoding`, which the writer then writes in: a
// new declaration takes the place of the old one, with the old one's
// attributes in the order XML wants them (version, encoding, the rest), or
// goes first when there was none.
void DeclareEncoding(ruz::IXmlDocument& document, const std::string& encoding) {
    const ruz::Ref<ruz::IXmlNode> old = FindDeclaration(document);
    rt::Variant version = rt::Variant::String("1.0");
    std::vector<std::pair<ruz::XmlNameId, rt::Variant>> rest;
    if (old) {
        for (std::int32_t i = 0; i < old->AttributeCount(); ++i) {
            const ruz::XmlNameId id = old->AttributeIdAt(i);
            const std::string name = old->AttributeNameAt(i);
            rt::Variant value = old->ReadVariantAttrById(id, rt::Variant());
            if (name == "version")
                version = std::move(value);
            else if (name != "encoding")
                rest.emplace_back(id, std::move(value));
        }
    }
    ruz::Ref<ruz::IXmlNode> declaration = document.MakeInstruction("xml", "");
    declaration->WriteVariantAttr("version", version);
    declaration->WriteStringAttr("encoding", encoding);
    for (const auto& [id, value] : rest)
        declaration->WriteVariantAttrById(id, value);
    if (old) {
        document.SubstituteChild(declaration, old);
        return;
    }
    ruz::Ref<ruz::IXmlNodeList> children = document.ChildList();
    document.AttachChildBefore(declaration,
                               children->ItemCount() > 0 ? children->ItemAt(0) : nullptr);
}

// Runs `write` on the output: standard output, or the file named.
template <class ToStream, class ToFile>
bool WriteOutput(const std::optional<Argument>& output, ToStream&& toStream, ToFile&& toFile) {
    if (output && !IsStdStream(*output))
        return Attempt(OutputName(*output), [&] { toFile(output->text); });
    rt::TStdStream out(rt::os::StdChannel::Output);
    return Attempt(kStdOutName, [&] { toStream(out); });
}

// The line for a path that matches nothing.
void ReportNotFound(const Argument& file, const Argument& path) {
    std::string line;
    line.append(InputName(file)).append(": ").append(path.typed).append(": not found\n");
    (void)rt::os::WriteStdChannel(rt::os::StdChannel::Error, line);
}

} // namespace

int RunCheck(const Arguments& arguments) {
    bool allLoaded = true;
    for (const Argument& file : arguments.files)
        allLoaded &= Attempt(InputName(file), [&] { Load(file, arguments); });
    return ExitCode(allLoaded);
}

int RunFormat(const Arguments& arguments) {
    ruz::Ref<ruz::IXmlDocument> document = LoadInput(arguments);
    if (!document)
        return 1;
    if (arguments.encoding)
        DeclareEncoding(*document, *arguments.encoding);
    return ExitCode(WriteOutput(
        arguments.output, [&](rt::TStream& out) { document->WriteToStream(out); },
        [&](const std::string& path) { document->WriteToFile(path); }));
}

int RunBinary(const Arguments& arguments) {
    ruz::Ref<ruz::IXmlDocument> document = LoadInput(arguments);
    if (!document)
        return 1;
    const std::int32_t options = arguments.wide ? kWideBinary : 0;
    return ExitCode(WriteOutput(
        arguments.output, [&](rt::TStream& out) { document->WriteBinaryToStream(out, options); },
        [&](const std::string& path) { document->WriteBinaryToFile(path, options); }));
}

int RunDump(const Arguments& arguments) {
    ruz::Ref<ruz::IXmlDocument> document = LoadInput(arguments);
    if (!document)
        return 1;
    rt::TStdStream out(rt::os::StdChannel::Output);
    return ExitCode(Attempt(kStdOutName, [&] { DumpDocument(*document, out); }));
}

int RunGet(const Arguments& arguments) {
    ruz::Ref<ruz::IXmlDocument> document = LoadInput(arguments);
    if (!document)
        return 1;
    const Argument& file = arguments.files.front();
    rt::TStdStream out(rt::os::StdChannel::Output);
    bool allFound = true;
    for (const Argument& path : arguments.paths) {
        // The paths were checked before the load: a lookup raises nothing
        // but what a failing output raises.
        std::optional<std::string> value;
        if (!Attempt(InputName(file), [&] { value = ValueAt(*document, path.text); }))
            return 1;
        if (!value) {
            ReportNotFound(file, path);
            allFound = false;
            continue;
        }
        *value += '\n';
        if (!Attempt(kStdOutName, [&] { out.WriteBuffer(value->data(), value->size()); }))
            return 1;
    }
    return ExitCode(allFound);
}

} // namespace ruzxml
