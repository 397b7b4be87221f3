// The classes of the XML document model. Clients hold objects only through
// Ref<class>, and each class is the object itself (its state is private).
// Every operation below runs on the caller's thread, and one tree (with its
// name table) is used by one thread at a time. Strings are
// 8-bit text in the process code page. Names given as text are interned in
// the node's name table first, so looking a name up also adds it.
//
// Threads: "one thread at a time" covers dropping references too. Dropping
// the last reference to any node, list or document of a name table counts as
// using that table: the memory freed goes back to the table's shared memory,
// so two threads releasing nodes of one table at once corrupt it. Separate
// name tables may be used on separate threads freely: documents made each
// with a table of their own (NewXmlDocument without a table, the default, and
// OpenXmlDocumentFile) can each live on a thread of their own, all at once.
#pragma once

#include "ruzAzuruz/stream.h"
#include "ruzAzuruz/variant.h"
#include "ruzAzuruz/xml_ref.h"
#include "ruzAzuruz/xml_types.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ruz {

class IXmlNameTable;
class IXmlElement;
class IXmlText;
class IXmlCDATASection;
class IXmlComment;
class IXmlProcessingInstruction;
class IXmlDocument;

// The library's own parts of an object, opaque here.
class TXmlHeap;
class TXmlNodeList;
struct TXmlAttrBlock;

/// Common base: reference counting (through Ref only).
class RUZ_API IXmlBase {
public:
    IXmlBase(const IXmlBase&) = delete;
    IXmlBase& operator=(const IXmlBase&) = delete;

    /// The object that implements this interface: the interface is the
    /// object itself.
    IXmlBase* BaseObject() noexcept { return this; }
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

    void AddRef() const noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
    void Release() const noexcept {
        // A count of one is the caller's own reference, and no one can take
        // another from it meanwhile: the object goes without an atomic
        // write (most nodes of a freed tree are held by their list alone).
        if (refs_.load(std::memory_order_acquire) == 1 ||
            refs_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            Destroy();
    }
    void Destroy() const noexcept;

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
    /// Interns the name when new; "" gives the null id and is not interned.
    XmlNameId NameToId(std::string_view name);
    /// The null id gives "".
    std::string IdToName(XmlNameId id) const;

protected:
    IXmlNameTable() noexcept;
    ~IXmlNameTable() = default;
};

/// An ordered list of nodes: a node's children, or the result of a search.
class RUZ_API IXmlNodeList : public IXmlBase {
public:
    std::int32_t ItemCount() const noexcept { return count_; }
    /// Raises "Failed to get list item: Index %d out of range" outside
    /// 0 .. count-1.
    Ref<IXmlNode> ItemAt(std::int32_t index) const;
    /// Does nothing when either index is out of range.
    void SwapItems(std::int32_t index1, std::int32_t index2);
    /// The items as text XML, one after the other.
    std::string MarkupText() const;

protected:
    IXmlNodeList() noexcept;
    ~IXmlNodeList() = default;

    // The list's state, which the library's list class keeps.
    std::int32_t count_ = 0;
    std::int32_t capacity_ = 0;
    union {
        IXmlNode* owner_;      // a child list's node; not a reference
        TXmlHeap* orphanHeap_; // a child list's heap once its node has gone
    };
    // Room for one item is the list's own slot: while the capacity is 0 or
    // 1, the items are this slot.
    IXmlNode* firstSlot_ = nullptr;
    IXmlNode** items_ = &firstSlot_;
};

/// A node of a document tree. Every node kind supports every operation.
class RUZ_API IXmlNode : public IXmlBase {
public:
    // ---- Identity and content --------------------------------------------
    Ref<IXmlNameTable> NodeNameTable() const;
    std::string NameText() const;
    /// The element's name, the instruction's target, or the kind's fixed name
    /// ("#text", "#cdata-section", "#comment", "#document").
    XmlNameId NameId() const;
    /// kElementNode ... kDocumentNode.
    std::int32_t NodeKind() const noexcept { return ObjectClass(); }
    /// Elements and documents join their text and CDATA children with one
    /// blank; texts, CDATA and comments are trimmed unless the document keeps
    /// whitespace.
    std::string ReadText() const;
    /// Elements and documents lose all children; the text replaces them.
    void WriteText(std::string_view text);
    std::int32_t ValueKind() const;
    rt::Variant ReadNodeValue() const;
    /// Elements and texts store the value as given; other kinds store its text.
    void WriteNodeValue(const rt::Variant& value);
    std::string MarkupText() const;
    /// A copy in the same name table, without parent.
    Ref<IXmlNode> Duplicate(bool deep) const;

    // ---- Tree ---------------------------------------------------------------
    Ref<IXmlNode> Parent() const;
    /// The document the node belongs to (itself for a document), or none.
    Ref<IXmlDocument> Document() const;
    /// Created on first use.
    Ref<IXmlNodeList> ChildList();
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
    std::int32_t DetachChild(const Ref<IXmlNode>& child);
    /// Nothing happens unless both are children.
    void SwapChildren(const Ref<IXmlNode>& a, const Ref<IXmlNode>& b);
    Ref<IXmlElement> AddElementById(XmlNameId id);
    Ref<IXmlElement> AddElement(std::string_view name);
    Ref<IXmlText> AddTextNode(std::string_view text);
    Ref<IXmlCDATASection> AddCDATASection(std::string_view text);
    Ref<IXmlComment> AddCommentNode(std::string_view text);
    Ref<IXmlProcessingInstruction> AddInstructionById(XmlNameId target, std::string_view data);
    Ref<IXmlProcessingInstruction> AddInstruction(std::string_view target, std::string_view data);

    // ---- Children by name (the first child of any kind with the name) -------
    std::string ReadChildText(std::string_view name, std::string_view defaultText) const;
    std::string ReadChildTextById(XmlNameId id, std::string_view defaultText) const;
    /// Appends an element with the name first when there is no such child.
    void WriteChildText(std::string_view name, std::string_view text);
    void WriteChildTextById(XmlNameId id, std::string_view text);
    /// Raises "Error: Child node "%s" not found".
    Ref<IXmlNode> GetChildStrictById(XmlNameId id) const;
    Ref<IXmlNode> GetChildStrict(std::string_view name) const;
    /// Appends an element with the name when there is no such child.
    Ref<IXmlNode> GetOrAddChildById(XmlNameId id);
    Ref<IXmlNode> GetOrAddChild(std::string_view name);
    void ClearChildren();

    // ---- Paths ("a\b\c": child elements, first match per step) -------------
    /// Every child element matching the last step, in a new list; none when an
    /// earlier step is not found. Raises "This feature is not supported by
    /// VidozaDUR" for a step that is not a simple name.
    Ref<IXmlNodeList> FindAllByPath(std::string_view path) const;
    Ref<IXmlNode> FindByPath(std::string_view path) const;
    /// Names from below the document down to this node, joined by "\".
    std::string PathText() const;
    /// The first child element with the name whose attribute equals `value`.
    Ref<IXmlElement> FindElementByAttr(std::string_view elementName, std::string_view attributeName,
                                       const rt::Variant& value) const;

    // ---- Attributes, in the order they were first set -----------------------
    std::int32_t AttributeCount() const;
    /// `index` must lie in 0 .. count-1.
    XmlNameId AttributeIdAt(std::int32_t index) const;
    std::string AttributeNameAt(std::int32_t index) const;
    void DropAttribute(std::string_view name);
    void DropAttributeById(XmlNameId id);
    void DropAllAttributes();
    bool HasAttributeById(XmlNameId id) const;
    bool HasAttribute(std::string_view name) const;
    /// kStringValueKind when the attribute does not exist.
    std::int32_t AttributeKindById(XmlNameId id) const;
    std::int32_t AttributeKind(std::string_view name) const;

    // Typed attributes. Readers give the default when the attribute is
    // missing; a value that does not convert raises the conversion's error.
    rt::Variant ReadVariantAttrById(XmlNameId id, const rt::Variant& defaultValue) const;
    rt::Variant ReadVariantAttr(std::string_view name, const rt::Variant& defaultValue) const;
    void WriteVariantAttrById(XmlNameId id, const rt::Variant& value);
    void WriteVariantAttr(std::string_view name, const rt::Variant& value);
    /// Raises "Attribute "%s" not assigned" when missing.
    std::string ReadStringAttrStrictById(XmlNameId id) const;
    std::string ReadStringAttrStrict(std::string_view name) const;
    std::string ReadStringAttrById(XmlNameId id, std::string_view defaultText) const;
    std::string ReadStringAttr(std::string_view name, std::string_view defaultText) const;
    void WriteStringAttrById(XmlNameId id, std::string_view value);
    void WriteStringAttr(std::string_view name, std::string_view value);
    /// The value's text, one byte per character.
    std::vector<std::uint8_t>
    ReadBytesAttrById(XmlNameId id, const std::vector<std::uint8_t>& defaultBytes) const;
    std::vector<std::uint8_t> ReadBytesAttr(std::string_view name,
                                            const std::vector<std::uint8_t>& defaultBytes) const;
    bool ReadBoolAttrById(XmlNameId id, bool defaultValue) const;
    bool ReadBoolAttr(std::string_view name, bool defaultValue) const;
    void WriteBoolAttrById(XmlNameId id, bool value);
    void WriteBoolAttr(std::string_view name, bool value);
    std::int32_t ReadIntAttrById(XmlNameId id, std::int32_t defaultValue) const;
    std::int32_t ReadIntAttr(std::string_view name, std::int32_t defaultValue) const;
    void WriteIntAttrById(XmlNameId id, std::int32_t value);
    void WriteIntAttr(std::string_view name, std::int32_t value);
    /// Text values are read in the form "2024-03-05T07:08:09".
    double ReadDateTimeAttrById(XmlNameId id, double defaultValue) const;
    double ReadDateTimeAttr(std::string_view name, double defaultValue) const;
    void WriteDateTimeAttrById(XmlNameId id, double value);
    void WriteDateTimeAttr(std::string_view name, double value);
    double ReadFloatAttrById(XmlNameId id, double defaultValue) const;
    double ReadFloatAttr(std::string_view name, double defaultValue) const;
    void WriteFloatAttrById(XmlNameId id, double value);
    void WriteFloatAttr(std::string_view name, double value);
    /// The value read as hexadecimal digits ("1F" is 31, "ffffffff" is -1).
    std::int32_t ReadHexAttr(std::string_view name, std::int32_t defaultValue) const;
    std::int32_t ReadHexAttrById(XmlNameId id, std::int32_t defaultValue) const;
    /// Upper-case hexadecimal text, left-padded with "0" to `digits`.
    void WriteHexAttr(std::string_view name, std::int32_t value, std::int32_t digits);
    void WriteHexAttrById(XmlNameId id, std::int32_t value, std::int32_t digits);
    /// The index of the allowed text equal to the value, ignoring case; raises
    /// "Incorrect value of the attribute ..." listing them when none is.
    std::int32_t ReadChoiceAttr(std::string_view name, const std::vector<std::string>& allowed,
                                std::int32_t defaultIndex) const;
    std::int32_t ReadChoiceAttrById(XmlNameId id, const std::vector<std::string>& allowed,
                                    std::int32_t defaultIndex) const;
    /// As ReadChoiceAttr; raises "Attribute "%s" not found" when missing.
    std::int32_t ReadChoiceAttrStrict(std::string_view name,
                                      const std::vector<std::string>& allowed) const;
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
    Ref<IXmlElement> ToElement() const;
    Ref<IXmlText> ToText() const;
    Ref<IXmlCDATASection> ToCDATASection() const;
    Ref<IXmlComment> ToComment() const;
    Ref<IXmlProcessingInstruction> ToInstruction() const;

protected:
    /// Placed in `heap`, the heap of the node's name table.
    IXmlNode(std::int32_t kind, TXmlHeap& heap) noexcept
        : IXmlBase(static_cast<std::uint8_t>(kind)), heap_(&heap) {}
    ~IXmlNode();

private:
    // What every node has. The library reaches it through its own accessor;
    // clients only through the operations above.
    friend struct TXmlNodeState;

    IXmlNode* parent_ = nullptr; // not a reference: a child never keeps its parent
    TXmlHeap* heap_;             // where the node, its list and attributes live
    TXmlAttrBlock* attrs_ = nullptr;
    TXmlNodeList* children_ = nullptr; // one reference, made on first use
};

class RUZ_API IXmlElement : public IXmlNode {
public:
    /// Replaces the text and CDATA children by CDATA sections holding the
    /// text, split so that none contains "]]>".
    void WriteCDATAText(std::string_view text);
    /// Replaces the text and CDATA children by one text node in Base64, in
    /// lines of `lineLength` characters when it is 1 or more.
    void WriteBinaryText(const void* data, std::int32_t size, std::int32_t lineLength);
    std::vector<std::uint8_t> ReadBinaryText() const;

protected:
    explicit IXmlElement(TXmlHeap& heap) noexcept : IXmlNode(kElementNode, heap) {}
    ~IXmlElement() = default;
};

class RUZ_API IXmlCharacterData : public IXmlNode {
protected:
    IXmlCharacterData(std::int32_t kind, TXmlHeap& heap) noexcept : IXmlNode(kind, heap) {}
    ~IXmlCharacterData() = default;
};

class RUZ_API IXmlText : public IXmlNode {
protected:
    explicit IXmlText(TXmlHeap& heap) noexcept : IXmlNode(kTextNode, heap) {}
    ~IXmlText() = default;
};

class RUZ_API IXmlCDATASection : public IXmlCharacterData {
protected:
    explicit IXmlCDATASection(TXmlHeap& heap) noexcept
        : IXmlCharacterData(kCDATASectionNode, heap) {}
    ~IXmlCDATASection() = default;
};

class RUZ_API IXmlComment : public IXmlCharacterData {
protected:
    explicit IXmlComment(TXmlHeap& heap) noexcept : IXmlCharacterData(kCommentNode, heap) {}
    ~IXmlComment() = default;
};

class RUZ_API IXmlProcessingInstruction : public IXmlNode {
protected:
    explicit IXmlProcessingInstruction(TXmlHeap& heap) noexcept
        : IXmlNode(kInstructionNode, heap) {}
    ~IXmlProcessingInstruction() = default;
};

/// The root of a tree, and the place where nodes are made, loaded and saved.
class RUZ_API IXmlDocument : public IXmlNode {
public:
    /// The first child that is an element, or none.
    Ref<IXmlElement> DocumentElement() const;
    /// The document in the binary form.
    std::string BinaryImage() const;
    bool GetKeepWhitespace() const;
    /// Applies to later loads, reads and saves.
    void SetKeepWhitespace(bool keep);
    TXmlElementEvent GetOnElementClosed() const;
    void SetOnElementClosed(TXmlElementEvent event);
    TXmlElementEvent GetOnElementOpened() const;
    void SetOnElementOpened(TXmlElementEvent event);
    /// Replaces all children by an XML declaration (version and encoding,
    /// "1.0" and "UTF-8" when empty) and an empty root element, returned.
    Ref<IXmlElement> InitDocumentById(std::string_view version, std::string_view encoding,
                                      XmlNameId root);
    Ref<IXmlElement> InitDocument(std::string_view version, std::string_view encoding,
                                  std::string_view root);
    // The make operations return detached nodes of this document's name
    // table; attaching them anywhere in the document moves them in as they are.
    Ref<IXmlElement> MakeElementById(XmlNameId id);
    Ref<IXmlElement> MakeElement(std::string_view name);
    Ref<IXmlText> MakeTextNode(std::string_view text);
    Ref<IXmlCDATASection> MakeCDATASection(std::string_view text);
    Ref<IXmlComment> MakeCommentNode(std::string_view text);
    Ref<IXmlProcessingInstruction> MakeInstruction(std::string_view target, std::string_view data);
    Ref<IXmlProcessingInstruction> MakeInstructionById(XmlNameId target, std::string_view data);
    /// Replaces the content by the text, read as binary XML when it starts
    /// with the binary signature, otherwise as text XML.
    void ReadFromString(std::string_view text);
    void ReadBinaryFromString(std::string_view data);
    /// Reads from the stream's position; the stream stays the caller's.
    void ReadFromStream(rt::TStream& stream);
    void ReadFromFile(const std::string& path);
    /// A missing or empty resource leaves the document unchanged.
    void ReadFromResource(std::string_view type, std::string_view name);
    /// Text XML in the encoding the XML declaration names.
    void WriteToStream(rt::TStream& stream);
    void WriteToFile(const std::string& path);
    /// Bit 0 of `options` stores names and character data as UTF-16.
    void WriteBinaryToStream(rt::TStream& stream, std::int32_t options);
    void WriteBinaryToFile(const std::string& path, std::int32_t options);

protected:
    explicit IXmlDocument(TXmlHeap& heap) noexcept : IXmlNode(kDocumentNode, heap) {}
    ~IXmlDocument() = default;
};

} // namespace ruz
