// Text and values of nodes, by class.
#include "xml/internal/node.h"

#include "xml/xml_values.h"

namespace ruz {
namespace {

// Bytes up to 32 count as blank, so control characters go as well as spaces. The cast keeps bytes
// above 127 from comparing as negative where char is signed. The result is a view into `text`, and
// text that is all blank gives an empty one.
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
std::string LeafText(const TXmlNode& node, bool keep) {
    if (node.IsText()) {
        std::string_view view;
        if (AsText(node).StringValue(view))
            return std::string(keep ? view : Trimmed(view));
        std::string text = ValueToText(AsText(node).Value());
        // Trimmed returns a view into the local `text`, so it is copied before that string dies.
        return keep ? text : std::string(Trimmed(text));
    }
    const std::string_view text = AsCharacterData(node).Text();
    return std::string(keep ? text : Trimmed(text));
}

// The text and CDATA children, joined by one blank; empty ones are skipped.
std::string JoinedChildText(const TXmlNodeList& children, bool keep) {
    std::string result;
    bool first = true;
    for (const TXmlNode* child : children.Items()) {
        // Child elements and comments add nothing, and their own text is not descended into.
        if (!child->IsText() && !child->IsCDATASection())
            continue;
        std::string text = LeafText(*child, keep);
        // Emptiness is judged after trimming: without `keep`, the pieces " a ", "  " and "b" give
        // "a b", with no second blank for the middle one.
        if (text.empty())
            continue;
        if (!first)
            result += ' ';
        result += text;
        first = false;
    }
    return result;
}

} // namespace

std::string TXmlNode::ReadText() const {
    switch (Class()) {
    case TXmlClass::Element:
    case TXmlClass::Document:
        // Children hide a stored value: an element with only element children reads as empty text.
        if (ChildCount() > 0)
            return JoinedChildText(*children_, KeepsWhitespace());
        if (IsElement() && !AsElement(*this).StoredValue().IsEmpty())
            return ValueToText(AsElement(*this).StoredValue());
        return std::string();
    case TXmlClass::Text:
    case TXmlClass::CDATASection:
    case TXmlClass::Comment:
        return LeafText(*this, KeepsWhitespace());
    case TXmlClass::ProcessingInstruction:
        return std::string(AsInstruction(*this).Data());
    default:
        return std::string();
    }
}

void TXmlNode::WriteText(std::string_view text) {
    switch (Class()) {
    case TXmlClass::Element: {
        rt::Variant value = rt::Variant::String(text);
        ClearChildren();
        AsElement(*this).SetStoredValue(std::move(value));
        return;
    }
    case TXmlClass::Document: {
        // Created on this node's own name table and still without a parent, so that InsertItem
        // links this very node rather than a duplicate. The list takes its own reference, which
        // keeps the node after `node` goes.
        Ref<TXmlText> node = TXmlText::Create(&NameTable(), rt::Variant::String(text));
        TXmlNodeList& list = ObtainChildList();
        list.ClearItems();
        list.InsertItem(node.get(), 0);
        return;
    }
    case TXmlClass::Text:
        AsText(*this).SetValue(rt::Variant::String(text));
        return;
    case TXmlClass::CDATASection:
    case TXmlClass::Comment:
        AsCharacterData(*this).SetText(text);
        return;
    case TXmlClass::ProcessingInstruction:
        AsInstruction(*this).SetData(text);
        return;
    default:
        return;
    }
}

std::int32_t TXmlNode::ValueKind() const noexcept {
    if (IsElement()) {
        const rt::Variant& value = AsElement(*this).StoredValue();
        // Follows ReadNodeValue, which gives joined text, not the stored value, once there are
        // children.
        return ChildCount() > 0 || value.IsEmpty() ? kStringValueKind : value.KindCode();
    }
    if (IsText())
        return AsText(*this).ValueKindCode();
    return kStringValueKind;
}

rt::Variant TXmlNode::ReadNodeValue() const {
    if (IsElement() && ChildCount() == 0)
        return AsElement(*this).StoredValue();
    if (IsText())
        return AsText(*this).Value();
    return rt::Variant::String(ReadText());
}

void TXmlNode::WriteNodeValue(const rt::Variant& value) {
    if (IsElement()) {
        // Children must go, or ReadNodeValue would return their text instead of the new value.
        ClearChildren();
        AsElement(*this).SetStoredValue(value);
    } else if (IsText()) {
        AsText(*this).SetValue(value);
    } else {
        // The remaining classes hold text only, so the type of the value is lost here; a document
        // ends up with a single text child.
        WriteText(rt::VariantToText(value));
    }
}

} // namespace ruz
