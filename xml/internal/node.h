// Internal: the node classes, one per kind, each derived from its public
// class.
//
// IXmlNode holds what every node has: a parent link (not a reference), the
// heap of its name table, attributes, and its children (an only child held
// directly, or a child list); the functions below reach it. The kind
// classes add their own fields. Behaviour that depends on the kind is
// dispatched on the kind code.
//
// Nothing here recurses along a tree: destruction goes through a queue,
// copies and moves between tables walk with explicit stacks.
#pragma once

#include "ruzAzuruz/variant.h"
#include "ruzAzuruz/xml_interfaces.h"
#include "xml/internal/attribute_store.h"
#include "xml/internal/lists.h"
#include "xml/internal/name_table.h"
#include "xml/internal/object.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace ruz {

class TXmlElement;
class TXmlDocument;

// ---- Identity ------------------------------------------------------------------

inline TXmlClass ClassOf(const IXmlNode& node) noexcept {
    return TXmlObjects::Class(node);
}
inline bool IsElement(const IXmlNode& node) noexcept {
    return node.NodeKind() == kElementNode;
}
inline bool IsText(const IXmlNode& node) noexcept {
    return node.NodeKind() == kTextNode;
}
inline bool IsCDATASection(const IXmlNode& node) noexcept {
    return node.NodeKind() == kCDATASectionNode;
}
inline bool IsInstruction(const IXmlNode& node) noexcept {
    return node.NodeKind() == kInstructionNode;
}
inline bool IsDocument(const IXmlNode& node) noexcept {
    return node.NodeKind() == kDocumentNode;
}

/// The heap the node was made in; its child list and attributes live there
/// too.
inline TXmlHeap& HeapOf(const IXmlNode& node) noexcept {
    return TXmlNodeState::Heap(node);
}
/// The node's table, for good: a node lives in its table's heap, which keeps
/// the table alive.
inline TXmlNameTable& TableOf(const IXmlNode& node) noexcept {
    return HeapOf(node).Table();
}

// ---- Tree ------------------------------------------------------------------------

inline IXmlNode* ParentOf(const IXmlNode& node) noexcept {
    return TXmlNodeState::Parent(node);
}
/// The first document met from the node upward through parent links.
TXmlDocument* OwnerDocumentOf(const IXmlNode& node) noexcept;
/// Ancestors below the nearest document (a document's child has 0).
std::int32_t NestingDepth(const IXmlNode& node) noexcept;
/// Whether text, CDATA and comments read untrimmed: the owner document's
/// KeepWhitespace, or the library default outside any document.
bool KeepsWhitespace(const IXmlNode& node) noexcept;
// A node holds its children through one pointer: to nothing, to its child
// list, or to its only child while no client has asked for the list. Most
// elements a load makes hold a single text, and then need no list object:
// the list is made when a second child comes or a client asks for it, and
// stays the node's from then on.

/// The child list, or null while the node has none (no child, or one held
/// without a list).
inline TXmlNodeList* ChildListOf(const IXmlNode& node) noexcept {
    IXmlBase* held = TXmlNodeState::Children(node);
    return held && TXmlObjects::Class(*held) == TXmlClass::NodeList
               ? static_cast<TXmlNodeList*>(static_cast<IXmlNodeList*>(held))
               : nullptr;
}
/// The only child, while the node holds it without a list; otherwise null.
inline IXmlNode* SoleChildOf(const IXmlNode& node) noexcept {
    IXmlBase* held = TXmlNodeState::Children(node);
    return held && TXmlObjects::Class(*held) != TXmlClass::NodeList ? static_cast<IXmlNode*>(held)
                                                                    : nullptr;
}

/// The children of a node, in order, however it holds them. Valid while
/// they do not change.
class TXmlChildren {
public:
    // One look at the pointer's class tells both.
    explicit TXmlChildren(const IXmlNode& node) noexcept
        : list_(ChildListOf(node)),
          sole_(list_ ? nullptr : static_cast<IXmlNode*>(TXmlNodeState::Children(node))) {}
    explicit TXmlChildren(const TXmlNodeList& list) noexcept : list_(&list), sole_(nullptr) {}

    std::int32_t ItemCount() const noexcept { return list_ ? list_->ItemCount() : sole_ ? 1 : 0; }
    /// Unchecked: `index` must lie in 0 .. count-1.
    IXmlNode* Item(std::int32_t index) const noexcept { return list_ ? list_->Item(index) : sole_; }

    class Iterator {
    public:
        Iterator(const TXmlChildren& children, std::int32_t index) noexcept
            : children_(&children), index_(index) {}
        IXmlNode* operator*() const noexcept { return children_->Item(index_); }
        Iterator& operator++() noexcept {
            ++index_;
            return *this;
        }
        bool operator!=(const Iterator& other) const noexcept { return index_ != other.index_; }

    private:
        const TXmlChildren* children_;
        std::int32_t index_;
    };
    Iterator begin() const noexcept { return {*this, 0}; }
    Iterator end() const noexcept { return {*this, ItemCount()}; }

private:
    const TXmlNodeList* list_;
    IXmlNode* sole_;
};

inline TXmlChildren ChildrenOf(const IXmlNode& node) noexcept {
    return TXmlChildren(node);
}
/// Makes the child list of a node that has none; an only child moves in.
TXmlNodeList& MakeChildren(IXmlNode& node);
/// The child list, made on first use. In line: the parser asks for it with
/// every node it appends.
inline TXmlNodeList& ObtainChildren(IXmlNode& node) {
    if (TXmlNodeList* children = ChildListOf(node))
        return *children;
    return MakeChildren(node);
}
inline std::int32_t ChildCount(const IXmlNode& node) noexcept {
    return ChildrenOf(node).ItemCount();
}
/// Appends a node just made in the owner's table, taking over the caller's
/// reference (the loads' and copies' path: nothing to adopt). The first
/// child is held without a list. On failure the node stays with the caller.
inline void AppendMadeChild(IXmlNode& owner, Ref<IXmlNode>&& child) {
    IXmlBase*& held = TXmlNodeState::Children(owner);
    if (!held) {
        IXmlNode* item = TXmlObjects::IntoTree(std::move(child));
        TXmlNodeState::Parent(*item) = &owner;
        held = item;
        return;
    }
    ObtainChildren(owner).AppendMade(std::move(child));
}
/// Releases every child in order (each loses its parent link first); a
/// child list keeps its capacity.
void ReleaseChildren(IXmlNode& node) noexcept;
/// Removes, in one pass, every child for which `remove(child)` is true, as
/// ReleaseChildren releases them.
void RemoveChildrenIf(IXmlNode& node, bool (*remove)(const IXmlNode& child)) noexcept;
/// The first child of any kind whose NameId is `id`.
IXmlNode* FindChildById(const IXmlNode& node, XmlNameId id) noexcept;
/// The first child element whose name is `id`.
TXmlElement* FindChildElementById(const IXmlNode& node, XmlNameId id) noexcept;
/// Appends as InsertItem at the end of the child list; returns the node now
/// in the list (a copy when the node had to be copied), or null.
IXmlNode* AppendChild(IXmlNode& node, IXmlNode* child);
/// A copy without parent made in `table`, every name interned there
/// (children too when `deep`, for elements and documents).
Ref<IXmlNode> DuplicateInto(const IXmlNode& node, TXmlNameTable& table, bool deep);

// ---- Attributes --------------------------------------------------------------

inline TXmlAttrStore AttributesOf(IXmlNode& node) noexcept {
    return TXmlAttrStore(TXmlNodeState::Attributes(node), HeapOf(node));
}
inline const TXmlAttrStore AttributesOf(const IXmlNode& node) noexcept {
    return TXmlAttrStore(TXmlNodeState::Attributes(node), HeapOf(node));
}
inline void SetAttribute(IXmlNode& node, XmlNameId id, rt::Variant&& value) {
    AttributesOf(node).Set(id, std::move(value));
}
/// As above; a text in the heap must lie in the node's.
inline void SetAttribute(IXmlNode& node, XmlNameId id, TXmlAttrValue&& value) {
    AttributesOf(node).Set(id, std::move(value));
}

class TXmlElement final : public IXmlElement {
public:
    static Ref<TXmlElement> Create(TXmlNameTable* table, XmlNameId name);

    XmlNameId Name() const noexcept { return name_; }
    /// The value the element holds while it has no children (empty if none).
    const rt::Variant& StoredValue() const noexcept { return value_ ? *value_ : NoValue(); }
    /// Raises for want of memory, and then nothing changes.
    void SetStoredValue(rt::Variant value);

private:
    friend class IXmlBase;
    TXmlElement(TXmlNameTable* table, XmlNameId name) : IXmlElement(table->Heap()), name_(name) {
        UseName(name);
    }
    ~TXmlElement() {
        UnuseName(name_);
        DropStoredValue();
    }
    static const rt::Variant& NoValue() noexcept;
    void DropStoredValue() noexcept;

    XmlNameId name_;
    // Most elements hold children, not a value: the room for one is made in
    // the node's heap when the element gets one.
    rt::Variant* value_ = nullptr;
};

class TXmlText final : public IXmlText {
public:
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
    friend class IXmlBase;
    struct THeapString {
        char* data;
        std::size_t length;
    };
    static constexpr std::uint8_t kHeapString = 1;

    TXmlText(TXmlNameTable* table, rt::Variant value)
        : IXmlText(table->Heap()), value_(std::move(value)) {
        if (value_.OwnsBlock())
            table->Heap().MarkForeign();
    }
    TXmlText(TXmlNameTable* table, THeapString text) : IXmlText(table->Heap()), heapString_(text) {
        classBits_ = kHeapString;
    }
    // A text short enough to be held inline, made in place.
    struct InlineText {};
    TXmlText(TXmlNameTable* table, InlineText, std::string_view text)
        : IXmlText(table->Heap()), value_(rt::Variant::String(text)) {}
    ~TXmlText() { DropValue(); }
    bool HoldsHeapString() const noexcept { return classBits_ == kHeapString; }
    void DropValue() noexcept;

    union {
        rt::Variant value_;      // unless HoldsHeapString
        THeapString heapString_; // in the node's heap, when HoldsHeapString
    };
};

/// The 8-bit text shared by CDATA sections and comments, kept in the heap
/// of the node it belongs to.
class TXmlCharacterData {
public:
    TXmlCharacterData(const TXmlCharacterData&) = delete;
    TXmlCharacterData& operator=(const TXmlCharacterData&) = delete;

    std::string_view Text() const noexcept { return text_.View(); }
    void SetText(TXmlHeap& heap, std::string_view text) { text_.Assign(heap, text); }

protected:
    TXmlCharacterData(TXmlHeap& heap, std::string_view text) { text_.Assign(heap, text); }
    ~TXmlCharacterData() = default;
    void ReleaseText(TXmlHeap& heap) noexcept { text_.Release(heap); }

private:
    THeapChars text_;
};

class TXmlCDATASection final : public IXmlCDATASection, public TXmlCharacterData {
public:
    static Ref<TXmlCDATASection> Create(TXmlNameTable* table, std::string_view text);

private:
    friend class IXmlBase;
    TXmlCDATASection(TXmlNameTable* table, std::string_view text)
        : IXmlCDATASection(table->Heap()), TXmlCharacterData(table->Heap(), text) {}
    ~TXmlCDATASection() { ReleaseText(HeapOf(*this)); }
};

class TXmlComment final : public IXmlComment, public TXmlCharacterData {
public:
    static Ref<TXmlComment> Create(TXmlNameTable* table, std::string_view text);

private:
    friend class IXmlBase;
    TXmlComment(TXmlNameTable* table, std::string_view text)
        : IXmlComment(table->Heap()), TXmlCharacterData(table->Heap(), text) {}
    ~TXmlComment() { ReleaseText(HeapOf(*this)); }
};

/// A processing instruction; the XML declaration (target "xml") keeps its
/// version and encoding as attributes instead of data.
class TXmlProcessingInstruction final : public IXmlProcessingInstruction {
public:
    static Ref<TXmlProcessingInstruction> Create(TXmlNameTable* table, XmlNameId target,
                                                 std::string_view data);

    XmlNameId Target() const noexcept { return target_; }
    std::string_view Data() const noexcept { return data_.View(); }
    void SetData(std::string_view data) { data_.Assign(HeapOf(*this), data); }

private:
    friend class IXmlBase;
    TXmlProcessingInstruction(TXmlNameTable* table, XmlNameId target, std::string_view data)
        : IXmlProcessingInstruction(table->Heap()), target_(target) {
        data_.Assign(table->Heap(), data);
        UseName(target);
    }
    ~TXmlProcessingInstruction() {
        UnuseName(target_);
        data_.Release(HeapOf(*this));
    }

    XmlNameId target_;
    THeapChars data_;
};

class TXmlDocument final : public IXmlDocument {
public:
    /// A document on `table`, or on a new table of its own when null.
    /// KeepWhitespace starts from the library default, Strict off, the
    /// events empty.
    static Ref<TXmlDocument> Create(TXmlNameTable* table);

private:
    friend class IXmlBase;
    friend class IXmlDocument;
    explicit TXmlDocument(TXmlNameTable* table);
    ~TXmlDocument() = default;

    bool keepWhitespace_;
    bool strict_ = false;
    TXmlElementEvent onElementClosed_;
    TXmlElementEvent onElementOpened_;
};

// ---- Between kinds -----------------------------------------------------------

/// A client reference to the node (none for null).
inline Ref<IXmlNode> NodeRef(const IXmlNode* node) noexcept {
    return Ref<IXmlNode>(const_cast<IXmlNode*>(node));
}

// The kind decides; these are only valid for nodes of that kind.
inline TXmlElement& AsElement(IXmlNode& node) noexcept {
    return static_cast<TXmlElement&>(node);
}
inline const TXmlElement& AsElement(const IXmlNode& node) noexcept {
    return static_cast<const TXmlElement&>(node);
}
inline TXmlText& AsText(IXmlNode& node) noexcept {
    return static_cast<TXmlText&>(node);
}
inline const TXmlText& AsText(const IXmlNode& node) noexcept {
    return static_cast<const TXmlText&>(node);
}
/// A CDATA section's or a comment's text.
inline const TXmlCharacterData& AsCharacterData(const IXmlNode& node) noexcept {
    if (IsCDATASection(node))
        return static_cast<const TXmlCDATASection&>(node);
    return static_cast<const TXmlComment&>(node);
}
inline TXmlCharacterData& AsCharacterData(IXmlNode& node) noexcept {
    return const_cast<TXmlCharacterData&>(AsCharacterData(std::as_const(node)));
}
inline TXmlProcessingInstruction& AsInstruction(IXmlNode& node) noexcept {
    return static_cast<TXmlProcessingInstruction&>(node);
}
inline const TXmlProcessingInstruction& AsInstruction(const IXmlNode& node) noexcept {
    return static_cast<const TXmlProcessingInstruction&>(node);
}
inline TXmlDocument& AsDocument(IXmlNode& node) noexcept {
    return static_cast<TXmlDocument&>(node);
}
inline const TXmlDocument& AsDocument(const IXmlNode& node) noexcept {
    return static_cast<const TXmlDocument&>(node);
}

} // namespace ruz
