// Internal: a node's attributes, in the order they were first set, each name
// at most once. The array grows by the list growth step and never shrinks;
// beyond a handful of entries an index by name id keeps look-ups constant,
// so an element with a great many attributes stays fast to build and read.
// The array lives in the heap of the node that owns the store; the node
// holds a pointer to it, and a store is the view of that pointer and of the
// node's heap.
#pragma once

#include "ruzAzuruz/variant.h"
#include "ruzAzuruz/xml_types.h"
#include "xml/internal/heap.h"
#include "xml/internal/name_table.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <utility>

namespace ruz {

/// An attribute's value: a Variant, or a text too long for a Variant to hold
/// inline, kept in the heap of the node (a loaded document's long values
/// then cost no allocation of their own). The store that holds it knows the
/// heap and frees it (Release); a value in the heap is read through Text or
/// copied out by Get, never handed out as a Variant of its own.
class TXmlAttrValue {
public:
    TXmlAttrValue() noexcept = default;
    explicit TXmlAttrValue(rt::Variant&& value) noexcept : variant_(std::move(value)) {}
    /// A text: in `heap` when it is longer than a Variant holds inline. Made
    /// where the result goes, whether a slot or a variable.
    static TXmlAttrValue OfText(TXmlHeap& heap, std::string_view text) {
        if (text.size() <= rt::Variant::kInlineTextCapacity)
            return TXmlAttrValue(InlineText{}, text);
        return TXmlAttrValue(heap.CopyOf(text), text.size());
    }
    TXmlAttrValue(TXmlAttrValue&& other) noexcept : variant_(std::move(other.variant_)) {}
    TXmlAttrValue(const TXmlAttrValue&) = delete;
    TXmlAttrValue& operator=(const TXmlAttrValue&) = delete;
    TXmlAttrValue& operator=(TXmlAttrValue&&) = delete;
    ~TXmlAttrValue() = default; // a text in the heap goes by Release

    /// Whether the value is a text kept in the heap.
    bool InHeap() const noexcept { return Tag() == rt::Variant::kForeignTag; }
    /// The Variant; only for a value not InHeap.
    const rt::Variant& AsVariant() const noexcept { return variant_; }
    /// The value as a Variant of its own.
    rt::Variant Get() const { return InHeap() ? rt::Variant::String(Text()) : variant_; }
    /// The value to read as a Variant: its own, or one made in `made` from
    /// a text in the heap.
    const rt::Variant& Read(rt::Variant& made) const {
        if (!InHeap())
            return variant_;
        made = Get();
        return made;
    }
    rt::VariantKind Kind() const noexcept {
        return InHeap() ? rt::VariantKind::String : variant_.Kind();
    }
    std::uint16_t KindCode() const noexcept { return static_cast<std::uint16_t>(Kind()); }
    /// Whether the value holds a block outside the heap (see MarkForeign).
    bool OwnsBlock() const noexcept { return variant_.OwnsBlock(); }
    /// The text of a String value, in either form.
    std::string_view StringView() const noexcept {
        return InHeap() ? Text() : variant_.StringView();
    }

    /// Frees what the value holds; it is empty afterwards.
    void Release(TXmlHeap& heap) noexcept {
        FreeHeapText(heap);
        variant_.Clear();
    }
    /// Release, then takes over `other`'s value, leaving it empty.
    void Replace(TXmlHeap& heap, TXmlAttrValue&& other) noexcept {
        Release(heap);
        variant_ = std::move(other.variant_);
    }
    /// Ends the value's life, freeing what it holds: the store's own
    /// destruction of an entry, in place of the destructor.
    void Destroy(TXmlHeap& heap) noexcept {
        if (!FreeHeapText(heap))
            variant_.~Variant();
    }
    /// A copy whose text, if it has one in the heap, is in `heap`.
    TXmlAttrValue CopyInto(TXmlHeap& heap) const {
        return InHeap() ? OfText(heap, Text()) : TXmlAttrValue(rt::Variant(variant_));
    }

private:
    // In the heap: the foreign tag, the length in bytes 2-7, the characters'
    // address in bytes 8-15.
    std::uint16_t Tag() const noexcept {
        std::uint16_t tag;
        std::memcpy(&tag, &variant_, sizeof tag);
        return tag;
    }
    std::string_view Text() const noexcept {
        std::uint64_t head;
        std::memcpy(&head, &variant_, sizeof head);
        return {HeapData(), static_cast<std::size_t>(head >> 16)};
    }
    /// Gives a text in the heap back; false for a Variant.
    bool FreeHeapText(TXmlHeap& heap) noexcept {
        if (!InHeap())
            return false;
        heap.Free(HeapData(), Text().size());
        return true;
    }
    char* HeapData() const noexcept {
        char* data;
        std::memcpy(&data, reinterpret_cast<const unsigned char*>(&variant_) + 8, sizeof data);
        return data;
    }
    void SetHeapText(char* data, std::size_t size) noexcept {
        const std::uint64_t head = std::uint64_t{size} << 16 | rt::Variant::kForeignTag;
        auto* bytes = reinterpret_cast<unsigned char*>(&variant_);
        std::memcpy(bytes, &head, sizeof head);
        std::memcpy(bytes + 8, &data, sizeof data);
    }

    struct InlineText {};
    TXmlAttrValue(InlineText, std::string_view text) noexcept
        : variant_(rt::Variant::String(text)) {}
    TXmlAttrValue(char* heapData, std::size_t size) noexcept { SetHeapText(heapData, size); }

    rt::Variant variant_;
};
static_assert(sizeof(TXmlAttrValue) == sizeof(rt::Variant));

struct TXmlAttrData {
    XmlNameId id = nullptr;
    TXmlAttrValue value;
};

struct TXmlAttrIndex;

// The entries follow the header in the same block; only the first `count`
// of them are constructed. Aligned as an entry, so that the entries start
// right behind it on 32-bit targets too.
struct alignas(TXmlAttrData) TXmlAttrBlock {
    std::int32_t count;
    std::int32_t capacity;
    TXmlAttrIndex* index; // only beyond TXmlAttrStore::kIndexFrom entries
    TXmlAttrData* Items() noexcept { return reinterpret_cast<TXmlAttrData*>(this + 1); }
};
static_assert(sizeof(TXmlAttrBlock) % alignof(TXmlAttrData) == 0);

class TXmlAttrStore {
public:
    /// The attributes whose array `block` points at (null while there is
    /// none), in `heap`.
    TXmlAttrStore(TXmlAttrBlock*& block, TXmlHeap& heap) noexcept : block_(block), heap_(heap) {}
    TXmlAttrStore(const TXmlAttrStore&) = delete;
    TXmlAttrStore& operator=(const TXmlAttrStore&) = delete;
    /// Frees the entries and the array.
    void Release() noexcept;

    std::int32_t Count() const noexcept { return block_ ? block_->count : 0; }
    std::int32_t Capacity() const noexcept { return block_ ? block_->capacity : 0; }
    std::span<const TXmlAttrData> Items() const noexcept;
    /// Unchecked: `index` must lie in 0 .. count-1.
    const TXmlAttrData& At(std::int32_t index) const noexcept { return Items()[index]; }

    /// The entry with that id, or null.
    const TXmlAttrData* Find(XmlNameId id) const noexcept;
    /// Room for `capacity` entries in all; never shrinks.
    void Reserve(std::int32_t capacity) {
        // A node's first array, as every load makes it, in line.
        if (!block_) {
            if (capacity > 0)
                block_ = NewBlock(capacity);
        } else if (capacity > block_->capacity)
            Grow(capacity);
    }
    /// Replaces the value of an existing entry, or appends a new one.
    void Set(XmlNameId id, TXmlAttrValue&& value);
    void Set(XmlNameId id, rt::Variant&& value) { Set(id, TXmlAttrValue(std::move(value))); }
    /// Appends an entry whose id is not in the store yet; the room for it
    /// must be reserved, and a text in the heap must lie in the store's.
    void AppendNew(XmlNameId id, TXmlAttrValue&& value) noexcept {
        const std::int32_t position = block_->count;
        if (value.OwnsBlock())
            heap_.MarkForeign();
        new (&block_->Items()[position]) TXmlAttrData{id, std::move(value)};
        Appended(id, position);
    }
    /// As AppendNew, with a text for the value, placed as
    /// TXmlAttrValue::OfText places it, made in its slot.
    void AppendNewText(XmlNameId id, std::string_view text) {
        const std::int32_t position = block_->count;
        new (&block_->Items()[position]) TXmlAttrData{id, TXmlAttrValue::OfText(heap_, text)};
        Appended(id, position);
    }
    /// Later entries move down one place; false when there was no such entry.
    bool Remove(XmlNameId id) noexcept;
    /// Count 0; the capacity stays.
    void RemoveAll() noexcept;
    /// Replaces the content by copies of `other`'s entries, in order.
    void AssignFrom(const TXmlAttrStore& other);
    /// Gives every entry the id `map(id)`; distinct ids must stay distinct.
    template <class Map>
    void RenameAll(Map map);

    static constexpr std::int32_t kIndexFrom = 12;

private:
    std::int32_t Position(XmlNameId id) const noexcept;
    /// The entry just made at `position`, the next slot, counts.
    void Appended(XmlNameId id, std::int32_t position) noexcept {
        ++block_->count;
        UseName(id);
        if (block_->index || block_->count > kIndexFrom)
            Indexed(id, position);
    }
    TXmlAttrBlock* NewBlock(std::int32_t capacity) {
        // One block holds the header and every slot.
        void* raw =
            heap_.Allocate(sizeof(TXmlAttrBlock) + sizeof(TXmlAttrData) * std::size_t(capacity));
        return new (raw) TXmlAttrBlock{0, capacity, nullptr};
    }
    void Grow(std::int32_t capacity);
    void Reindex() noexcept;
    /// Adds the entry at `position` to the index, or makes the index anew.
    void Indexed(XmlNameId id, std::int32_t position) noexcept;
    void Free(TXmlAttrBlock* block) const noexcept;

    TXmlAttrBlock*& block_;
    TXmlHeap& heap_;
};

template <class Map>
void TXmlAttrStore::RenameAll(Map map) {
    if (!block_)
        return;
    for (std::int32_t i = 0; i < block_->count; ++i) {
        XmlNameId& id = block_->Items()[i].id;
        const XmlNameId renamed = map(id);
        UseName(renamed);
        UnuseName(std::exchange(id, renamed));
    }
    Reindex();
}

} // namespace ruz
