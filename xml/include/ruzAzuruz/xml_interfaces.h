// The classes of the XML document model. Clients hold objects only through
// Ref<class>, and each class is the object itself (its state is private).
// Every operation below runs on the caller's thread, and one tree (with its
// name table) is used by one thread at a time. Strings are
// 8-bit text in the process code page. Names given as text are interned in
// the node's name table first, so looking a name up also adds it.
//
// Threads: "one thread at a time" covers taking and dropping references too.
// Copying or dropping a Ref to any node, list or document of a name table
// counts as using that table: the table's memory counts the references held
// into it, and the memory freed goes back to it, so two threads taking or
// releasing references to nodes of one table at once corrupt it. Separate
// name tables may be used on separate threads freely: documents made each
// with a table of their own (NewXmlDocument without a table, the default, and
// OpenXmlDocumentFile) can each live on a thread of their own, all at once.
//
// Iteration: a node list (a child list, a search result) is a random-access
// range of Ref<IXmlNode>, and Attributes() is one of the attributes of a
// node (XmlAttributeView); both work with range-for and the standard
// algorithms. The rule for changes made during a loop is in
// XmlNodeIterator's description.
#pragma once

#include "ruzAzuruz/exception.h"
#include "ruzAzuruz/stream.h"
#include "ruzAzuruz/variant.h"
#include "ruzAzuruz/xml_ref.h"
#include "ruzAzuruz/xml_types.h"

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ruz {

class IXmlNameTable;
class IXmlElement;
class IXmlText;
class IXmlCDATASection;
class IXmlComment;
class IXmlProcessingInstruction;
class IXmlDocument;
class XmlNodeIterator;
class XmlAttributeView;

// The library's own parts of an object, opaque here.
class TXmlNodeList;
struct TXmlAttrBlock;

/// @cond RUZ_INTERNAL
/// The one field of a name table's heap that counting a reference reaches in
/// line: how many references from outside the trees (clients' Refs, items of
/// selections) the heap's nodes and child lists have. While it is nil, a
/// tree whose last reference goes holds nothing anyone can reach, and the
/// library frees it whole instead of node by node.
struct TXmlHeapRefs {
    std::int64_t held = 0;
};
/// @endcond

/// Common base: reference counting (through Ref only).
class RUZ_API IXmlBase {
public:
    IXmlBase(const IXmlBase&) = delete;
    IXmlBase& operator=(const IXmlBase&) = delete;

    /// The object that implements this interface: the interface is the
    /// object itself.
    IXmlBase* BaseObject() noexcept { return this; }
    /// As the other BaseObject, for a const object.
    const IXmlBase* BaseObject() const noexcept { return this; }

protected:
    /// A new object has no reference; the first Ref takes one.
    explicit IXmlBase(std::uint8_t objectClass) noexcept : class_(objectClass) {}
    ~IXmlBase() = default;

    /// The class of the object: a node's kind code, or a code above them.
    std::uint8_t ObjectClass() const noexcept { return class_; }

private:
    template <class T>
    friend class Ref;
    friend struct TXmlObjects;

    // A Ref's reference, which its heap counts too (defined below the node
    // classes, whose layout it reads).
    void AddRef() const noexcept;
    void Release() const noexcept;
    // A reference the library keeps inside a tree (a child's list slot, a
    // node's child list), which the heap does not count.
    void AddTreeRef() const noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
    void ReleaseTreeRef() const noexcept {
        // A count of one is the caller's own reference, and no one can take
        // another from it meanwhile: the object goes without an atomic
        // write (most nodes of a freed tree are held by their list alone).
        if (refs_.load(std::memory_order_acquire) == 1 ||
            refs_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            Destroy();
    }
    void Destroy() const noexcept;
    /// The count of the heap the object lives in; null for a name table and
    /// a selection, which live in no heap.
    TXmlHeapRefs* HeapRefs() const noexcept;

    // The classes above the node kinds (see the library's TXmlClass).
    static constexpr std::uint8_t kNameTableClass = 16;
    static constexpr std::uint8_t kNodeListClass = 17;

    // The count, the tag and the class's own bits share one word.
    mutable std::atomic<std::int32_t> refs_{0};
    const std::uint8_t class_;

protected:
    /// Free for the concrete class's own use (it fills what would be padding).
    std::uint8_t classBits_ = 0;
};

/// The interned names of one or more documents. An id stays valid while its
/// name is in the table or a node uses it: a binary load into a document of
/// the table replaces the table's names, and after it the ids of names that
/// no node uses any more are no longer valid.
class RUZ_API IXmlNameTable : public IXmlBase {
public:
    /// The id of the name, interned when new; "" gives the null id and is
    /// not interned.
    XmlNameId NameToId(std::string_view name);
    /// The name of an id of this table; the null id gives "".
    std::string IdToName(XmlNameId id) const;

protected:
    IXmlNameTable() noexcept;
    ~IXmlNameTable() = default;
};

/// An ordered list of nodes: a node's children, or the result of a search.
/// A random-access range of Ref<IXmlNode> (see XmlNodeIterator):
///
///     for (const ruz::Ref<ruz::IXmlNode>& child : *element->ChildList())
///         ...
class RUZ_API IXmlNodeList : public IXmlBase {
public:
    /// The list's iterator; the items cannot be assigned through it.
    using iterator = XmlNodeIterator;
    /// The same iterator: the list is read through it either way.
    using const_iterator = XmlNodeIterator;

    /// The number of items.
    std::int32_t ItemCount() const noexcept { return count_; }
    /// The item at `index`. Raises "Failed to get list item: Index %d out of
    /// range" outside 0 .. count-1.
    Ref<IXmlNode> ItemAt(std::int32_t index) const;
    /// Exchanges two items; does nothing when either index is out of range.
    void SwapItems(std::int32_t index1, std::int32_t index2);
    /// The items as text XML, one after the other.
    std::string MarkupText() const;

    /// The first item (ItemAt(0)); equal to end() when the list is empty.
    XmlNodeIterator begin() const;
    /// Behind the last item as the list stands now (ItemCount()).
    XmlNodeIterator end() const;

protected:
    /// @cond RUZ_INTERNAL
    friend class IXmlBase;
    IXmlNodeList() noexcept;
    ~IXmlNodeList() = default;

    // The list's state, which the library's list class keeps.
    std::int32_t count_ = 0;
    std::int32_t capacity_ = 0;
    union {
        IXmlNode* owner_;          // a child list's node; not a reference
        TXmlHeapRefs* orphanHeap_; // a child list's heap once its node has gone
    };
    // What classBits_ says the list is.
    static constexpr std::uint8_t kSelection = 0;
    static constexpr std::uint8_t kOwned = 1;
    static constexpr std::uint8_t kOrphaned = 2;
    // Room for one item is the list's own slot: while the capacity is 0 or
    // 1, the items are this slot.
    IXmlNode* firstSlot_ = nullptr;
    IXmlNode** items_ = &firstSlot_;
    /// @endcond
};

/// One attribute of a node, as XmlAttributeView yields it and AttributeAt
/// gives it: a copy, which stays as it is whatever happens to the node.
struct XmlAttribute {
    XmlNameId id = nullptr; ///< the name's id in the node's name table
    std::string name;       ///< the name's text (IdToName of `id`)
    rt::Variant value;      ///< the value as stored (ReadVariantAttrById)
    /// The value's kind code, kStringValueKind for text (AttributeKindById).
    std::int32_t kind = kStringValueKind;
};

/// A node of a document tree. Every node kind supports every operation.
class RUZ_API IXmlNode : public IXmlBase {
public:
    // ---- Identity and content --------------------------------------------
    /// The name table the node's names are interned in.
    Ref<IXmlNameTable> NodeNameTable() const;
    /// The text of NameId.
    std::string NameText() const;
    /// The element's name, the instruction's target, or the kind's fixed name
    /// ("#text", "#cdata-section", "#comment", "#document").
    XmlNameId NameId() const;
    /// The node's kind (kElementNode ... kDocumentNode).
    XmlNodeKind NodeKind() const noexcept { return static_cast<XmlNodeKind>(ObjectClass()); }
    /// Elements and documents join their text and CDATA children with one
    /// blank; texts, CDATA and comments are trimmed unless the document keeps
    /// whitespace.
    std::string ReadText() const;
    /// Elements and documents lose all children; the text replaces them.
    void WriteText(std::string_view text);
    /// The kind code of ReadNodeValue's value: kStringValueKind for text, for
    /// an element with children or without a value, and for kinds other than
    /// elements and texts.
    std::int32_t ValueKind() const;
    /// An element without children gives its stored value (empty if none), a
    /// text node its value; otherwise ReadText as a string.
    rt::Variant ReadNodeValue() const;
    /// Elements and texts store the value as given; other kinds store its text.
    void WriteNodeValue(const rt::Variant& value);
    /// The node and its subtree as text XML.
    std::string MarkupText() const;
    /// A copy in the same name table, without parent; with its subtree when
    /// `deep`.
    [[nodiscard]] Ref<IXmlNode> Duplicate(bool deep) const;

    // ---- Tree ---------------------------------------------------------------
    /// The node's parent, or none.
    Ref<IXmlNode> Parent() const;
    /// The document the node belongs to (itself for a document), or none.
    Ref<IXmlDocument> Document() const;
    /// The node's children; the list is created on first use and stays the
    /// node's, so `*node->ChildList()` lives as long as the node.
    Ref<IXmlNodeList> ChildList() const;
    /// Appends the node; a node that has another parent or another name table,
    /// or that holds this node in its subtree, is copied and the copy
    /// appended. A child of this node goes in again as it is (it then stands
    /// twice). An empty reference does nothing.
    void AttachChild(const Ref<IXmlNode>& node);
    /// Inserts before `before`, or appends when `before` is not a child.
    void AttachChildBefore(const Ref<IXmlNode>& node, const Ref<IXmlNode>& before);
    /// Puts `node` in the place of the child `old`; nothing when `old` is no
    /// child.
    void SubstituteChild(const Ref<IXmlNode>& node, const Ref<IXmlNode>& old);
    /// The index the child had, or -1 when it was not a child. The child
    /// keeps this node as its parent while it still stands in another slot
    /// here (so that it can never be made to hold this node uncopied).
    [[nodiscard]] std::int32_t DetachChild(const Ref<IXmlNode>& child);
    /// Exchanges the places of two children; nothing happens unless both are
    /// children.
    void SwapChildren(const Ref<IXmlNode>& a, const Ref<IXmlNode>& b);
    /// As AddElement, with the name given by its id.
    Ref<IXmlElement> AddElementById(XmlNameId id);
    /// Appends a new element with the name and returns it.
    Ref<IXmlElement> AddElement(std::string_view name);
    /// Appends a new text node holding the text and returns it.
    Ref<IXmlText> AddTextNode(std::string_view text);
    /// Appends a new CDATA section holding the text and returns it.
    Ref<IXmlCDATASection> AddCDATASection(std::string_view text);
    /// Appends a new comment holding the text and returns it.
    Ref<IXmlComment> AddCommentNode(std::string_view text);
    /// As AddInstruction, with the target given by its id.
    Ref<IXmlProcessingInstruction> AddInstructionById(XmlNameId target, std::string_view data);
    /// Appends a new processing instruction and returns it.
    Ref<IXmlProcessingInstruction> AddInstruction(std::string_view target, std::string_view data);

    // ---- Children by name (the first child of any kind with the name) -------
    /// The child's ReadText, or `defaultText` when there is no such child.
    std::string ReadChildText(std::string_view name, std::string_view defaultText) const;
    /// As ReadChildText, with the name given by its id.
    std::string ReadChildTextById(XmlNameId id, std::string_view defaultText) const;
    /// The child's WriteText; appends an element with the name first when
    /// there is no such child.
    void WriteChildText(std::string_view name, std::string_view text);
    /// As WriteChildText, with the name given by its id.
    void WriteChildTextById(XmlNameId id, std::string_view text);
    /// As GetChildStrict, with the name given by its id.
    Ref<IXmlNode> GetChildStrictById(XmlNameId id) const;
    /// The child; raises "Error: Child node "%s" not found" when there is none.
    Ref<IXmlNode> GetChildStrict(std::string_view name) const;
    /// As GetOrAddChild, with the name given by its id.
    Ref<IXmlNode> GetOrAddChildById(XmlNameId id);
    /// The child; appends an element with the name when there is no such child.
    Ref<IXmlNode> GetOrAddChild(std::string_view name);
    /// Removes every child.
    void ClearChildren();

    // ---- Paths ("a\b\c": child elements, first match per step) -------------
    /// Every child element matching the last step, in a new list; none (an
    /// empty Ref) when an earlier step is not found. Raises "This feature is
    /// not supported by VidozaDUR" for a step that is not a simple name.
    /// Loop over the Ref itself, which is a range that is empty when there
    /// is no list: `for (const Ref<IXmlNode>& found : node->FindAllByPath(p))`.
    [[nodiscard]] Ref<IXmlNodeList> FindAllByPath(std::string_view path) const;
    /// The first child element at the path, or none.
    [[nodiscard]] Ref<IXmlNode> FindByPath(std::string_view path) const;
    /// Names from below the document down to this node, joined by "\".
    std::string PathText() const;
    /// The first child element with the name whose attribute equals `value`,
    /// or none.
    [[nodiscard]] Ref<IXmlElement> FindElementByAttr(std::string_view elementName,
                                                     std::string_view attributeName,
                                                     const rt::Variant& value) const;

    // ---- Attributes, in the order they were first set -----------------------
    /// The number of attributes.
    std::int32_t AttributeCount() const;
    /// The id of the attribute at `index`, which must lie in 0 .. count-1.
    XmlNameId AttributeIdAt(std::int32_t index) const;
    /// The name of the attribute at `index`, which must lie in 0 .. count-1.
    std::string AttributeNameAt(std::int32_t index) const;
    /// The attribute at `index`. Raises "Failed to get attribute: Index %d
    /// out of range" outside 0 .. count-1.
    XmlAttribute AttributeAt(std::int32_t index) const;
    /// The attributes as a random-access range of XmlAttribute, in their
    /// order; the view holds a reference to the node:
    ///
    ///     for (const ruz::XmlAttribute& attribute : element->Attributes())
    ///         ...
    XmlAttributeView Attributes() const;
    /// Removes the attribute; nothing when there is none.
    void DropAttribute(std::string_view name);
    /// As DropAttribute, with the name given by its id.
    void DropAttributeById(XmlNameId id);
    /// Removes every attribute.
    void DropAllAttributes();
    /// As HasAttribute, with the name given by its id.
    [[nodiscard]] bool HasAttributeById(XmlNameId id) const;
    /// Whether the node has the attribute.
    [[nodiscard]] bool HasAttribute(std::string_view name) const;
    /// As AttributeKind, with the name given by its id.
    std::int32_t AttributeKindById(XmlNameId id) const;
    /// The value's kind code; kStringValueKind when the attribute does not
    /// exist.
    std::int32_t AttributeKind(std::string_view name) const;

    // Typed attributes. Readers give the default when the attribute is
    // missing; a value that does not convert raises the conversion's error.
    // Writers add the attribute at the end when it is new, and otherwise
    // replace its value in place.
    /// As ReadVariantAttr, with the name given by its id.
    rt::Variant ReadVariantAttrById(XmlNameId id, const rt::Variant& defaultValue) const;
    /// The value as stored.
    rt::Variant ReadVariantAttr(std::string_view name, const rt::Variant& defaultValue) const;
    /// As WriteVariantAttr, with the name given by its id.
    void WriteVariantAttrById(XmlNameId id, const rt::Variant& value);
    /// Stores the value as given.
    void WriteVariantAttr(std::string_view name, const rt::Variant& value);
    /// As ReadStringAttrStrict, with the name given by its id.
    std::string ReadStringAttrStrictById(XmlNameId id) const;
    /// The value as text; raises "Attribute "%s" not assigned" when missing.
    std::string ReadStringAttrStrict(std::string_view name) const;
    /// As ReadStringAttr, with the name given by its id.
    std::string ReadStringAttrById(XmlNameId id, std::string_view defaultText) const;
    /// The value as text (the run time's rule).
    std::string ReadStringAttr(std::string_view name, std::string_view defaultText) const;
    /// As WriteStringAttr, with the name given by its id.
    void WriteStringAttrById(XmlNameId id, std::string_view value);
    /// Stores the text as a string value.
    void WriteStringAttr(std::string_view name, std::string_view value);
    /// As ReadBytesAttr, with the name given by its id.
    std::vector<std::uint8_t>
    ReadBytesAttrById(XmlNameId id, const std::vector<std::uint8_t>& defaultBytes) const;
    /// The value's text, one byte per character.
    std::vector<std::uint8_t> ReadBytesAttr(std::string_view name,
                                            const std::vector<std::uint8_t>& defaultBytes) const;
    /// As ReadBoolAttr, with the name given by its id.
    bool ReadBoolAttrById(XmlNameId id, bool defaultValue) const;
    /// The value as a boolean (numbers are true when non-zero, text may also
    /// be "True" or "False").
    bool ReadBoolAttr(std::string_view name, bool defaultValue) const;
    /// As WriteBoolAttr, with the name given by its id.
    void WriteBoolAttrById(XmlNameId id, bool value);
    /// Stores a boolean value.
    void WriteBoolAttr(std::string_view name, bool value);
    /// As ReadIntAttr, with the name given by its id.
    std::int32_t ReadIntAttrById(XmlNameId id, std::int32_t defaultValue) const;
    /// The value as a 32-bit integer.
    std::int32_t ReadIntAttr(std::string_view name, std::int32_t defaultValue) const;
    /// As WriteIntAttr, with the name given by its id.
    void WriteIntAttrById(XmlNameId id, std::int32_t value);
    /// Stores a 32-bit integer value.
    void WriteIntAttr(std::string_view name, std::int32_t value);
    /// As ReadDateTimeAttr, with the name given by its id.
    double ReadDateTimeAttrById(XmlNameId id, double defaultValue) const;
    /// The value as a date-time (days since 30 December 1899); text values
    /// are read in the form "2024-03-05T07:08:09".
    double ReadDateTimeAttr(std::string_view name, double defaultValue) const;
    /// As WriteDateTimeAttr, with the name given by its id.
    void WriteDateTimeAttrById(XmlNameId id, double value);
    /// Stores a date-time value.
    void WriteDateTimeAttr(std::string_view name, double value);
    /// As ReadFloatAttr, with the name given by its id.
    double ReadFloatAttrById(XmlNameId id, double defaultValue) const;
    /// The value as a 64-bit float; text is read as XmlTextToFloat reads it.
    double ReadFloatAttr(std::string_view name, double defaultValue) const;
    /// As WriteFloatAttr, with the name given by its id.
    void WriteFloatAttrById(XmlNameId id, double value);
    /// Stores a 64-bit float value.
    void WriteFloatAttr(std::string_view name, double value);
    /// The value read as hexadecimal digits ("1F" is 31, "ffffffff" is -1).
    std::int32_t ReadHexAttr(std::string_view name, std::int32_t defaultValue) const;
    /// As ReadHexAttr, with the name given by its id.
    std::int32_t ReadHexAttrById(XmlNameId id, std::int32_t defaultValue) const;
    /// Upper-case hexadecimal text, left-padded with "0" to `digits`.
    void WriteHexAttr(std::string_view name, std::int32_t value, std::int32_t digits);
    /// As WriteHexAttr, with the name given by its id.
    void WriteHexAttrById(XmlNameId id, std::int32_t value, std::int32_t digits);
    /// The index of the allowed text equal to the value, ignoring case; raises
    /// "Incorrect value of the attribute ..." listing them when none is.
    std::int32_t ReadChoiceAttr(std::string_view name, const std::vector<std::string>& allowed,
                                std::int32_t defaultIndex) const;
    /// As ReadChoiceAttr, with the name given by its id.
    std::int32_t ReadChoiceAttrById(XmlNameId id, const std::vector<std::string>& allowed,
                                    std::int32_t defaultIndex) const;
    /// As ReadChoiceAttr; raises "Attribute "%s" not found" when missing.
    std::int32_t ReadChoiceAttrStrict(std::string_view name,
                                      const std::vector<std::string>& allowed) const;
    /// As ReadChoiceAttrStrict, with the name given by its id.
    std::int32_t ReadChoiceAttrStrictById(XmlNameId id,
                                          const std::vector<std::string>& allowed) const;

    // ---- Values by name ---------------------------------------------------------
    /// "" the node's own value; "@a" the attribute a ("" as text when
    /// missing); otherwise the value of the node at the path ("" as text when
    /// not found).
    rt::Variant GetValueOf(std::string_view name) const;
    /// As GetValueOf; a missing node at the path is created.
    void SetValueOf(std::string_view name, const rt::Variant& value);

    // ---- Narrowing (none when the node is of another kind) -------------------
    /// The node as an element, or none.
    [[nodiscard]] Ref<IXmlElement> ToElement() const;
    /// The node as a text node, or none.
    [[nodiscard]] Ref<IXmlText> ToText() const;
    /// The node as a CDATA section, or none.
    [[nodiscard]] Ref<IXmlCDATASection> ToCDATASection() const;
    /// The node as a comment, or none.
    [[nodiscard]] Ref<IXmlComment> ToComment() const;
    /// The node as a processing instruction, or none.
    [[nodiscard]] Ref<IXmlProcessingInstruction> ToInstruction() const;

protected:
    /// Placed in `heap`, the heap of the node's name table.
    IXmlNode(XmlNodeKind kind, TXmlHeapRefs& heap) noexcept
        : IXmlBase(static_cast<std::uint8_t>(kind)), heap_(&heap) {}
    ~IXmlNode();

private:
    // What every node has. The library reaches it through its own accessor;
    // clients only through the operations above.
    friend struct TXmlNodeState;
    friend struct TXmlObjects;
    friend class IXmlBase;

    IXmlNode* parent_ = nullptr; // not a reference: a child never keeps its parent
    TXmlHeapRefs* heap_;         // where the node, its list and attributes live
    TXmlAttrBlock* attrs_ = nullptr;
    // The child list; or, while the node has a single child and no client
    // has asked for the list, that child itself. One reference either way.
    IXmlBase* children_ = nullptr;
};

/// @cond RUZ_INTERNAL
inline TXmlHeapRefs* IXmlBase::HeapRefs() const noexcept {
    if (class_ < kNameTableClass)
        return static_cast<const IXmlNode*>(this)->heap_;
    if (class_ != kNodeListClass)
        return nullptr;
    const auto* list = static_cast<const IXmlNodeList*>(this);
    if (classBits_ == IXmlNodeList::kOwned)
        return list->owner_->heap_;
    return classBits_ == IXmlNodeList::kOrphaned ? list->orphanHeap_ : nullptr;
}

inline void IXmlBase::AddRef() const noexcept {
    AddTreeRef();
    if (TXmlHeapRefs* heap = HeapRefs())
        ++heap->held;
}

inline void IXmlBase::Release() const noexcept {
    // The heap's count goes first: a tree freed by this release reads it.
    if (TXmlHeapRefs* heap = HeapRefs())
        --heap->held;
    ReleaseTreeRef();
}
/// @endcond

/// An element: a name, attributes and children.
class RUZ_API IXmlElement : public IXmlNode {
public:
    /// Replaces the text and CDATA children by CDATA sections holding the
    /// text, split so that none contains "]]>".
    void WriteCDATAText(std::string_view text);
    /// Replaces the text and CDATA children by one text node in Base64, in
    /// lines of `lineLength` characters when it is 1 or more.
    void WriteBinaryText(const void* data, std::int32_t size, std::int32_t lineLength);
    /// The Base64 text of the text and CDATA children, decoded.
    std::vector<std::uint8_t> ReadBinaryText() const;

protected:
    /// @cond RUZ_INTERNAL
    explicit IXmlElement(TXmlHeapRefs& heap) noexcept : IXmlNode(kElementNode, heap) {}
    ~IXmlElement() = default;
    /// @endcond
};

/// What CDATA sections and comments share: character data as their content.
class RUZ_API IXmlCharacterData : public IXmlNode {
protected:
    /// @cond RUZ_INTERNAL
    IXmlCharacterData(XmlNodeKind kind, TXmlHeapRefs& heap) noexcept : IXmlNode(kind, heap) {}
    ~IXmlCharacterData() = default;
    /// @endcond
};

/// A text node: character data between markup, its value typed or text.
class RUZ_API IXmlText : public IXmlNode {
protected:
    /// @cond RUZ_INTERNAL
    explicit IXmlText(TXmlHeapRefs& heap) noexcept : IXmlNode(kTextNode, heap) {}
    ~IXmlText() = default;
    /// @endcond
};

/// A CDATA section: text written as it stands, between "<![CDATA[" and "]]>".
class RUZ_API IXmlCDATASection : public IXmlCharacterData {
protected:
    /// @cond RUZ_INTERNAL
    explicit IXmlCDATASection(TXmlHeapRefs& heap) noexcept
        : IXmlCharacterData(kCDATASectionNode, heap) {}
    ~IXmlCDATASection() = default;
    /// @endcond
};

/// A comment: its text, between "<!--" and "-->".
class RUZ_API IXmlComment : public IXmlCharacterData {
protected:
    /// @cond RUZ_INTERNAL
    explicit IXmlComment(TXmlHeapRefs& heap) noexcept : IXmlCharacterData(kCommentNode, heap) {}
    ~IXmlComment() = default;
    /// @endcond
};

/// A processing instruction: its target is its name, its data its text.
class RUZ_API IXmlProcessingInstruction : public IXmlNode {
protected:
    /// @cond RUZ_INTERNAL
    explicit IXmlProcessingInstruction(TXmlHeapRefs& heap) noexcept
        : IXmlNode(kInstructionNode, heap) {}
    ~IXmlProcessingInstruction() = default;
    /// @endcond
};

/// The root of a tree, and the place where nodes are made, loaded and saved.
class RUZ_API IXmlDocument : public IXmlNode {
public:
    /// The first child that is an element, or none.
    [[nodiscard]] Ref<IXmlElement> DocumentElement() const;
    /// The document in the binary form.
    std::string BinaryImage() const;
    /// Whether loads keep whitespace-only text as nodes, texts read
    /// untrimmed, and saves write without indentation.
    bool GetKeepWhitespace() const;
    /// Applies to later loads, reads and saves.
    void SetKeepWhitespace(bool keep);
    /// Whether text loads also reject what XML 1.0 does not call well-formed.
    bool GetStrict() const;
    /// Applies to later text loads; binary loads do not look at it.
    void SetStrict(bool strict);
    /// The event called after a load has read an element's end.
    TXmlElementEvent GetOnElementClosed() const;
    /// Sets the event GetOnElementClosed gives; an empty event removes it.
    void SetOnElementClosed(TXmlElementEvent event);
    /// The event called when a load has read an element's start tag.
    TXmlElementEvent GetOnElementOpened() const;
    /// Sets the event GetOnElementOpened gives; an empty event removes it.
    void SetOnElementOpened(TXmlElementEvent event);
    /// As InitDocument, with the root's name given by its id.
    Ref<IXmlElement> InitDocumentById(std::string_view version, std::string_view encoding,
                                      XmlNameId root);
    /// Replaces all children by an XML declaration (version and encoding,
    /// "1.0" and "UTF-8" when empty) and an empty root element, returned.
    Ref<IXmlElement> InitDocument(std::string_view version, std::string_view encoding,
                                  std::string_view root);
    // The make operations return detached nodes of this document's name
    // table; attaching them anywhere in the document moves them in as they are.
    /// As MakeElement, with the name given by its id.
    [[nodiscard]] Ref<IXmlElement> MakeElementById(XmlNameId id);
    /// A new element with the name.
    [[nodiscard]] Ref<IXmlElement> MakeElement(std::string_view name);
    /// A new text node holding the text.
    [[nodiscard]] Ref<IXmlText> MakeTextNode(std::string_view text);
    /// A new CDATA section holding the text.
    [[nodiscard]] Ref<IXmlCDATASection> MakeCDATASection(std::string_view text);
    /// A new comment holding the text.
    [[nodiscard]] Ref<IXmlComment> MakeCommentNode(std::string_view text);
    /// A new processing instruction.
    [[nodiscard]] Ref<IXmlProcessingInstruction> MakeInstruction(std::string_view target,
                                                                 std::string_view data);
    /// As MakeInstruction, with the target given by its id.
    [[nodiscard]] Ref<IXmlProcessingInstruction> MakeInstructionById(XmlNameId target,
                                                                     std::string_view data);
    /// Replaces the content by the text, read as binary XML when it starts
    /// with the binary signature, otherwise as text XML. A malformed text
    /// raises EXmlParseError.
    void ReadFromString(std::string_view text);
    /// Replaces the content by the binary form in `data`.
    void ReadBinaryFromString(std::string_view data);
    /// As ReadFromString, from the stream's position; the stream stays the
    /// caller's.
    void ReadFromStream(rt::TStream& stream);
    /// As ReadFromStream, from the whole file; raises rt::EFOpenError "Cannot
    /// open file "%s". %s" when it cannot be opened.
    void ReadFromFile(std::string_view path);
    /// As ReadFromString, from a resource of the program. A missing or empty
    /// resource leaves the document unchanged.
    void ReadFromResource(std::string_view type, std::string_view name);
    /// Text XML in the encoding the XML declaration names, from the stream's
    /// position.
    void WriteToStream(rt::TStream& stream) const;
    /// As WriteToStream, into the file, created or replaced; raises
    /// rt::EFCreateError when it cannot be created.
    void WriteToFile(std::string_view path) const;
    /// The binary form from the stream's position. Bit 0 of `options` stores
    /// names and character data as UTF-16.
    void WriteBinaryToStream(rt::TStream& stream, std::int32_t options) const;
    /// As WriteBinaryToStream, into the file, created or replaced.
    void WriteBinaryToFile(std::string_view path, std::int32_t options) const;

protected:
    /// @cond RUZ_INTERNAL
    explicit IXmlDocument(TXmlHeapRefs& heap) noexcept : IXmlNode(kDocumentNode, heap) {}
    ~IXmlDocument() = default;
    /// @endcond
};

// ---- Iteration ------------------------------------------------------------------

/// What the library's iterators share: each is an index into what it walks,
/// and steps and compares as a random-access iterator by that index alone.
/// `Derived` holds what it walks and reads the item at the index.
template <class Derived>
class XmlIndexSteps {
public:
    using difference_type = std::ptrdiff_t; ///< a distance between indexes

    /// The index in what the iterator walks.
    std::int32_t Index() const noexcept { return index_; }

    /// One place on.
    Derived& operator++() noexcept {
        ++index_;
        return Self();
    }
    /// One place on; the iterator as it was.
    Derived operator++(int) noexcept {
        Derived before = Self();
        ++index_;
        return before;
    }
    /// One place back.
    Derived& operator--() noexcept {
        --index_;
        return Self();
    }
    /// One place back; the iterator as it was.
    Derived operator--(int) noexcept {
        Derived before = Self();
        --index_;
        return before;
    }
    /// `n` places on.
    Derived& operator+=(difference_type n) noexcept {
        index_ = static_cast<std::int32_t>(index_ + n);
        return Self();
    }
    /// `n` places back.
    Derived& operator-=(difference_type n) noexcept {
        index_ = static_cast<std::int32_t>(index_ - n);
        return Self();
    }
    /// The iterator `n` places on or back from `it`.
    ///@{
    friend Derived operator+(Derived it, difference_type n) noexcept { return it += n; }
    friend Derived operator+(difference_type n, Derived it) noexcept { return it += n; }
    friend Derived operator-(Derived it, difference_type n) noexcept { return it -= n; }
    ///@}
    /// The distance between two iterators of one list or node.
    friend difference_type operator-(const Derived& a, const Derived& b) noexcept {
        return static_cast<difference_type>(a.Index()) - b.Index();
    }
    /// Iterators of one list or node compare by index.
    friend bool operator==(const Derived& a, const Derived& b) noexcept {
        return a.Index() == b.Index();
    }
    /// Iterators of one list or node order by index.
    friend std::strong_ordering operator<=>(const Derived& a, const Derived& b) noexcept {
        return a.Index() <=> b.Index();
    }

protected:
    /// At index 0.
    XmlIndexSteps() noexcept = default;
    /// At `index`.
    explicit XmlIndexSteps(std::int32_t index) noexcept : index_(index) {}

private:
    Derived& Self() noexcept { return static_cast<Derived&>(*this); }

    std::int32_t index_ = 0;
};

/// The iterator of a node list: a random-access iterator that yields each
/// item as a Ref<IXmlNode>, by value and const, so that the items cannot be
/// assigned through it (a standard algorithm that would rearrange the list
/// does not compile rather than work on copies).
///
/// It is an index into the list and holds a reference to the list, so the
/// list outlives every iterator of it. Each step reads the list as it stands
/// then (ItemAt), and end() is the count when it is taken, so that changes
/// during a loop never reach freed memory:
///   - replacing items (SubstituteChild, SwapChildren, SwapItems) is seen by
///     the items not yet reached;
///   - items appended after end() was taken are not visited;
///   - removing an item moves the later ones one place forward, so the loop
///     skips the item after it, and reading at an index the list no longer
///     has raises ItemAt's "Failed to get list item: Index %d out of range".
/// To remove children in a loop, collect them first:
/// `std::vector<Ref<IXmlNode>> children(list.begin(), list.end())`.
class XmlNodeIterator : public XmlIndexSteps<XmlNodeIterator> {
public:
    using iterator_concept = std::random_access_iterator_tag;  ///< C++20 concept
    using iterator_category = std::random_access_iterator_tag; ///< as std::iterator_traits gives
    using value_type = Ref<IXmlNode>;                          ///< what an item is read as
    using pointer = void;                                      ///< none: items are yielded by value
    using reference = const Ref<IXmlNode>;                     ///< yielded by value, const

    /// An iterator of no list; only assigning to it and comparing it with
    /// another such iterator are defined.
    XmlNodeIterator() noexcept = default;
    /// At `index` of `list`.
    XmlNodeIterator(Ref<const IXmlNodeList> list, std::int32_t index) noexcept
        : XmlIndexSteps(index), list_(std::move(list)) {}

    /// The item at the iterator's index, read from the list now.
    reference operator*() const { return list_->ItemAt(Index()); }
    /// The item `n` places from the iterator's.
    reference operator[](difference_type n) const { return *(*this + n); }

private:
    Ref<const IXmlNodeList> list_;
};

inline XmlNodeIterator IXmlNodeList::begin() const {
    return XmlNodeIterator(Ref<const IXmlNodeList>(this), 0);
}

inline XmlNodeIterator IXmlNodeList::end() const {
    return XmlNodeIterator(Ref<const IXmlNodeList>(this), ItemCount());
}

/// A list held by a Ref is a range too, and an empty one when the Ref is
/// empty. A loop over the Ref keeps the list alive for the whole loop, which
/// a loop over `*ref` does not when the Ref is a temporary:
///
///     for (const ruz::Ref<ruz::IXmlNode>& row : table->FindAllByPath("rows\\row"))
///         ...   // safe: the list lives to the end of the loop
///     for (const ruz::Ref<ruz::IXmlNode>& row : *table->FindAllByPath("rows\\row"))
///         ...   // wrong: the list is gone before the loop starts
/// (The Ref is taken by value so that std::ranges finds these functions.)
inline XmlNodeIterator begin(Ref<IXmlNodeList> list) {
    return list ? list->begin() : XmlNodeIterator();
}

/// The end of the range begin(list) starts; see there.
inline XmlNodeIterator end(Ref<IXmlNodeList> list) {
    return list ? list->end() : XmlNodeIterator();
}

/// The iterator of an XmlAttributeView: random access, yielding each
/// attribute as a const XmlAttribute by value (AttributeAt). It is an index
/// into the node's attributes and holds a reference to the node. The rule for
/// changes during a loop is XmlNodeIterator's: writing the value of an
/// attribute not yet reached is seen; attributes added after end() was taken
/// are not visited; dropping one moves the later ones one place forward, and
/// reading at an index the node no longer has raises AttributeAt's "Failed to
/// get attribute: Index %d out of range". To drop attributes in a loop,
/// collect them first: `std::vector<XmlAttribute> all(view.begin(), view.end())`.
class XmlAttributeIterator : public XmlIndexSteps<XmlAttributeIterator> {
public:
    using iterator_concept = std::random_access_iterator_tag;  ///< C++20 concept
    using iterator_category = std::random_access_iterator_tag; ///< as std::iterator_traits gives
    using value_type = XmlAttribute;                           ///< what an attribute is read as
    using pointer = void;                 ///< none: attributes are yielded by value
    using reference = const XmlAttribute; ///< yielded by value, const

    /// An iterator of no node; only assigning to it and comparing it with
    /// another such iterator are defined.
    XmlAttributeIterator() noexcept = default;
    /// At `index` of the attributes of `node`.
    XmlAttributeIterator(Ref<const IXmlNode> node, std::int32_t index) noexcept
        : XmlIndexSteps(index), node_(std::move(node)) {}

    /// The attribute at the iterator's index, read from the node now.
    reference operator*() const { return node_->AttributeAt(Index()); }
    /// The attribute `n` places from the iterator's.
    reference operator[](difference_type n) const { return *(*this + n); }

private:
    Ref<const IXmlNode> node_;
};

/// The attributes of a node as a range (IXmlNode::Attributes). The view
/// holds a reference to the node, and so does each of its iterators.
class XmlAttributeView {
public:
    /// The view's iterator.
    using iterator = XmlAttributeIterator;
    /// The same iterator: attributes are only read through it.
    using const_iterator = XmlAttributeIterator;

    /// A view of no node: empty.
    XmlAttributeView() noexcept = default;
    /// The attributes of `node`, which may be empty.
    explicit XmlAttributeView(Ref<const IXmlNode> node) noexcept : node_(std::move(node)) {}

    /// The first attribute; equal to end() when there is none.
    XmlAttributeIterator begin() const { return XmlAttributeIterator(node_, 0); }
    /// Behind the last attribute as the node stands now (AttributeCount()).
    XmlAttributeIterator end() const { return XmlAttributeIterator(node_, size()); }
    /// The number of attributes now.
    std::int32_t size() const { return node_ ? node_->AttributeCount() : 0; }
    /// Whether the node has no attribute now.
    bool empty() const { return size() == 0; }

private:
    Ref<const IXmlNode> node_;
};

inline XmlAttributeView IXmlNode::Attributes() const {
    return XmlAttributeView(Ref<const IXmlNode>(this));
}

} // namespace ruz
