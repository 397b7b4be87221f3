// The library's smart pointer. Every object of the library (documents, nodes,
// lists, name tables) carries its own atomic reference count; Ref<T> holds
// one count for as long as it lives, so a client never calls a retain or a
// release itself and can neither leak an object nor free it twice.
// The counting members are private to everyone else.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

namespace ruz {

/// A counted reference to an object of the library, or none.
template <class T>
class Ref {
public:
    /// The class of the object referred to.
    using element_type = T;

    /// No object.
    constexpr Ref() noexcept = default;
    /// No object, written as nullptr.
    constexpr Ref(std::nullptr_t) noexcept {}
    /// Takes a new reference to `object`, which may be null. Safe on any live
    /// object: an element handed to an event handler can be kept this way.
    explicit Ref(T* object) noexcept : p_(object) {
        if (p_)
            Retain(p_);
    }
    /// Another reference to the same object.
    Ref(const Ref& other) noexcept : Ref(other.p_) {}
    /// Takes over the other's reference, which is left empty.
    Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    /// Another reference to the same object, as a base class (a Ref<IXmlNode>
    /// from a Ref<IXmlElement>).
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
    noexcept : Ref(static_cast<T*>(other.get())) {}
    /// Takes over the other's reference as a base class.
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(Ref<U>&& other)
    noexcept : p_(static_cast<T*>(other.p_)) { other.p_ = nullptr; }
    ~Ref() {
        if (p_)
            Drop(p_);
    }

    /// Assignment: the reference held before is dropped, the new one taken
    /// (a move takes the other's over; null leaves the Ref empty).
    ///@{
    Ref& operator=(const Ref& other) noexcept {
        Ref copy(other);
        swap(copy);
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept {
        Ref moved(std::move(other));
        swap(moved);
        return *this;
    }
    Ref& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }
    ///@}

    /// The object, or null; the reference keeps it alive, the pointer does not.
    T* get() const noexcept { return p_; }
    /// The object's members and the object; the Ref must not be empty.
    ///@{
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    ///@}
    /// Whether there is an object.
    explicit operator bool() const noexcept { return p_ != nullptr; }

    /// Drops the reference; the Ref is then empty.
    void reset() noexcept {
        Ref empty;
        swap(empty);
    }
    /// Exchanges the objects of two Refs, without counting.
    void swap(Ref& other) noexcept { std::swap(p_, other.p_); }
    /// Takes over a reference the caller owns, without adding one (the
    /// counterpart of Detach).
    [[nodiscard]] static Ref Adopt(T* object) noexcept {
        Ref ref;
        ref.p_ = object;
        return ref;
    }
    /// Gives up the reference without dropping it: the caller now owns it
    /// (for handing a new object to an owner that keeps it uncounted).
    [[nodiscard]] T* Detach() noexcept { return std::exchange(p_, nullptr); }

    /// Whether both refer to the same object (or both to none).
    template <class U>
    bool operator==(const Ref<U>& other) const noexcept {
        return p_ == other.get();
    }
    /// Whether there is no object.
    bool operator==(std::nullptr_t) const noexcept { return p_ == nullptr; }

private:
    template <class U>
    friend class Ref;

    static void Retain(T* object) noexcept { object->AddRef(); }
    static void Drop(T* object) noexcept { object->Release(); }

    T* p_ = nullptr;
};

} // namespace ruz
