// The node classes: construction, identity, tree links, copying and moving
// between name tables.
#include "xml/internal/node.h"

#include "xml/xml_library.h"

#include <utility>
#include <vector>

namespace ruz {

namespace {

// Makes a node in the heap of `table`, or of a new table of its own when
// `table` is null; `construct` places the node in the block it is given.
template <class T, class Construct>
Ref<T> MakeNode(TXmlNameTable* table, Construct construct) {
    Ref<TXmlNameTable> own;
    if (!table) {
        own = TXmlNameTable::Create();
        table = own.get();
    }
    TXmlHeap& heap = table->Heap();
    void* block = heap.Allocate(sizeof(T));
    try {
        return TXmlBase::FirstRef(construct(block, table));
    } catch (...) {
        heap.Free(block, sizeof(T));
        throw;
    }
}

} // namespace

TXmlNode::TXmlNode(TXmlClass cls, TXmlNameTable* table) : TXmlBase(cls), heap_(&table->Heap()) {}

TXmlNode::~TXmlNode() {
    // A client may still hold the child list: it keeps the children, but
    // neither it nor they may point at this node any more. A list only this
    // node holds goes with it, and unlinks its children as it releases them.
    if (children_ && children_->RefCount() > 1)
        children_->Orphan();
    attrs_.Release();
}

Ref<TXmlElement> TXmlElement::Create(TXmlNameTable* table, XmlNameId name) {
    return MakeNode<TXmlElement>(
        table, [&](void* block, TXmlNameTable* t) { return new (block) TXmlElement(t, name); });
}

Ref<TXmlText> TXmlText::Create(TXmlNameTable* table, rt::Variant value) {
    return MakeNode<TXmlText>(table, [&](void* block, TXmlNameTable* t) {
        return new (block) TXmlText(t, std::move(value));
    });
}

Ref<TXmlText> TXmlText::CreateString(TXmlNameTable* table, std::string_view text) {
    if (text.size() <= rt::Variant::kInlineTextCapacity)
        return Create(table, rt::Variant::String(text));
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
    char* data = Heap().CopyOf(text);
    DropValue();
    heapString_ = THeapString{data, text.size()};
    classBits_ = kHeapString;
}

void TXmlText::DropValue() noexcept {
    if (HoldsHeapString()) {
        Heap().Free(heapString_.data, heapString_.length);
        classBits_ = 0;
    } else {
        value_.~Variant();
    }
}

rt::Variant TXmlText::Value() const {
    if (HoldsHeapString())
        return rt::Variant::String({heapString_.data, heapString_.length});
    return value_;
}

std::uint16_t TXmlText::ValueKindCode() const noexcept {
    return HoldsHeapString() ? static_cast<std::uint16_t>(rt::VariantKind::String)
                             : value_.KindCode();
}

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

TXmlDocument::TXmlDocument(TXmlNameTable* table)
    : TXmlNode(TXmlClass::Document, table), keepWhitespace_(GetDefaultKeepWhitespace()) {}

Ref<TXmlDocument> TXmlDocument::Create(TXmlNameTable* table) {
    return MakeNode<TXmlDocument>(
        table, [&](void* block, TXmlNameTable* t) { return new (block) TXmlDocument(t); });
}

TXmlElement* TXmlDocument::DocumentElement() const noexcept {
    if (const TXmlNodeList* list = ExistingChildList())
        for (TXmlNode* child : list->Items())
            if (child->IsElement())
                return &AsElement(*child);
    return nullptr;
}

// ---- Identity -----------------------------------------------------------------

std::int32_t TXmlNode::NodeKind() const noexcept {
    switch (Class()) {
    case TXmlClass::Element:
        return kElementNode;
    case TXmlClass::Text:
        return kTextNode;
    case TXmlClass::CDATASection:
        return kCDATASectionNode;
    case TXmlClass::ProcessingInstruction:
        return kInstructionNode;
    case TXmlClass::Comment:
        return kCommentNode;
    case TXmlClass::Document:
        return kDocumentNode;
    default:
        return kOtherNode;
    }
}

XmlNameId TXmlNode::NameId() const noexcept {
    switch (Class()) {
    case TXmlClass::Element:
        return AsElement(*this).name_;
    case TXmlClass::ProcessingInstruction:
        return AsInstruction(*this).target_;
    case TXmlClass::Text:
        return NameTable().TextId();
    case TXmlClass::CDATASection:
        return NameTable().CDATASectionId();
    case TXmlClass::Comment:
        return NameTable().CommentId();
    case TXmlClass::Document:
        return NameTable().DocumentId();
    default:
        return nullptr;
    }
}

void TXmlNode::AssignNameId(XmlNameId id) noexcept {
    XmlNameId* name = IsElement()       ? &AsElement(*this).name_
                      : IsInstruction() ? &AsInstruction(*this).target_
                                        : nullptr;
    if (!name)
        return;
    UseName(id);
    UnuseName(std::exchange(*name, id));
}

IXmlNode& TXmlNode::Interface() noexcept {
    switch (Class()) {
    case TXmlClass::Element:
        return static_cast<TXmlElement&>(*this);
    case TXmlClass::Text:
        return static_cast<TXmlText&>(*this);
    case TXmlClass::CDATASection:
        return static_cast<TXmlCDATASection&>(*this);
    case TXmlClass::Comment:
        return static_cast<TXmlComment&>(*this);
    case TXmlClass::ProcessingInstruction:
        return static_cast<TXmlProcessingInstruction&>(*this);
    default:
        return static_cast<TXmlDocument&>(*this);
    }
}

// ---- Tree ---------------------------------------------------------------------

TXmlDocument* TXmlNode::OwnerDocumentObject() const noexcept {
    for (const TXmlNode* n = this; n; n = n->parent_)
        if (n->IsDocument())
            return &AsDocument(const_cast<TXmlNode&>(*n));
    return nullptr;
}

std::int32_t TXmlNode::NestingDepth() const noexcept {
    std::int32_t depth = 0;
    for (const TXmlNode* p = parent_; p && !p->IsDocument(); p = p->parent_)
        ++depth;
    return depth;
}

bool TXmlNode::KeepsWhitespace() const noexcept {
    const TXmlDocument* document = OwnerDocumentObject();
    return document ? document->KeepWhitespace() : GetDefaultKeepWhitespace();
}

void TXmlNode::MakeChildList() {
    children_ = TXmlNodeList::CreateChildList(*this);
}

std::int32_t TXmlNode::ChildCount() const noexcept {
    return children_ ? children_->ItemCount() : 0;
}

TXmlNode* TXmlNode::FindChildById(XmlNameId id) const noexcept {
    if (children_)
        for (TXmlNode* child : children_->Items())
            if (child->NameId() == id)
                return child;
    return nullptr;
}

TXmlElement* TXmlNode::FindChildElementById(XmlNameId id) const noexcept {
    if (children_)
        for (TXmlNode* child : children_->Items())
            if (child->IsElement() && AsElement(*child).name_ == id)
                return &AsElement(*child);
    return nullptr;
}

void TXmlNode::ClearChildren() noexcept {
    if (children_)
        children_->ClearItems();
}

TXmlNode* TXmlNode::AppendChild(TXmlNode* node) {
    if (!node)
        return nullptr;
    return ObtainChildList().InsertItem(node, -1);
}

// ---- Copies -------------------------------------------------------------------

namespace {

// A copy of the node itself, without children, in `table`.
Ref<TXmlNode> CopyOne(const TXmlNode& node, TXmlNameTable& table) {
    const bool sameTable = &table == &node.NameTable();
    const auto rename = [&](XmlNameId id) { return sameTable ? id : table.NameToId(NameView(id)); };
    switch (node.Class()) {
    case TXmlClass::Element: {
        const TXmlElement& source = AsElement(node);
        Ref<TXmlElement> copy = TXmlElement::Create(&table, rename(source.NameId()));
        copy->SetStoredValue(source.StoredValue());
        copy->CopyAttributes(source);
        if (!sameTable)
            copy->RenameAttributes(rename);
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

bool CopiesChildren(const TXmlNode& node) noexcept {
    return node.IsElement() || node.IsDocument();
}

} // namespace

Ref<TXmlNode> TXmlNode::DuplicateInto(TXmlNameTable& table, bool deep) const {
    Ref<TXmlNode> root = CopyOne(*this, table);
    if (!deep || !CopiesChildren(*this))
        return root;
    // Pairs of (original, copy) whose children are still to be copied.
    std::vector<std::pair<const TXmlNode*, TXmlNode*>> pending{{this, root.get()}};
    while (!pending.empty()) {
        auto [source, target] = pending.back();
        pending.pop_back();
        const TXmlNodeList* children = source->ExistingChildList();
        if (!children || children->ItemCount() == 0)
            continue;
        TXmlNodeList& list = target->ObtainChildList();
        list.Reserve(children->ItemCount());
        for (const TXmlNode* child : children->Items()) {
            Ref<TXmlNode> copy = CopyOne(*child, table);
            TXmlNode* added = list.InsertItem(copy.get(), -1);
            if (CopiesChildren(*child))
                pending.emplace_back(child, added);
        }
    }
    return root;
}

} // namespace ruz
