// IXmlNode: identity, content, tree and children by name.
#include "runtime/exception.h"
#include "runtime/format.h"
#include "xml/internal/document_io.h"
#include "xml/internal/iface_util.h"

namespace ruz {

// ---- Identity and content ---------------------------------------------------

Ref<IXmlNameTable> IXmlNode::NodeNameTable() {
    return Ref<IXmlNameTable>(&Self(this).NameTable());
}

std::string IXmlNode::NameText() {
    // NameView gives a view of characters stored elsewhere, so the copy lets the caller keep the
    // name without holding the node.
    return std::string(Self(this).NameView());
}

XmlNameId IXmlNode::NameId() {
    return Self(this).NameId();
}

std::int32_t IXmlNode::NodeKind() {
    return Self(this).NodeKind();
}

std::string IXmlNode::ReadText() {
    return Self(this).ReadText();
}

void IXmlNode::WriteText(std::string_view text) {
    Self(this).WriteText(text);
}

std::int32_t IXmlNode::ValueKind() {
    return Self(this).ValueKind();
}

rt::Variant IXmlNode::ReadNodeValue() {
    return Self(this).ReadNodeValue();
}

void IXmlNode::WriteNodeValue(const rt::Variant& value) {
    Self(this).WriteNodeValue(value);
}

std::string IXmlNode::MarkupText() {
    return MarkupTextOf(Self(this));
}

Ref<IXmlNode> IXmlNode::Duplicate(bool deep) {
    // The copy comes back in a temporary Ref, which lives until the return value is built. NodeRef
    // has thus taken its own reference before the temporary lets go, and the copy is never without
    // a holder.
    return NodeRef(Self(this).Duplicate(deep).get());
}

// ---- Tree -------------------------------------------------------------------

Ref<IXmlNode> IXmlNode::Parent() {
    // The node stores its parent as a plain pointer, to avoid a cycle of references. The Ref made
    // here is what keeps the parent alive for the caller.
    return NodeRef(Self(this).Parent());
}

Ref<IXmlDocument> IXmlNode::Document() {
    return Ref<IXmlDocument>(Self(this).OwnerDocumentObject());
}

Ref<IXmlNodeList> IXmlNode::ChildList() {
    // This makes the list when the node has none yet. The methods below that replace, remove or
    // swap children ask for ExistingChildList instead, so that they don't create an empty list
    // just to find nothing in it.
    return Ref<IXmlNodeList>(&Self(this).ObtainChildList());
}

void IXmlNode::AttachChild(const Ref<IXmlNode>& node) {
    Self(this).AppendChild(NodeOf(node));
}

void IXmlNode::AttachChildBefore(const Ref<IXmlNode>& node, const Ref<IXmlNode>& before) {
    TXmlNode* item = NodeOf(node);
    // Tested before ObtainChildList, so that an empty reference doesn't leave a new list behind.
    if (!item)
        return;
    TXmlNodeList& list = Self(this).ObtainChildList();
    // An index of -1 means append. With children a, b, c and `before` = b the index is 1: the node
    // goes in at 1, and b and c move to 2 and 3.
    const std::int32_t index = before ? list.IndexOfItem(NodeOf(before)) : -1;
    list.InsertItem(item, index);
}

void IXmlNode::SubstituteChild(const Ref<IXmlNode>& node, const Ref<IXmlNode>& old) {
    TXmlNode* item = NodeOf(node);
    TXmlNodeList* list = Self(this).ExistingChildList();
    if (!item || !list)
        return;
    // The position is looked up first because ReplaceItem works by index; a negative one means
    // `old` is no child, and the list stays as it is.
    const std::int32_t index = list->IndexOfItem(NodeOf(old));
    if (index >= 0)
        list->ReplaceItem(index, item);
}

std::int32_t IXmlNode::DetachChild(const Ref<IXmlNode>& child) {
    TXmlNodeList* list = Self(this).ExistingChildList();
    return list ? list->RemoveItem(NodeOf(child)) : -1;
}

void IXmlNode::SwapChildren(const Ref<IXmlNode>& a, const Ref<IXmlNode>& b) {
    TXmlNodeList* list = Self(this).ExistingChildList();
    if (!list)
        return;
    // Both positions are found before anything moves, so one missing node leaves the order
    // unchanged.
    const std::int32_t i = list->IndexOfItem(NodeOf(a));
    const std::int32_t j = list->IndexOfItem(NodeOf(b));
    if (i >= 0 && j >= 0)
        list->SwapItems(i, j);
}

Ref<IXmlElement> IXmlNode::AddElementById(XmlNameId id) {
    TXmlNode& self = Self(this);
    Ref<TXmlElement> element = TXmlElement::Create(&self.NameTable(), id);
    // The new element has no parent and shares this node's name table, so it is attached itself
    // rather than as a copy. The reference returned is therefore the node in the tree, and changes
    // made through it show there. The other Add methods rely on the same.
    self.AppendChild(element.get());
    return element;
}

Ref<IXmlElement> IXmlNode::AddElement(std::string_view name) {
    return AddElementById(Self(this).NameTable().NameToId(name));
}

Ref<IXmlText> IXmlNode::AddTextNode(std::string_view text) {
    TXmlNode& self = Self(this);
    Ref<TXmlText> node = TXmlText::Create(&self.NameTable(), rt::Variant::String(text));
    self.AppendChild(node.get());
    return node;
}

Ref<IXmlCDATASection> IXmlNode::AddCDATASection(std::string_view text) {
    TXmlNode& self = Self(this);
    Ref<TXmlCDATASection> node = TXmlCDATASection::Create(&self.NameTable(), text);
    self.AppendChild(node.get());
    return node;
}

Ref<IXmlComment> IXmlNode::AddCommentNode(std::string_view text) {
    TXmlNode& self = Self(this);
    Ref<TXmlComment> node = TXmlComment::Create(&self.NameTable(), text);
    self.AppendChild(node.get());
    return node;
}

Ref<IXmlProcessingInstruction> IXmlNode::AddInstructionById(XmlNameId target,
                                                            std::string_view data) {
    TXmlNode& self = Self(this);
    // Created in full before the append: if creation throws, the children are unchanged.
    Ref<TXmlProcessingInstruction> node =
        TXmlProcessingInstruction::Create(&self.NameTable(), target, data);
    self.AppendChild(node.get());
    return node;
}

Ref<IXmlProcessingInstruction> IXmlNode::AddInstruction(std::string_view target,
                                                        std::string_view data) {
    return AddInstructionById(Self(this).NameTable().NameToId(target), data);
}

// ---- Children by name ---------------------------------------------------------

std::string IXmlNode::ReadChildText(std::string_view name, std::string_view defaultText) {
    // The name is turned into an id on each call. A caller that reads the same child from many
    // nodes of one table can get the id once and use the ById form.
    return ReadChildTextById(Self(this).NameTable().NameToId(name), defaultText);
}

std::string IXmlNode::ReadChildTextById(XmlNameId id, std::string_view defaultText) {
    const TXmlNode* child = Self(this).FindChildById(id);
    // The default stands in for a missing child, not for an empty one: a child that exists without
    // text gives "".
    return child ? child->ReadText() : std::string(defaultText);
}

void IXmlNode::WriteChildText(std::string_view name, std::string_view text) {
    WriteChildTextById(Self(this).NameTable().NameToId(name), text);
}

void IXmlNode::WriteChildTextById(XmlNameId id, std::string_view text) {
    // Writing "80" and then "90" under a new name appends one element and then changes its text,
    // so one child remains, reading "90".
    if (TXmlNode* child = Self(this).FindChildById(id))
        child->WriteText(text);
    else
        AddElementById(id)->WriteText(text);
}

Ref<IXmlNode> IXmlNode::GetChildStrictById(XmlNameId id) {
    TXmlNode* child = Self(this).FindChildById(id);
    if (!child)
        rt::Raise<rt::Exception>("Error: Child node \"%s\" not found", {NameView(id)});
    // The id is turned back into text for the message, so both forms of the call report the name.
    return NodeRef(child);
}

Ref<IXmlNode> IXmlNode::GetChildStrict(std::string_view name) {
    return GetChildStrictById(Self(this).NameTable().NameToId(name));
}

Ref<IXmlNode> IXmlNode::GetOrAddChildById(XmlNameId id) {
    // A second call with the same id finds what the first one added, so repeated calls don't pile
    // up elements.
    if (TXmlNode* child = Self(this).FindChildById(id))
        return NodeRef(child);
    return AddElementById(id);
}

Ref<IXmlNode> IXmlNode::GetOrAddChild(std::string_view name) {
    return GetOrAddChildById(Self(this).NameTable().NameToId(name));
}

void IXmlNode::ClearChildren() {
    Self(this).ClearChildren();
}

// ---- Narrowing ------------------------------------------------------------------

Ref<IXmlElement> IXmlNode::ToElement() {
    TXmlNode& self = Self(this);
    // The kind is tested before the cast, which can't check it itself. The result is another
    // reference to this same object, not a copy.
    return self.IsElement() ? Ref<IXmlElement>(&AsElement(self)) : nullptr;
}

Ref<IXmlText> IXmlNode::ToText() {
    TXmlNode& self = Self(this);
    return self.IsText() ? Ref<IXmlText>(&AsText(self)) : nullptr;
}

Ref<IXmlCDATASection> IXmlNode::ToCDATASection() {
    TXmlNode& self = Self(this);
    // static_cast does no check at run time, so the kind test must come first; on a node of
    // another kind the cast would be undefined behaviour.
    return self.IsCDATASection() ? Ref<IXmlCDATASection>(&static_cast<TXmlCDATASection&>(self))
                                 : nullptr;
}

Ref<IXmlComment> IXmlNode::ToComment() {
    TXmlNode& self = Self(this);
    return self.IsComment() ? Ref<IXmlComment>(&static_cast<TXmlComment&>(self)) : nullptr;
}

Ref<IXmlProcessingInstruction> IXmlNode::ToInstruction() {
    TXmlNode& self = Self(this);
    return self.IsInstruction() ? Ref<IXmlProcessingInstruction>(&AsInstruction(self)) : nullptr;
}

} // namespace ruz
