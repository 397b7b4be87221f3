// Internal: the counted object behind every interface of the library.
//
// The classes are a closed set, so an object knows its class by a one-byte
// tag rather than by a virtual table: objects have no virtual function at
// all, and the interface a client holds is an empty base at the object's
// own address. Destruction dispatches on the tag.
#pragma once

#include "xml/xml_ref.h"

#include <atomic>
#include <cstdint>

namespace ruz {

class TXmlNode;

enum class TXmlClass : std::uint8_t {
    NameTable,
    NodeList,
    Element,
    Text,
    CDATASection,
    Comment,
    ProcessingInstruction,
    Document,
};

class TXmlBase {
public:
    TXmlBase(const TXmlBase&) = delete;
    TXmlBase& operator=(const TXmlBase&) = delete;

    void AddRef() const noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
    /// The first reference to an object just constructed, which no other
    /// thread can see yet: its count is set rather than raised atomically.
    template <class T>
    static Ref<T> FirstRef(T* made) noexcept {
        made->refs_.store(1, std::memory_order_relaxed);
        return Ref<T>::Adopt(made);
    }
    /// Destroys the object with its last reference. Nodes are destroyed one
    /// after another from a queue, never inside one another, so that freeing
    /// a tree of any depth takes constant stack.
    void Release() const noexcept {
        // A count of one is the caller's own reference, and no one can take
        // another from it meanwhile: the object goes without an atomic
        // write (most nodes of a freed tree are held by their list alone).
        if (refs_.load(std::memory_order_acquire) == 1 ||
            refs_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            Destroy();
    }
    std::int32_t RefCount() const noexcept { return refs_.load(std::memory_order_relaxed); }

    TXmlClass Class() const noexcept { return class_; }
    bool IsNode() const noexcept { return class_ >= TXmlClass::Element; }

protected:
    // A new object has no reference; the first Ref takes one.
    explicit TXmlBase(TXmlClass cls) noexcept : class_(cls) {}
    ~TXmlBase() = default;

private:
    void Destroy() const noexcept;
    static void DestroyNode(TXmlNode* node) noexcept;

    mutable std::atomic<std::int32_t> refs_{0};
    const TXmlClass class_;

protected:
    /// Free for the concrete class's own use (it fills what would be padding).
    std::uint8_t classBits_ = 0;
};

} // namespace ruz
