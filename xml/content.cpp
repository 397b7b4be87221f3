// Text and values of nodes, by kind, and an element's CDATA and Base64
// content.
#include "ruzAzuruz/xml_values.h"
#include "xml/internal/node.h"

#include <vector>

namespace ruz {
namespace {

std::string_view Trimmed(std::string_view text) noexcept {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return text.substr(begin, end - begin);
}

// The text of a text, CDATA or comment node; `keep` is the whitespace rule,
// decided once by the caller for all siblings.
std::string LeafText(const IXmlNode& node, bool keep) {
    if (IsText(node)) {
        std::string_view view;
        if (AsText(node).StringValue(view))
            return std::string(keep ? view : Trimmed(view));
        std::string text = ValueToText(AsText(node).Value());
        return keep ? text : std::string(Trimmed(text));
    }
    const std::string_view text = AsCharacterData(node).Text();
    return std::string(keep ? text : Trimmed(text));
}

// The text and CDATA children, joined by one blank; empty ones are skipped.
std::string JoinedChildText(const TXmlChildren& children, bool keep) {
    std::string result;
    bool first = true;
    for (const IXmlNode* child : children) {
        if (!IsText(*child) && !IsCDATASection(*child))
            continue;
        std::string text = LeafText(*child, keep);
        if (text.empty())
            continue;
        if (!first)
            result += ' ';
        result += text;
        first = false;
    }
    return result;
}

bool IsTextContent(const IXmlNode& node) {
    return IsText(node) || IsCDATASection(node);
}

// The text and CDATA children go; elements, comments and instructions stay.
// One compacting pass, so that an element with very many children does not
// pay once per child for moving the rest.
void RemoveTextContent(IXmlNode& element) noexcept {
    RemoveChildrenIf(element, &IsTextContent);
}

} // namespace

std::string IXmlNode::ReadText() const {
    switch (ClassOf(*this)) {
    case TXmlClass::Element:
    case TXmlClass::Document:
        if (ChildCount(*this) > 0)
            return JoinedChildText(ChildrenOf(*this), KeepsWhitespace(*this));
        if (IsElement(*this) && !AsElement(*this).StoredValue().IsEmpty())
            return ValueToText(AsElement(*this).StoredValue());
        return std::string();
    case TXmlClass::Text:
    case TXmlClass::CDATASection:
    case TXmlClass::Comment:
        return LeafText(*this, KeepsWhitespace(*this));
    case TXmlClass::ProcessingInstruction:
        return std::string(AsInstruction(*this).Data());
    default:
        return std::string();
    }
}

void IXmlNode::WriteText(std::string_view text) {
    switch (ClassOf(*this)) {
    case TXmlClass::Element: {
        // The value first: a failure to keep it changes nothing.
        AsElement(*this).SetStoredValue(rt::Variant::String(text));
        ClearChildren();
        return;
    }
    case TXmlClass::Document: {
        Ref<TXmlText> node = TXmlText::Create(&TableOf(*this), rt::Variant::String(text));
        ReleaseChildren(*this);
        AppendMadeChild(*this, std::move(node));
        return;
    }
    case TXmlClass::Text:
        AsText(*this).SetValue(rt::Variant::String(text));
        return;
    case TXmlClass::CDATASection:
    case TXmlClass::Comment:
        AsCharacterData(*this).SetText(HeapOf(*this), text);
        return;
    case TXmlClass::ProcessingInstruction:
        AsInstruction(*this).SetData(text);
        return;
    default:
        return;
    }
}

std::int32_t IXmlNode::ValueKind() const {
    if (IsElement(*this)) {
        const rt::Variant& value = AsElement(*this).StoredValue();
        return ChildCount(*this) > 0 || value.IsEmpty() ? kStringValueKind : value.KindCode();
    }
    if (IsText(*this))
        return AsText(*this).ValueKindCode();
    return kStringValueKind;
}

rt::Variant IXmlNode::ReadNodeValue() const {
    if (IsElement(*this) && ChildCount(*this) == 0)
        return AsElement(*this).StoredValue();
    if (IsText(*this))
        return AsText(*this).Value();
    return rt::Variant::String(ReadText());
}

void IXmlNode::WriteNodeValue(const rt::Variant& value) {
    if (IsElement(*this)) {
        AsElement(*this).SetStoredValue(value);
        ClearChildren();
    } else if (IsText(*this)) {
        AsText(*this).SetValue(value);
    } else {
        WriteText(rt::VariantToText(value));
    }
}

// ---- Element content ---------------------------------------------------------

void IXmlElement::WriteCDATAText(std::string_view text) {
    TXmlNameTable& table = TableOf(*this);
    // The sections are made first, so that a failure changes nothing. No
    // section may hold "]]>": each is cut after the first ']' of it, and the
    // next one starts with the second.
    std::vector<Ref<TXmlCDATASection>> sections;
    for (std::size_t end = text.find("]]>"); end != std::string_view::npos;
         end = text.find("]]>")) {
        sections.push_back(TXmlCDATASection::Create(&table, text.substr(0, end + 1)));
        text.remove_prefix(end + 1);
    }
    sections.push_back(TXmlCDATASection::Create(&table, text));
    ObtainChildren(*this).Reserve(ChildCount(*this) + static_cast<std::int32_t>(sections.size()));
    RemoveTextContent(*this);
    for (const Ref<TXmlCDATASection>& section : sections)
        AppendChild(*this, section.get());
}

void IXmlElement::WriteBinaryText(const void* data, std::int32_t size, std::int32_t lineLength) {
    Ref<TXmlText> node = TXmlText::Create(
        &TableOf(*this), rt::Variant::String(EncodeBase64(data, size, lineLength)));
    RemoveTextContent(*this);
    AppendChild(*this, node.get());
}

std::vector<std::uint8_t> IXmlElement::ReadBinaryText() const {
    return DecodeBase64(ReadText());
}

} // namespace ruz
