// Paths ("a\\b\\c"), searches and values by name.
#include "runtime/codepage.h"
#include "ruzAzuruz/exception.h"
#include "xml/internal/node.h"

#include <vector>

namespace ruz {
namespace {

[[noreturn]] void NotSupported() {
    throw rt::Exception("This feature is not supported by VidozaDUR");
}

bool IsNameChar(unsigned char c) noexcept {
    return rt::IsCharAlphaNumeric(c) || c == '-' || c == '.' || c == ':' || c == '_';
}

// Splits off the first step of a path: true with `step` and `rest` when the
// path goes on, false when `path` is its own last step.
bool SplitPath(std::string_view path, std::string_view& step, std::string_view& rest) noexcept {
    const std::size_t slash = path.find('\\');
    if (slash == std::string_view::npos)
        return false;
    step = path.substr(0, slash);
    rest = path.substr(slash + 1);
    return true;
}

bool IsSimpleName(std::string_view text) noexcept {
    if (text.empty())
        return false;
    const auto first = static_cast<unsigned char>(text[0]);
    if (first != '_' && !rt::IsCharAlpha(first))
        return false;
    for (std::size_t i = 1; i < text.size(); ++i)
        if (!IsNameChar(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// The node whose children the last step of `path` is looked up in, and that
// last step; null when an earlier step finds nothing. Steps are walked in a
// loop: a path is input, and may have any number of them.
const IXmlNode* WalkToLastStep(const IXmlNode& node, std::string_view& path) {
    const IXmlNode* current = &node;
    std::string_view step;
    std::string_view rest;
    while (!IsSimpleName(path)) {
        if (!SplitPath(path, step, rest) || !IsSimpleName(step))
            NotSupported();
        current = FindChildElementById(*current, TableOf(*current).NameToId(step));
        if (!current)
            return nullptr;
        path = rest;
    }
    return current;
}

// The node at the path below `node` (first child element per step), or
// null.
IXmlNode* FindNodeByPath(const IXmlNode& node, std::string_view path) {
    const IXmlNode* parent = WalkToLastStep(node, path);
    return parent ? FindChildElementById(*parent, TableOf(*parent).NameToId(path)) : nullptr;
}

} // namespace

Ref<IXmlNodeList> IXmlNode::FindAllByPath(std::string_view path) const {
    const IXmlNode* parent = WalkToLastStep(*this, path);
    if (!parent)
        return nullptr;
    const XmlNameId id = TableOf(*parent).NameToId(path);
    Ref<TXmlNodeList> found = TXmlNodeList::CreateSelection();
    for (IXmlNode* child : ChildrenOf(*parent))
        if (IsElement(*child) && AsElement(*child).Name() == id)
            found->InsertItem(child);
    return found;
}

Ref<IXmlNode> IXmlNode::FindByPath(std::string_view path) const {
    return NodeRef(FindNodeByPath(*this, path));
}

std::string IXmlNode::PathText() const {
    // Names are gathered upward, then joined once: prepending level by level
    // would cost the square of the depth.
    if (!parent_)
        return std::string();
    std::vector<std::string_view> names{NameView(NameId())};
    std::size_t length = names.back().size();
    for (const IXmlNode* p = parent_; p && !IsDocument(*p); p = ParentOf(*p)) {
        names.push_back(NameView(p->NameId()));
        length += names.back().size() + 1;
    }
    std::string result;
    result.reserve(length);
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (it != names.rbegin())
            result += '\\';
        result += *it;
    }
    return result;
}

Ref<IXmlElement> IXmlNode::FindElementByAttr(std::string_view elementName,
                                             std::string_view attributeName,
                                             const rt::Variant& value) const {
    const TXmlChildren children = ChildrenOf(*this);
    if (children.ItemCount() == 0)
        return nullptr;
    const XmlNameId elementId = TableOf(*this).NameToId(elementName);
    const XmlNameId attributeId = TableOf(*this).NameToId(attributeName);
    for (IXmlNode* child : children) {
        if (!IsElement(*child) || AsElement(*child).Name() != elementId)
            continue;
        const TXmlAttrData* attribute = AttributesOf(*child).Find(attributeId);
        if (!attribute)
            continue;
        try {
            rt::Variant made;
            if (rt::VariantEquals(attribute->value.Read(made), value))
                return Ref<IXmlElement>(&AsElement(*child));
        } catch (const rt::Exception&) {
            // Values that cannot be compared do not match.
        }
    }
    return nullptr;
}

rt::Variant IXmlNode::GetValueOf(std::string_view name) const {
    if (name.empty())
        return ReadNodeValue();
    if (name[0] == '@')
        return ReadVariantAttr(name.substr(1), rt::Variant::String(""));
    if (const IXmlNode* node = FindNodeByPath(*this, name))
        return node->ReadNodeValue();
    return rt::Variant::String("");
}

void IXmlNode::SetValueOf(std::string_view name, const rt::Variant& value) {
    if (name.empty()) {
        WriteNodeValue(value);
        return;
    }
    if (name[0] == '@') {
        WriteVariantAttr(name.substr(1), value);
        return;
    }
    // Every step is checked before anything is added, so that a bad path
    // leaves the tree as it was. Missing steps are created, so the value
    // lands where GetValueOf with the same path finds it.
    std::string_view step;
    std::string_view rest = name;
    while (SplitPath(rest, step, rest))
        if (!IsSimpleName(step))
            NotSupported();
    if (!IsSimpleName(rest))
        NotSupported();

    IXmlNode* node = this;
    Ref<TXmlElement> added;
    rest = name;
    for (;;) {
        const bool more = SplitPath(rest, step, rest);
        if (!more)
            step = rest;
        const XmlNameId id = TableOf(*node).NameToId(step);
        IXmlNode* next = FindChildElementById(*node, id);
        if (!next) {
            added = TXmlElement::Create(&TableOf(*node), id);
            next = AppendChild(*node, added.get());
        }
        node = next;
        if (!more)
            break;
    }
    node->WriteNodeValue(value);
}

} // namespace ruz
