// Internal: the counted objects of the library.
//
// The classes are a closed set, so an object knows its class by a one-byte
// tag rather than by a virtual table: objects have no virtual function at
// all, and the class a client holds is the object itself, or a base of it
// that static_cast reaches. A node's tag is its kind code. Destruction
// dispatches on the tag.
#pragma once

#include "ruzAzuruz/xml_interfaces.h"
#include "xml/internal/heap.h"

#include <atomic>
#include <cstdint>
#include <type_traits>

namespace ruz {

enum class TXmlClass : std::uint8_t {
    Element = static_cast<std::uint8_t>(XmlNodeKind::Element),
    Text = static_cast<std::uint8_t>(XmlNodeKind::Text),
    CDATASection = static_cast<std::uint8_t>(XmlNodeKind::CDATASection),
    ProcessingInstruction = static_cast<std::uint8_t>(XmlNodeKind::Instruction),
    Comment = static_cast<std::uint8_t>(XmlNodeKind::Comment),
    Document = static_cast<std::uint8_t>(XmlNodeKind::Document),
    NameTable = 16,
    NodeList = 17,
};

static_assert(static_cast<std::uint8_t>(TXmlClass::NameTable) == 16 &&
              static_cast<std::uint8_t>(TXmlClass::NodeList) == 17);

/// The library's access to what IXmlBase keeps from clients.
///
/// Two kinds of reference: a Ref (a client's, or the library's own for a
/// while) is counted by the object and by the heap it lives in; a reference
/// inside a tree (a list slot of a child list, a node's child list or only
/// child) only by the object. A heap whose count is nil holds nothing a Ref
/// reaches, so the last tree reference to a root frees everything below it
/// at once.
struct TXmlObjects {
    static TXmlClass Class(const IXmlBase& object) noexcept {
        return static_cast<TXmlClass>(object.class_);
    }
    /// A reference inside a tree (and a name table's, which has no heap).
    static void Retain(const IXmlBase& object) noexcept { object.AddTreeRef(); }
    static void Drop(const IXmlBase& object) noexcept { object.ReleaseTreeRef(); }
    /// A reference held from outside the trees without a Ref: an item of a
    /// selection, or of a child list whose node has gone.
    static void RetainHeld(const IXmlBase& object) noexcept { object.AddRef(); }
    static void DropHeld(const IXmlBase& object) noexcept { object.Release(); }
    static std::int32_t RefCount(const IXmlBase& object) noexcept {
        return object.refs_.load(std::memory_order_relaxed);
    }
    /// The first reference to an object just constructed, which no other
    /// thread can see yet: its count is set rather than raised atomically.
    template <class T>
    static Ref<T> FirstRef(T* made) noexcept {
        made->refs_.store(1, std::memory_order_relaxed);
        if (TXmlHeapRefs* heap = HeapRefsOf(*made))
            ++heap->held;
        return Ref<T>::Adopt(made);
    }
    /// Turns a Ref into a reference inside a tree, which the caller stores.
    template <class T>
    static T* IntoTree(Ref<T>&& ref) noexcept {
        T* object = ref.Detach();
        if (TXmlHeapRefs* heap = HeapRefsOf(*object))
            --heap->held;
        return object;
    }

private:
    // A node's heap without asking its class (a parser makes one per node);
    // a list's as its class tells (a selection has none).
    template <class T>
    static TXmlHeapRefs* HeapRefsOf(const T& object) noexcept {
        if constexpr (std::is_base_of_v<IXmlNode, T>)
            return static_cast<const IXmlNode&>(object).heap_;
        else
            return object.HeapRefs();
    }
};

/// The library's access to the state IXmlNode keeps from clients; the
/// functions of node.h are what the rest of the library uses.
struct TXmlNodeState {
    static IXmlNode*& Parent(IXmlNode& node) noexcept { return node.parent_; }
    static IXmlNode* Parent(const IXmlNode& node) noexcept { return node.parent_; }
    static TXmlHeap& Heap(const IXmlNode& node) noexcept {
        return static_cast<TXmlHeap&>(*node.heap_);
    }
    static TXmlAttrBlock*& Attributes(const IXmlNode& node) noexcept {
        return const_cast<IXmlNode&>(node).attrs_;
    }
    /// The child list or the only child (see ChildListOf, SoleChildOf).
    static IXmlBase*& Children(IXmlNode& node) noexcept { return node.children_; }
    static IXmlBase* Children(const IXmlNode& node) noexcept { return node.children_; }
};

// What every node carries: the count's word, then the parent, heap,
// attribute and children pointers.
static_assert(sizeof(IXmlBase) == 8 && sizeof(IXmlNode) == 8 + 4 * sizeof(void*));

inline std::int32_t RefCountOf(const IXmlBase& object) noexcept {
    return TXmlObjects::RefCount(object);
}

} // namespace ruz
