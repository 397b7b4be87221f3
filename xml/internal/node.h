// Internal: the node classes behind IXmlNode and its narrower interfaces.
//
// TXmlNode holds what every node has: a parent link (not a reference), a
// reference to its name table, attributes, and a child list made on first
// use. The concrete classes add their own fields. Behaviour that depends on
// the class is dispatched on the class tag.
//
// Nothing here recurses along a tree: destruction goes through a queue,
// copies and moves between tables walk with explicit stacks.
#pragma once

#include "runtime/variant.h"
#include "xml/internal/attr_store.h"
#include "xml/internal/name_table.h"
#include "xml/internal/node_list.h"
#include "xml/internal/object.h"
#include "xml/xml_interfaces.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ruz {

class TXmlElement;
class TXmlText;
class TXmlCharacterData;
class TXmlCDATASection;
class TXmlComment;
class TXmlProcessingInstruction;
class TXmlDocument;

class TXmlNode : public TXmlBase {
public:
    // ---- Identity ----------------------------------------------------------
    /// kElementNode ... kDocumentNode, from the exact class.
    std::int32_t NodeKind() const noexcept;
    bool IsElement() const noexcept { return Class() == TXmlClass::Element; }
    bool IsText() const noexcept { return Class() == TXmlClass::Text; }
    bool IsCDATASection() const noexcept { return Class() == TXmlClass::CDATASection; }
    bool IsComment() const noexcept { return Class() == TXmlClass::Comment; }
    bool IsInstruction() const noexcept { return Class() == TXmlClass::ProcessingInstruction; }
    bool IsDocument() const noexcept { return Class() == TXmlClass::Document; }

    /// The node's table, for good: a node lives in its table's heap, which
    /// keeps the table alive.
    TXmlNameTable& NameTable() const noexcept { return heap_->Table(); }
    /// The heap the node was made in; its child list and attributes live
    /// there too.
    TXmlHeap& Heap() const noexcept { return *heap_; }
    /// The element's name, the instruction's target, or the kind's fixed name
    /// in the current table.
    XmlNameId NameId() const noexcept;
    std::string_view NameView() const noexcept { return ruz::NameView(NameId()); }
    /// Renames elements and instructions; ignored by the fixed-name kinds.
    void AssignNameId(XmlNameId id) noexcept;

    /// The interface this node implements, as IXmlNode.
    IXmlNode& Interface() noexcept;

    // ---- Content ---------------------------------------------------------------
    std::string ReadText() const;
    void WriteText(std::string_view text);
    std::int32_t ValueKind() const noexcept;
    rt::Variant ReadNodeValue() const;
    void WriteNodeValue(const rt::Variant& value);
    /// Whether text, CDATA and comments read untrimmed: the owner document's
    /// KeepWhitespace, or the library default outside any document.
    bool KeepsWhitespace() const noexcept;
    /// A copy without parent, in the same name table (children too when
    /// `deep`, for elements and documents).
    Ref<TXmlNode> Duplicate(bool deep) const { return DuplicateInto(NameTable(), deep); }
    /// As Duplicate, the copy made in `table` with every name interned there.
    Ref<TXmlNode> DuplicateInto(TXmlNameTable& table, bool deep) const;

    // ---- Tree ----------------------------------------------------------------
    TXmlNode* Parent() const noexcept { return parent_; }
    /// The first document met from this node upward through parent links.
    TXmlDocument* OwnerDocumentObject() const noexcept;
    /// Ancestors below the nearest document (a document's child has 0).
    std::int32_t NestingDepth() const noexcept;
    /// The child list, or null while the node never needed one.
    TXmlNodeList* ExistingChildList() const noexcept { return children_.get(); }
    TXmlNodeList& ObtainChildList() {
        if (!children_)
            MakeChildList();
        return *children_;
    }
    std::int32_t ChildCount() const noexcept;
    /// The first child of any kind whose NameId is `id`.
    TXmlNode* FindChildById(XmlNameId id) const noexcept;
    /// The first child element whose name is `id`.
    TXmlElement* FindChildElementById(XmlNameId id) const noexcept;
    /// ClearItems on the child list when there is one.
    void ClearChildren() noexcept;
    /// Appends as InsertItem at the end of the child list; returns the node
    /// now in the list (a copy when the node had to be copied), or null.
    TXmlNode* AppendChild(TXmlNode* node);

    // ---- Attributes ----------------------------------------------------------
    const TXmlAttrStore& Attributes() const noexcept { return attrs_; }
    const TXmlAttrData* FindAttrEntry(XmlNameId id) const noexcept { return attrs_.Find(id); }
    void SetAttribute(XmlNameId id, rt::Variant&& value) {
        attrs_.Set(*heap_, id, std::move(value));
    }
    /// Room for `count` attributes in all.
    void ReserveAttributes(std::int32_t count) { attrs_.Reserve(*heap_, count); }
    /// Appends an attribute whose id the node does not have yet, into room
    /// reserved for it.
    void AppendNewAttribute(XmlNameId id, rt::Variant&& value) noexcept {
        attrs_.AppendNew(id, std::move(value));
    }
    void RemoveAttribute(XmlNameId id) noexcept { attrs_.Remove(id); }
    void RemoveAllAttributes() noexcept { attrs_.RemoveAll(); }
    /// Replaces the attributes by copies of `other`'s, in order.
    void CopyAttributes(const TXmlNode& other) { attrs_.AssignFrom(*heap_, other.attrs_); }
    /// Gives every attribute the id `map(id)`; distinct ids must stay distinct.
    template <class Map>
    void RenameAttributes(Map map) {
        attrs_.RenameAll(map);
    }

protected:
    /// Placed in the heap of `table` (never null).
    TXmlNode(TXmlClass cls, TXmlNameTable* table);
    ~TXmlNode();

private:
    friend class TXmlBase;
    friend class TXmlNodeList;

    void MakeChildList();

    TXmlNode* parent_ = nullptr; // not a reference: a child never keeps its parent
    TXmlHeap* heap_;
    TXmlAttrStore attrs_;
    Ref<TXmlNodeList> children_;
};

// The interface's operations and the node's share names; inside the concrete
// classes the node's (internal) ones are meant.
#define RUZ_NODE_MEMBERS                                                                           \
    using TXmlNode::NodeKind;                                                                      \
    using TXmlNode::NameId;                                                                        \
    using TXmlNode::ReadText;                                                                      \
    using TXmlNode::WriteText;                                                                     \
    using TXmlNode::ValueKind;                                                                     \
    using TXmlNode::ReadNodeValue;                                                                 \
    using TXmlNode::WriteNodeValue;                                                                \
    using TXmlNode::Duplicate;                                                                     \
    using TXmlNode::Parent;                                                                        \
    using TXmlNode::ClearChildren;

class TXmlElement final : public IXmlElement, public TXmlNode {
public:
    RUZ_NODE_MEMBERS
    static Ref<TXmlElement> Create(TXmlNameTable* table, XmlNameId name);

    /// The value the element holds while it has no children (empty if none).
    const rt::Variant& StoredValue() const noexcept { return value_; }
    void SetStoredValue(rt::Variant value) noexcept { value_ = std::move(value); }

private:
    friend class TXmlBase;
    friend class TXmlNode;
    TXmlElement(TXmlNameTable* table, XmlNameId name)
        : TXmlNode(TXmlClass::Element, table), name_(name) {
        UseName(name);
    }
    ~TXmlElement() { UnuseName(name_); }

    XmlNameId name_;
    rt::Variant value_;
};

class TXmlText final : public IXmlText, public TXmlNode {
public:
    RUZ_NODE_MEMBERS
    static Ref<TXmlText> Create(TXmlNameTable* table, rt::Variant value);
    /// A text node holding an 8-bit string (what the parser makes). A string
    /// too long for a Variant to hold inline is kept in the node's heap.
    static Ref<TXmlText> CreateString(TXmlNameTable* table, std::string_view text);

    /// The value; the string of a heap text is copied into it.
    rt::Variant Value() const;
    std::uint16_t ValueKindCode() const noexcept;
    /// Whether the value is an 8-bit string, and that string.
    bool StringValue(std::string_view& text) const noexcept;
    void SetValue(rt::Variant value) noexcept;
    /// Sets an 8-bit string value, placed as CreateString places it.
    void SetString(std::string_view text);

private:
    friend class TXmlBase;
    struct THeapString {
        char* data;
        std::size_t length;
    };
    static constexpr std::uint8_t kHeapString = 1;

    TXmlText(TXmlNameTable* table, rt::Variant value)
        : TXmlNode(TXmlClass::Text, table), value_(std::move(value)) {}
    TXmlText(TXmlNameTable* table, THeapString text)
        : TXmlNode(TXmlClass::Text, table), heapString_(text) {
        classBits_ = kHeapString;
    }
    ~TXmlText() { DropValue(); }
    bool HoldsHeapString() const noexcept { return classBits_ == kHeapString; }
    void DropValue() noexcept;

    union {
        rt::Variant value_;      // unless HoldsHeapString
        THeapString heapString_; // in Heap(), when HoldsHeapString
    };
};

/// The 8-bit text shared by CDATA sections and comments.
class TXmlCharacterData : public TXmlNode {
public:
    std::string_view Text() const noexcept { return text_.View(); }
    void SetText(std::string_view text) { text_.Assign(Heap(), text); }

protected:
    TXmlCharacterData(TXmlClass cls, TXmlNameTable* table, std::string_view text)
        : TXmlNode(cls, table) {
        text_.Assign(Heap(), text);
    }
    ~TXmlCharacterData() { text_.Release(Heap()); }

private:
    THeapChars text_;
};

class TXmlCDATASection final : public IXmlCDATASection, public TXmlCharacterData {
public:
    RUZ_NODE_MEMBERS
    static Ref<TXmlCDATASection> Create(TXmlNameTable* table, std::string_view text);

private:
    friend class TXmlBase;
    TXmlCDATASection(TXmlNameTable* table, std::string_view text)
        : TXmlCharacterData(TXmlClass::CDATASection, table, text) {}
    ~TXmlCDATASection() = default;
};

class TXmlComment final : public IXmlComment, public TXmlCharacterData {
public:
    RUZ_NODE_MEMBERS
    static Ref<TXmlComment> Create(TXmlNameTable* table, std::string_view text);

private:
    friend class TXmlBase;
    TXmlComment(TXmlNameTable* table, std::string_view text)
        : TXmlCharacterData(TXmlClass::Comment, table, text) {}
    ~TXmlComment() = default;
};

/// A processing instruction; the XML declaration (target "xml") keeps its
/// version and encoding as attributes instead of data.
class TXmlProcessingInstruction final : public IXmlProcessingInstruction, public TXmlNode {
public:
    RUZ_NODE_MEMBERS
    static Ref<TXmlProcessingInstruction> Create(TXmlNameTable* table, XmlNameId target,
                                                 std::string_view data);

    XmlNameId Target() const noexcept { return target_; }
    std::string_view Data() const noexcept { return data_.View(); }
    void SetData(std::string_view data) { data_.Assign(Heap(), data); }

private:
    friend class TXmlBase;
    friend class TXmlNode;
    TXmlProcessingInstruction(TXmlNameTable* table, XmlNameId target, std::string_view data)
        : TXmlNode(TXmlClass::ProcessingInstruction, table), target_(target) {
        data_.Assign(Heap(), data);
        UseName(target);
    }
    ~TXmlProcessingInstruction() {
        UnuseName(target_);
        data_.Release(Heap());
    }

    XmlNameId target_;
    THeapChars data_;
};

class TXmlDocument final : public IXmlDocument, public TXmlNode {
public:
    RUZ_NODE_MEMBERS
    /// A document on `table`, or on a new table of its own when null.
    /// KeepWhitespace starts from the library default, the events empty.
    static Ref<TXmlDocument> Create(TXmlNameTable* table);

    bool KeepWhitespace() const noexcept { return keepWhitespace_; }
    void SetKeepWhitespace(bool keep) noexcept { keepWhitespace_ = keep; }
    const TXmlElementEvent& OnElementClosed() const noexcept { return onElementClosed_; }
    const TXmlElementEvent& OnElementOpened() const noexcept { return onElementOpened_; }
    void SetOnElementClosed(TXmlElementEvent event) noexcept { onElementClosed_ = event; }
    void SetOnElementOpened(TXmlElementEvent event) noexcept { onElementOpened_ = event; }

    /// The first child that is an element, or null.
    TXmlElement* DocumentElement() const noexcept;

private:
    friend class TXmlBase;
    explicit TXmlDocument(TXmlNameTable* table);
    ~TXmlDocument() = default;

    bool keepWhitespace_;
    TXmlElementEvent onElementClosed_;
    TXmlElementEvent onElementOpened_;
};

#undef RUZ_NODE_MEMBERS

// ---- Between interfaces and objects ------------------------------------------

/// The node behind an interface, or null.
inline TXmlNode* NodeOf(IXmlNode* node) noexcept {
    return node ? static_cast<TXmlNode*>(node->BaseObject()) : nullptr;
}
template <class I>
TXmlNode* NodeOf(const Ref<I>& node) noexcept {
    return NodeOf(static_cast<IXmlNode*>(node.get()));
}
inline TXmlNameTable* TableOf(IXmlNameTable* table) noexcept {
    return table ? static_cast<TXmlNameTable*>(table->BaseObject()) : nullptr;
}

/// A client reference to the node (none for null).
inline Ref<IXmlNode> NodeRef(TXmlNode* node) noexcept {
    return node ? Ref<IXmlNode>(&node->Interface()) : nullptr;
}

// The class tag decides; these are only valid for nodes of that class.
inline TXmlElement& AsElement(TXmlNode& node) noexcept {
    return static_cast<TXmlElement&>(node);
}
inline const TXmlElement& AsElement(const TXmlNode& node) noexcept {
    return static_cast<const TXmlElement&>(node);
}
inline TXmlText& AsText(TXmlNode& node) noexcept {
    return static_cast<TXmlText&>(node);
}
inline const TXmlText& AsText(const TXmlNode& node) noexcept {
    return static_cast<const TXmlText&>(node);
}
inline TXmlCharacterData& AsCharacterData(TXmlNode& node) noexcept {
    return static_cast<TXmlCharacterData&>(node);
}
inline const TXmlCharacterData& AsCharacterData(const TXmlNode& node) noexcept {
    return static_cast<const TXmlCharacterData&>(node);
}
inline TXmlProcessingInstruction& AsInstruction(TXmlNode& node) noexcept {
    return static_cast<TXmlProcessingInstruction&>(node);
}
inline const TXmlProcessingInstruction& AsInstruction(const TXmlNode& node) noexcept {
    return static_cast<const TXmlProcessingInstruction&>(node);
}
inline TXmlDocument& AsDocument(TXmlNode& node) noexcept {
    return static_cast<TXmlDocument&>(node);
}
inline const TXmlDocument& AsDocument(const TXmlNode& node) noexcept {
    return static_cast<const TXmlDocument&>(node);
}

// The parser's and the binary reader's append, in line: most children join
// a list that has room.
inline void TXmlNodeList::AppendMade(Ref<TXmlNode>&& node) {
    EnsureRoom();
    TXmlNode* item = node.Detach();
    items_[count_++] = item;
    if (TXmlNode* owner = Owner())
        item->parent_ = owner;
}

} // namespace ruz
