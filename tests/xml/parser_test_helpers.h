// Helpers of the parser and encoding tests: loading from literals, and a
// compact picture of what was loaded, taken from the stored values (not
// through ReadText, which trims).
#pragma once

#include "ruzAzuruz/exception.h"
#include "tests/xml/xml_test_helpers.h"

#include <string>
#include <string_view>

namespace ruz::test {

/// A document with the given flag, read from `text` by ReadFromString.
inline Ref<IXmlDocument> LoadXml(std::string_view text, bool keepWhitespace = false) {
    Ref<IXmlDocument> document = NewXmlDocument();
    document->SetKeepWhitespace(keepWhitespace);
    document->ReadFromString(text);
    return document;
}

/// As LoadXml, in strict mode.
inline Ref<IXmlDocument> LoadStrictXml(std::string_view text, bool keepWhitespace = false) {
    Ref<IXmlDocument> document = NewXmlDocument();
    document->SetKeepWhitespace(keepWhitespace);
    document->SetStrict(true);
    document->ReadFromString(text);
    return document;
}

/// The message of the error that `load` raises, or "(loaded)".
template <class Load>
std::string ErrorOf(Load load) {
    try {
        load();
    } catch (const rt::Exception& error) {
        return error.Message();
    }
    return "(loaded)";
}

/// Elements as name{attributes}(children), texts quoted, comments as
/// <!--text-->, CDATA as [text], instructions as ?target{attributes}[data];
/// siblings separated by commas. For small trees only: it recurses.
inline std::string Picture(const IXmlNode& node) {
    std::string out;
    auto attributes = [&] {
        if (AttributesOf(node).Count() == 0)
            return;
        out += '{';
        for (const TXmlAttrData& attribute : AttributesOf(node).Items()) {
            if (out.back() != '{')
                out += ',';
            out += NameView(attribute.id);
            out += '=';
            out += attribute.value.StringView();
        }
        out += '}';
    };
    switch (node.NodeKind()) {
    case kTextNode:
        return '"' + std::string(AsText(node).Value().StringView()) + '"';
    case kCommentNode:
        return "<!--" + std::string(AsCharacterData(node).Text()) + "-->";
    case kCDATASectionNode:
        return "[" + std::string(AsCharacterData(node).Text()) + "]";
    case kInstructionNode:
        out = "?" + std::string(NameView(node.NameId()));
        attributes();
        if (!AsInstruction(node).Data().empty())
            out += "[" + std::string(AsInstruction(node).Data()) + "]";
        return out;
    default:
        break;
    }
    if (node.NodeKind() == kElementNode) {
        out = std::string(NameView(node.NameId()));
        attributes();
        out += '(';
    }
    for (const IXmlNode* child : ChildrenOf(node)) {
        if (!out.empty() && out.back() != '(')
            out += ',';
        out += Picture(*child);
    }
    if (node.NodeKind() == kElementNode)
        out += ')';
    return out;
}

inline std::string Picture(const Ref<IXmlDocument>& document) {
    return Picture(*document);
}

} // namespace ruz::test
