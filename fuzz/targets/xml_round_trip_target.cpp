// Round trips of what text XML loads (all of it, or what stood before an
// error): written in the binary form with either option and read back, and
// written as text and read back, the trees must be equal. The text form
// keeps a tree only as far as its bytes read back alike, which it does not
// for characters beyond ASCII that the reader takes raw (no declaration yet,
// the character right after a declaration) or in another encoding, so such
// trees skip the text comparison.
#include "fuzz/targets/fuzz_check.h"
#include "fuzz/targets/fuzz_targets.h"
#include "fuzz/targets/xml_tree.h"
#include "ruzAzuruz/exception.h"
#include "ruzAzuruz/ruzAzuruz.h"
#include "ruzAzuruz/stream.h"

#include <vector>

namespace vela::fuzz {
namespace {

bool IsAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 128)
            return false;
    return true;
}

bool IsUtf8Name(std::string_view encoding) {
    if (encoding.size() != 5)
        return encoding.empty();
    std::string upper(encoding);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return upper == "UTF-8";
}

// Every text a node carries: name, value, attribute names and values.
bool NodeIsAscii(ruz::IXmlNode& node) {
    if (!IsAscii(node.NameText()))
        return false;
    if (node.NodeKind() != ruz::kElementNode && node.NodeKind() != ruz::kDocumentNode &&
        !IsAscii(ruz::ValueToText(node.ReadNodeValue())))
        return false;
    for (std::int32_t i = 0; i < node.AttributeCount(); ++i)
        if (!IsAscii(node.AttributeNameAt(i)) ||
            !IsAscii(node.ReadStringAttrStrictById(node.AttributeIdAt(i))))
            return false;
    return true;
}

bool IsDeclaration(ruz::IXmlNode& node) {
    return node.NodeKind() == ruz::kInstructionNode && node.NameText() == "xml";
}

// True when the text form reads back every character: all declarations name
// UTF-8 (the writer then writes UTF-8 too), and beyond ASCII only after the
// first declaration, and not as the first character behind one.
bool TextFormKeepsEverything(ruz::IXmlDocument& document) {
    bool declared = false;
    std::vector<ruz::Ref<ruz::IXmlNode>> pending{ruz::Ref<ruz::IXmlNode>(&document)};
    while (!pending.empty()) {
        const ruz::Ref<ruz::IXmlNode> node = std::move(pending.back());
        pending.pop_back();
        if (!declared && !NodeIsAscii(*node))
            return false;
        if (IsDeclaration(*node)) {
            if (!IsUtf8Name(node->ReadStringAttr("encoding", "")))
                return false;
            declared = true;
        }
        const ruz::Ref<ruz::IXmlNodeList> children = node->ChildList();
        const std::int32_t count = children->ItemCount();
        for (std::int32_t i = 0; i + 1 < count; ++i)
            if (IsDeclaration(*children->ItemAt(i)) &&
                children->ItemAt(i + 1)->NodeKind() == ruz::kTextNode) {
                const std::string text = children->ItemAt(i + 1)->ReadText();
                if (!text.empty() && static_cast<unsigned char>(text[0]) >= 128)
                    return false;
            }
        for (std::int32_t i = count - 1; i >= 0; --i)
            pending.push_back(children->ItemAt(i));
    }
    return true;
}

// Whether the document has a declaration at its top, which the writer takes
// as the one that says how it is written.
bool HasOwnDeclaration(ruz::IXmlDocument& document) {
    const ruz::Ref<ruz::IXmlNodeList> children = document.ChildList();
    for (std::int32_t i = 0; i < children->ItemCount(); ++i)
        if (IsDeclaration(*children->ItemAt(i)))
            return true;
    return false;
}

ruz::Ref<ruz::IXmlDocument> Reload(bool keepWhitespace, std::string_view form,
                                   std::string_view how) {
    ruz::Ref<ruz::IXmlDocument> document = ruz::NewXmlDocument();
    document->SetKeepWhitespace(keepWhitespace);
    try {
        document->ReadFromString(form);
    } catch (const rt::Exception& error) {
        VELA_FUZZ_CHECK(false, std::string(how) + " does not read back: " + error.Message() +
                                   "\n[" + std::string(form) + "]");
    }
    return document;
}

// Instruction data read from text starts with the blanks that followed the
// target, and is written back as it is. Only data that starts otherwise (set
// through the API, or read from "<?pi!x?>") gets the one blank the writer
// puts between target and data; added here to the original the same way.
void AddSeparatingBlanks(ruz::IXmlNode& root) {
    std::vector<ruz::Ref<ruz::IXmlNode>> pending{ruz::Ref<ruz::IXmlNode>(&root)};
    while (!pending.empty()) {
        const ruz::Ref<ruz::IXmlNode> node = std::move(pending.back());
        pending.pop_back();
        if (node->NodeKind() == ruz::kInstructionNode && node->AttributeCount() == 0) {
            const std::string data = ruz::ValueToText(node->ReadNodeValue());
            if (!data.empty() &&
                std::string_view(" \t\r\n").find(data[0]) == std::string_view::npos)
                node->WriteNodeValue(rt::Variant::String(" " + data));
        }
        const ruz::Ref<ruz::IXmlNodeList> children = node->ChildList();
        for (std::int32_t i = children->ItemCount() - 1; i >= 0; --i)
            pending.push_back(children->ItemAt(i));
    }
}

// Two text nodes side by side (a DOCTYPE between them made no node) are
// written as one text; joined here the same way.
void JoinAdjacentTexts(ruz::IXmlNode& root) {
    std::vector<ruz::Ref<ruz::IXmlNode>> pending{ruz::Ref<ruz::IXmlNode>(&root)};
    while (!pending.empty()) {
        const ruz::Ref<ruz::IXmlNode> node = std::move(pending.back());
        pending.pop_back();
        const ruz::Ref<ruz::IXmlNodeList> children = node->ChildList();
        for (std::int32_t i = children->ItemCount() - 1; i > 0; --i) {
            const ruz::Ref<ruz::IXmlNode> first = children->ItemAt(i - 1);
            const ruz::Ref<ruz::IXmlNode> second = children->ItemAt(i);
            if (first->NodeKind() == ruz::kTextNode && second->NodeKind() == ruz::kTextNode) {
                first->WriteNodeValue(
                    rt::Variant::String(ruz::ValueToText(first->ReadNodeValue()) +
                                        ruz::ValueToText(second->ReadNodeValue())));
                static_cast<void>(node->DetachChild(second));
            }
        }
        for (std::int32_t i = children->ItemCount() - 1; i >= 0; --i)
            pending.push_back(children->ItemAt(i));
    }
}

void RoundTrip(std::string_view input, bool keepWhitespace) {
    const ruz::Ref<ruz::IXmlDocument> document = ruz::NewXmlDocument();
    document->SetKeepWhitespace(keepWhitespace);
    try {
        document->ReadFromString(input);
    } catch (const rt::Exception&) {
        // What loaded before the error is a tree like any other.
    }

    for (const std::int32_t options : {0, 1}) {
        rt::TMemoryStream image;
        try {
            document->WriteBinaryToStream(image, options);
        } catch (const rt::Exception& error) {
            // The form names a name by its hash: two names of one hash that
            // it could not tell apart on reading are refused at writing.
            VELA_FUZZ_CHECK(error.Message().starts_with("Error writing binary XML: names \""),
                            error.Message());
            continue;
        }
        const auto copy = Reload(keepWhitespace, image.DataString(), "the binary form");
        if (BinaryNamesAmbiguous(image.DataString()))
            continue;
        const std::string difference = TreeDifference(*document, *copy);
        VELA_FUZZ_CHECK(difference.empty(),
                        "binary, options " + std::to_string(options) + ": " + difference);
    }

    rt::TMemoryStream text;
    try {
        document->WriteToStream(text);
    } catch (const rt::Exception& error) {
        // Only a declaration that names an unknown encoding stops the writer;
        // a partial load can hold one.
        VELA_FUZZ_CHECK(error.Message().starts_with("Encoding \""), error.Message());
        return;
    }
    if (!TextFormKeepsEverything(*document))
        return;
    // Both forms write the same bytes when nothing is laid out and nothing
    // converted.
    if (keepWhitespace && IsAscii(text.DataString()))
        VELA_FUZZ_CHECK(document->MarkupText() == text.DataString(),
                        "markup text [" + document->MarkupText() + "]\nstreamed [" +
                            text.DataString() + "]");
    const auto copy = Reload(keepWhitespace, text.DataString(), "the text form");
    // A document without a declaration of its own, beyond ASCII, is written
    // behind one of UTF-8, which reads back as a node of its own.
    if (!HasOwnDeclaration(*document) && copy->ChildList()->ItemCount() > 0 &&
        IsDeclaration(*copy->ChildList()->ItemAt(0)))
        static_cast<void>(copy->DetachChild(copy->ChildList()->ItemAt(0)));
    AddSeparatingBlanks(*document);
    JoinAdjacentTexts(*document);
    const std::string difference = TreeDifference(*document, *copy);
    VELA_FUZZ_CHECK(difference.empty(),
                    "text: " + difference + "\nwritten as [" + text.DataString() + "]");
}

} // namespace

void FuzzXmlRoundTrip(std::string_view input) {
    // The binary form loads trees that text cannot hold (any names, values of
    // every kind); its own target covers them.
    if (input.size() > 14 && input.starts_with("< binary-xml >"))
        return;
    RoundTrip(input, false);
    RoundTrip(input, true);
}

} // namespace vela::fuzz
