// Nodes: construction, identity, tree links, children by name, narrowing,
// and copies within and between name tables.
#include "runtime/format.h"
#include "ruzAzuruz/exception.h"
#include "ruzAzuruz/xml_library.h"
#include "xml/internal/node.h"

#include <utility>
#include <vector>

namespace ruz {

namespace {

// Makes a node in the heap of `table`, or of a new table of its own when
// `table` is null; `construct` places the node in the block it is given.
template <class T, class Construct>
Ref<T> MakeNode(TXmlNameTable* table, Construct construct) {
    // Declared outside the branch so that a newly made table outlives the allocation, the
    // construction and the clean-up in the catch block, all of which use its heap.
    Ref<TXmlNameTable> own;
    if (!table) {
        own = TXmlNameTable::Create();
        table = own.get();
    }
    TXmlHeap& heap = table->Heap();
    void* block = heap.Allocate(sizeof(T));
    // Placement new gives no memory back when a constructor throws, so the raw block must be
    // returned here, with the size it was allocated with. The same path covers a `construct` that
    // fails before it reaches the constructor, as the heap copy in TXmlText::CreateString may.
    try {
        return TXmlObjects::FirstRef(construct(block, table));
    } catch (...) {
        heap.Free(block, sizeof(T));
        throw;
    }
}

} // namespace

IXmlNode::~IXmlNode() {
    // A client may still hold the child list: it keeps the children, but
    // neither it nor they may point at this node any more. A list only this
    // node holds goes with it, and unlinks its children as it releases them.
    if (TXmlNodeList* list = ChildListOf(*this)) {
        if (RefCountOf(*list) > 1)
            list->Orphan();
        TXmlObjects::Drop(*list);
    } else {
        ReleaseChildren(*this);
    }
    AttributesOf(*this).Release();
}

Ref<TXmlElement> TXmlElement::Create(TXmlNameTable* table, XmlNameId name) {
    // The lambda uses the table it is passed, `t`, and not the outer `table`, which may be null:
    // MakeNode hands over the one it really allocated from. The other Create functions follow the
    // same pattern.
    return MakeNode<TXmlElement>(
        table, [&](void* block, TXmlNameTable* t) { return new (block) TXmlElement(t, name); });
}

const rt::Variant& TXmlElement::NoValue() noexcept {
    static const rt::Variant empty;
    return empty;
}

void TXmlElement::SetStoredValue(rt::Variant value) {
    if (value.IsEmpty()) {
        DropStoredValue();
        return;
    }
    TXmlHeap& heap = HeapOf(*this);
    void* room = value_ ? nullptr : heap.Allocate(sizeof(rt::Variant));
    if (value.OwnsBlock())
        heap.MarkForeign();
    if (room)
        value_ = new (room) rt::Variant(std::move(value));
    else
        *value_ = std::move(value);
}

void TXmlElement::DropStoredValue() noexcept {
    if (!value_)
        return;
    value_->~Variant();
    HeapOf(*this).Free(std::exchange(value_, nullptr), sizeof(rt::Variant));
}

Ref<TXmlText> TXmlText::Create(TXmlNameTable* table, rt::Variant value) {
    return MakeNode<TXmlText>(table, [&](void* block, TXmlNameTable* t) {
        return new (block) TXmlText(t, std::move(value));
    });
}

Ref<TXmlText> TXmlText::CreateString(TXmlNameTable* table, std::string_view text) {
    if (text.size() <= rt::Variant::kInlineTextCapacity)
        return MakeNode<TXmlText>(table, [&](void* block, TXmlNameTable* t) {
            return new (block) TXmlText(t, InlineText{}, text);
        });
    return MakeNode<TXmlText>(table, [&](void* block, TXmlNameTable* t) {
        char* data = t->Heap().CopyOf(text);
        // Cannot throw from here on.
        return new (block) TXmlText(t, THeapString{data, text.size()});
    });
}

void TXmlText::SetString(std::string_view text) {
    if (text.size() <= rt::Variant::kInlineTextCapacity) {
        SetValue(rt::Variant::String(text));
        return;
    }
    // The new text is copied before the old value is dropped. `text` may be a view into this very
    // node, as StringValue hands out, and a failing copy leaves the old value in place.
    char* data = HeapOf(*this).CopyOf(text);
    DropValue();
    heapString_ = THeapString{data, text.size()};
    // `heapString_` and `value_` are alternatives of which one is live at a time; `classBits_`
    // records which, so it must change together with them.
    classBits_ = kHeapString;
}

// Ends the life of whichever value is live and leaves none. The caller must put a new one in place
// at once, as SetString and SetValue do; in the heap branch clearing `classBits_` does not
// construct `value_`.
void TXmlText::DropValue() noexcept {
    if (HoldsHeapString()) {
        HeapOf(*this).Free(heapString_.data, heapString_.length);
        classBits_ = 0;
    } else {
        value_.~Variant();
    }
}

rt::Variant TXmlText::Value() const {
    // A heap string is turned into a Variant on each call. Callers that only need to look at the
    // text get it from StringValue without that step.
    if (HoldsHeapString())
        return rt::Variant::String({heapString_.data, heapString_.length});
    return value_;
}

std::uint16_t TXmlText::ValueKindCode() const noexcept {
    // Reports a heap string as a plain String, so that the way a text is stored does not show in
    // its kind.
    return HoldsHeapString() ? static_cast<std::uint16_t>(rt::VariantKind::String)
                             : value_.KindCode();
}

// Gives a view of the node's own storage, good only until the value changes or the node goes. For
// a value of another kind it returns false and leaves `text` untouched.
bool TXmlText::StringValue(std::string_view& text) const noexcept {
    if (HoldsHeapString()) {
        text = {heapString_.data, heapString_.length};
        return true;
    }
    if (value_.Kind() != rt::VariantKind::String)
        return false;
    text = value_.StringView();
    return true;
}

void TXmlText::SetValue(rt::Variant value) noexcept {
    if (value.OwnsBlock())
        HeapOf(*this).MarkForeign();
    if (HoldsHeapString()) {
        DropValue();
        new (&value_) rt::Variant(std::move(value));
    } else {
        value_ = std::move(value);
    }
}

Ref<TXmlCDATASection> TXmlCDATASection::Create(TXmlNameTable* table, std::string_view text) {
    return MakeNode<TXmlCDATASection>(table, [&](void* block, TXmlNameTable* t) {
        return new (block) TXmlCDATASection(t, text);
    });
}

Ref<TXmlComment> TXmlComment::Create(TXmlNameTable* table, std::string_view text) {
    return MakeNode<TXmlComment>(
        table, [&](void* block, TXmlNameTable* t) { return new (block) TXmlComment(t, text); });
}

Ref<TXmlProcessingInstruction>
TXmlProcessingInstruction::Create(TXmlNameTable* table, XmlNameId target, std::string_view data) {
    return MakeNode<TXmlProcessingInstruction>(table, [&](void* block, TXmlNameTable* t) {
        return new (block) TXmlProcessingInstruction(t, target, data);
    });
}

// The default is read once, here: changing it later does not touch documents that already exist.
// `table` must not be null, which MakeNode ensures by passing the table it settled on.
TXmlDocument::TXmlDocument(TXmlNameTable* table)
    : IXmlDocument(table->Heap()), keepWhitespace_(GetDefaultKeepWhitespace()) {}

Ref<TXmlDocument> TXmlDocument::Create(TXmlNameTable* table) {
    return MakeNode<TXmlDocument>(
        table, [&](void* block, TXmlNameTable* t) { return new (block) TXmlDocument(t); });
}

// ---- Identity -----------------------------------------------------------------

Ref<IXmlNameTable> IXmlNode::NodeNameTable() const {
    return Ref<IXmlNameTable>(&TableOf(*this));
}

std::string IXmlNode::NameText() const {
    return std::string(NameView(NameId()));
}

// Elements and instructions carry an id of their own, while the other classes answer with a fixed
// id of their table. A search by id can therefore find a text or comment node under its fixed name
// too.
XmlNameId IXmlNode::NameId() const {
    switch (ClassOf(*this)) {
    case TXmlClass::Element:
        return AsElement(*this).Name();
    case TXmlClass::ProcessingInstruction:
        return AsInstruction(*this).Target();
    case TXmlClass::Text:
        return TableOf(*this).TextId();
    case TXmlClass::CDATASection:
        return TableOf(*this).CDATASectionId();
    case TXmlClass::Comment:
        return TableOf(*this).CommentId();
    case TXmlClass::Document:
        return TableOf(*this).DocumentId();
    default:
        return nullptr;
    }
}

// ---- Tree ---------------------------------------------------------------------

Ref<IXmlNode> IXmlNode::Parent() const {
    return NodeRef(parent_);
}

Ref<IXmlDocument> IXmlNode::Document() const {
    return Ref<IXmlDocument>(OwnerDocumentOf(*this));
}

// A reader to clients: making the list on first use changes nothing they
// can see.
Ref<IXmlNodeList> IXmlNode::ChildList() const {
    return Ref<IXmlNodeList>(&ObtainChildren(const_cast<IXmlNode&>(*this)));
}

// The walk starts at the node itself, so a document is its own owner. A tree that hangs under no
// document gives null, and callers have to allow for that.
TXmlDocument* OwnerDocumentOf(const IXmlNode& node) noexcept {
    for (const IXmlNode* n = &node; n; n = ParentOf(*n))
        if (IsDocument(*n))
            return &AsDocument(const_cast<IXmlNode&>(*n));
    return nullptr;
}

// Counts the ancestors below the document. In a document with root `a` and its child `b`, `a`
// gives 0 and `b` gives 1; the top of a detached tree gives 0 as well.
std::int32_t NestingDepth(const IXmlNode& node) noexcept {
    std::int32_t depth = 0;
    for (const IXmlNode* p = ParentOf(node); p && !IsDocument(*p); p = ParentOf(*p))
        ++depth;
    return depth;
}

// Nothing is stored in the node: a detached node follows the default as it is at the moment of the
// call, and may answer differently once it hangs under a document.
bool KeepsWhitespace(const IXmlNode& node) noexcept {
    const TXmlDocument* document = OwnerDocumentOf(node);
    return document ? document->GetKeepWhitespace() : GetDefaultKeepWhitespace();
}

TXmlNodeList& MakeChildren(IXmlNode& node) {
    IXmlBase*& held = TXmlNodeState::Children(node);
    TXmlNodeList* list = TXmlObjects::IntoTree(TXmlNodeList::CreateChildList(node));
    if (held)
        list->TakeSoleChild(static_cast<IXmlNode*>(held));
    held = list;
    return *list;
}

void ReleaseChildren(IXmlNode& node) noexcept {
    if (TXmlNodeList* list = ChildListOf(node)) {
        list->ClearItems();
    } else if (IXmlNode* child = SoleChildOf(node)) {
        TXmlNodeState::Children(node) = nullptr;
        TXmlNodeState::Parent(*child) = nullptr;
        TXmlObjects::Drop(*child);
    }
}

void RemoveChildrenIf(IXmlNode& node, bool (*remove)(const IXmlNode& child)) noexcept {
    if (TXmlNodeList* list = ChildListOf(node))
        list->RemoveItemsIf(remove);
    else if (IXmlNode* child = SoleChildOf(node); child && remove(*child))
        ReleaseChildren(node);
}

IXmlNode* FindChildById(const IXmlNode& node, XmlNameId id) noexcept {
    for (IXmlNode* child : ChildrenOf(node))
        if (child->NameId() == id)
            return child;
    return nullptr;
}

TXmlElement* FindChildElementById(const IXmlNode& node, XmlNameId id) noexcept {
    for (IXmlNode* child : ChildrenOf(node))
        if (IsElement(*child) && AsElement(*child).Name() == id)
            return &AsElement(*child);
    return nullptr;
}

IXmlNode* AppendChild(IXmlNode& node, IXmlNode* child) {
    if (!child)
        return nullptr;
    // The index -1 stands for the end of the list. The returned pointer carries no reference; the
    // list is what keeps the child.
    return ObtainChildren(node).InsertItem(child, -1);
}

void IXmlNode::AttachChild(const Ref<IXmlNode>& node) {
    AppendChild(*this, node.get());
}

void IXmlNode::AttachChildBefore(const Ref<IXmlNode>& node, const Ref<IXmlNode>& before) {
    if (!node)
        return;
    TXmlNodeList& list = ObtainChildren(*this);
    // Without a `before` the index is -1, the same value AppendChild uses to add at the end.
    const std::int32_t index = before ? list.IndexOfItem(before.get()) : -1;
    list.InsertItem(node.get(), index);
}

void IXmlNode::SubstituteChild(const Ref<IXmlNode>& node, const Ref<IXmlNode>& old) {
    if (!node)
        return;
    // An only child being replaced takes the list's way, which adopts.
    TXmlNodeList* list = ChildListOf(*this);
    if (!list && old && SoleChildOf(*this) == old.get())
        list = &MakeChildren(*this);
    if (!list)
        return;
    const std::int32_t index = list->IndexOfItem(old.get());
    if (index >= 0)
        list->ReplaceItem(index, node.get());
}

std::int32_t IXmlNode::DetachChild(const Ref<IXmlNode>& child) {
    if (TXmlNodeList* list = ChildListOf(*this))
        return list->RemoveItem(child.get());
    if (!child || SoleChildOf(*this) != child.get())
        return -1;
    ReleaseChildren(*this);
    return 0;
}

void IXmlNode::SwapChildren(const Ref<IXmlNode>& a, const Ref<IXmlNode>& b) {
    // An only child has no other to change places with.
    TXmlNodeList* list = ChildListOf(*this);
    if (!list)
        return;
    const std::int32_t i = list->IndexOfItem(a.get());
    const std::int32_t j = list->IndexOfItem(b.get());
    if (i >= 0 && j >= 0)
        list->SwapItems(i, j);
}

Ref<IXmlElement> IXmlNode::AddElementById(XmlNameId id) {
    // `id` must come from this node's table, because the new element is made in that table and
    // stores the id as it is. The local reference also frees the element should AppendChild throw.
    Ref<TXmlElement> element = TXmlElement::Create(&TableOf(*this), id);
    AppendChild(*this, element.get());
    return element;
}

Ref<IXmlElement> IXmlNode::AddElement(std::string_view name) {
    return AddElementById(TableOf(*this).NameToId(name));
}

Ref<IXmlText> IXmlNode::AddTextNode(std::string_view text) {
    // Keeps the text in a Variant whatever its length, where CreateString would put a long one in
    // the table's heap. StringValue and Value handle both.
    Ref<TXmlText> node = TXmlText::Create(&TableOf(*this), rt::Variant::String(text));
    AppendChild(*this, node.get());
    return node;
}

Ref<IXmlCDATASection> IXmlNode::AddCDATASection(std::string_view text) {
    Ref<TXmlCDATASection> node = TXmlCDATASection::Create(&TableOf(*this), text);
    AppendChild(*this, node.get());
    return node;
}

Ref<IXmlComment> IXmlNode::AddCommentNode(std::string_view text) {
    Ref<TXmlComment> node = TXmlComment::Create(&TableOf(*this), text);
    AppendChild(*this, node.get());
    return node;
}

Ref<IXmlProcessingInstruction> IXmlNode::AddInstructionById(XmlNameId target,
                                                            std::string_view data) {
    Ref<TXmlProcessingInstruction> node =
        TXmlProcessingInstruction::Create(&TableOf(*this), target, data);
    AppendChild(*this, node.get());
    return node;
}

Ref<IXmlProcessingInstruction> IXmlNode::AddInstruction(std::string_view target,
                                                        std::string_view data) {
    return AddInstructionById(TableOf(*this).NameToId(target), data);
}

void IXmlNode::ClearChildren() {
    ReleaseChildren(*this);
}

// ---- Children by name -----------------------------------------------------------

std::string IXmlNode::ReadChildText(std::string_view name, std::string_view defaultText) const {
    return ReadChildTextById(TableOf(*this).NameToId(name), defaultText);
}

std::string IXmlNode::ReadChildTextById(XmlNameId id, std::string_view defaultText) const {
    // The default stands in for a missing child only. A child that exists but has no text gives
    // whatever its own ReadText returns.
    const IXmlNode* child = FindChildById(*this, id);
    return child ? child->ReadText() : std::string(defaultText);
}

void IXmlNode::WriteChildText(std::string_view name, std::string_view text) {
    WriteChildTextById(TableOf(*this).NameToId(name), text);
}

void IXmlNode::WriteChildTextById(XmlNameId id, std::string_view text) {
    // Writes to the first child with the id or else appends an element, so writing the same name
    // twice leaves one child with the second text. Further children of that name are not touched.
    if (IXmlNode* child = FindChildById(*this, id))
        child->WriteText(text);
    else
        AddElementById(id)->WriteText(text);
}

Ref<IXmlNode> IXmlNode::GetChildStrictById(XmlNameId id) const {
    IXmlNode* child = FindChildById(*this, id);
    // A missing child raises, so unlike a plain search this never hands a null reference to the
    // caller.
    if (!child)
        rt::Raise<rt::Exception>("Error: Child node \"%s\" not found", {NameView(id)});
    return NodeRef(child);
}

Ref<IXmlNode> IXmlNode::GetChildStrict(std::string_view name) const {
    return GetChildStrictById(TableOf(*this).NameToId(name));
}

Ref<IXmlNode> IXmlNode::GetOrAddChildById(XmlNameId id) {
    // The child found may be of any class with that id; only a newly added one is sure to be an
    // element. Hence the plain node as the result type.
    if (IXmlNode* child = FindChildById(*this, id))
        return NodeRef(child);
    return AddElementById(id);
}

Ref<IXmlNode> IXmlNode::GetOrAddChild(std::string_view name) {
    return GetOrAddChildById(TableOf(*this).NameToId(name));
}

// ---- Narrowing ------------------------------------------------------------------

namespace {

// The kind test is all that guards the static_cast, so every caller must pair `T` with the kind
// that belongs to it. A node of another kind gives null.
template <class T>
Ref<T> Narrowed(const IXmlNode& node, XmlNodeKind kind) noexcept {
    if (node.NodeKind() != kind)
        return nullptr;
    return Ref<T>(static_cast<T*>(const_cast<IXmlNode*>(&node)));
}

} // namespace

Ref<IXmlElement> IXmlNode::ToElement() const {
    return Narrowed<IXmlElement>(*this, kElementNode);
}

Ref<IXmlText> IXmlNode::ToText() const {
    return Narrowed<IXmlText>(*this, kTextNode);
}

Ref<IXmlCDATASection> IXmlNode::ToCDATASection() const {
    return Narrowed<IXmlCDATASection>(*this, kCDATASectionNode);
}

Ref<IXmlComment> IXmlNode::ToComment() const {
    return Narrowed<IXmlComment>(*this, kCommentNode);
}

Ref<IXmlProcessingInstruction> IXmlNode::ToInstruction() const {
    return Narrowed<IXmlProcessingInstruction>(*this, kInstructionNode);
}

// ---- Copies -------------------------------------------------------------------

namespace {

// A copy of the node itself, without children, in `table`.
Ref<IXmlNode> CopyOne(const IXmlNode& node, TXmlNameTable& table) {
    const bool sameTable = &table == &TableOf(node);
    const auto rename = [&](XmlNameId id) { return sameTable ? id : table.NameToId(NameView(id)); };
    switch (ClassOf(node)) {
    case TXmlClass::Element: {
        const TXmlElement& source = AsElement(node);
        Ref<TXmlElement> copy = TXmlElement::Create(&table, rename(source.Name()));
        copy->SetStoredValue(source.StoredValue());
        AttributesOf(*copy).AssignFrom(AttributesOf(source));
        if (!sameTable)
            AttributesOf(*copy).RenameAll(rename);
        return copy;
    }
    case TXmlClass::Text:
        if (std::string_view text; AsText(node).StringValue(text))
            return TXmlText::CreateString(&table, text);
        return TXmlText::Create(&table, AsText(node).Value());
    case TXmlClass::CDATASection:
        return TXmlCDATASection::Create(&table, AsCharacterData(node).Text());
    case TXmlClass::Comment:
        return TXmlComment::Create(&table, AsCharacterData(node).Text());
    case TXmlClass::ProcessingInstruction: {
        // The attributes (an XML declaration's version and encoding) stay
        // behind: an instruction is copied as target and data.
        const TXmlProcessingInstruction& source = AsInstruction(node);
        return TXmlProcessingInstruction::Create(&table, rename(source.Target()), source.Data());
    }
    default:
        // A new document on the table, with the library's defaults.
        return TXmlDocument::Create(&table);
    }
}

// Decides both whether the root's children are copied and which copied children go on the pending
// list.
bool CopiesChildren(const IXmlNode& node) noexcept {
    return IsElement(node) || IsDocument(node);
}

} // namespace

Ref<IXmlNode> DuplicateInto(const IXmlNode& node, TXmlNameTable& table, bool deep) {
    Ref<IXmlNode> root = CopyOne(node, table);
    if (!deep || !CopiesChildren(node))
        return root;
    // Pairs of (original, copy) whose children are still to be copied.
    std::vector<std::pair<const IXmlNode*, IXmlNode*>> pending{{&node, root.get()}};
    while (!pending.empty()) {
        auto [source, target] = pending.back();
        pending.pop_back();
        const TXmlChildren children = ChildrenOf(*source);
        // The copy holds its children as a load would: one without a list.
        if (children.ItemCount() > 1)
            ObtainChildren(*target).Reserve(children.ItemCount());
        for (const IXmlNode* child : children) {
            Ref<IXmlNode> copy = CopyOne(*child, table);
            IXmlNode* added = copy.get();
            AppendMadeChild(*target, std::move(copy));
            if (CopiesChildren(*child))
                pending.emplace_back(child, added);
        }
    }
    return root;
}

Ref<IXmlNode> IXmlNode::Duplicate(bool deep) const {
    // Copying within the node's own table lets all names keep their ids. The result is inserted
    // nowhere, so it starts as the top of a separate tree.
    return DuplicateInto(*this, TableOf(*this), deep);
}

} // namespace ruz
