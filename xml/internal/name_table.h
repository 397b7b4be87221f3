// Internal: the name table. Names are found by an index of our own, in
// constant time however many there are. Their bucket order (by NameHash
// modulo the bucket count, insertion order within a bucket) is what the
// binary form writes and reads back; it is worked out only when asked for,
// as is a second index mapping a NameHash to the first name interned with
// it, so that a table made for a small document does no work in proportion
// to its buckets.
#pragma once

#include "ruzAzuruz/xml_interfaces.h"
#include "xml/internal/heap.h"
#include "xml/internal/object.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ruz {

/// One interned name. The record never moves; it lives while the name is in
/// its table or a node still uses it (an element's or an attribute's name,
/// an instruction's target), so an id stays readable after ClearNames for as
/// long as something uses it; the same text interned again later gets the
/// same record back.
struct TXmlNameEntry {
    std::uint32_t hash;   ///< NameHash of the text
    std::uint32_t length; ///< bytes of the text
    const char* text;     ///< the table's own copy, not NUL-terminated
    /// Nodes and attributes named by it; counted by the one thread that
    /// uses the table.
    mutable std::uint64_t uses;
    /// Marks a name already met by a walk of a tree (see NextMark).
    mutable std::uint64_t mark;
    /// Place in the order of interning; a cleared name interned again moves
    /// to the end.
    std::uint64_t order;

    std::string_view View() const noexcept { return {text, length}; }
};

/// A node or attribute takes or gives up a name.
inline void UseName(XmlNameId id) noexcept {
    if (id)
        ++id->uses;
}
inline void UnuseName(XmlNameId id) noexcept {
    if (id)
        --id->uses;
}

/// h := h + ((h << 6) xor byte) for each byte, modulo 2^32.
std::uint32_t NameHash(std::string_view name) noexcept;

/// The text of an id; "" for the null id.
inline std::string_view NameView(XmlNameId id) noexcept {
    return id ? id->View() : std::string_view();
}

class TXmlNameTable final : public IXmlNameTable {
public:
    static constexpr std::uint32_t kDefaultBucketCount = 499;

    /// A table of `bucketCount` buckets (at least 1) with the six fixed names.
    static Ref<TXmlNameTable> Create(std::uint32_t bucketCount = kDefaultBucketCount);
    /// The last reference has gone. A table that holds nothing outside
    /// itself is kept for the next Create, unless one is kept already: a
    /// program that loads one small document after another then pays
    /// neither for making a table nor for the records of names it has seen.
    /// Every other table is deleted.
    static void Retire(TXmlNameTable* table) noexcept;
    /// Deletes the table kept for the next Create, if any.
    static void DropSpare() noexcept;

    std::uint32_t HashOfId(XmlNameId id) const noexcept { return id ? id->hash : 0; }
    /// The first name in insertion order whose NameHash is `hash`; null when
    /// there is none. Constant time after IndexHashes, a scan of the whole
    /// index before.
    XmlNameId IdOfHash(std::uint32_t hash) const noexcept;
    /// Builds the index that IdOfHash uses and keeps it from then on. Text
    /// loads never look names up by hash, so they do not pay for it.
    void IndexHashes() const;

    // The fixed names, read afresh at each request.
    XmlNameId TextId() const noexcept { return fixed_[0]; }
    XmlNameId CDATASectionId() const noexcept { return fixed_[1]; }
    XmlNameId CommentId() const noexcept { return fixed_[2]; }
    XmlNameId DocumentId() const noexcept { return fixed_[3]; }
    XmlNameId XmlId() const noexcept { return fixed_[4]; }
    XmlNameId EncodingId() const noexcept { return fixed_[5]; }

    /// Names currently in the table.
    std::int32_t NameCount() const noexcept { return count_; }
    /// Name records the table holds, those of cleared names that nodes still
    /// use included: what its memory grows with.
    std::size_t RecordCount() const noexcept { return records_; }
    std::uint32_t BucketCount() const noexcept { return bucketCount_; }
    /// Every name of the table, bucket by bucket, each bucket in insertion
    /// order. Valid until the table changes.
    std::span<const XmlNameId> InBucketOrder() const;
    /// Bucket k (hash mod BucketCount) in insertion order; valid until the
    /// table changes.
    std::span<const XmlNameId> Bucket(std::uint32_t k) const;

    /// Empties every bucket, ready for a new set of names. Ids handed out
    /// before stay valid to read until DropUnusedNames; one whose text is
    /// interned again denotes a name of the table again (its record is
    /// reused, so loading the same names over and over does not grow the
    /// table).
    void ClearNames() noexcept;
    /// Interns the six fixed names again and takes their ids from the table,
    /// so that they denote names present in it.
    void RestoreFixedNames();
    /// Frees the records of names cleared from the table that no node uses
    /// any more: their ids are not valid from then on.
    void DropUnusedNames() noexcept;
    /// Every name's uses go to nil: the table's heap has given back all its
    /// nodes at once (the index holds every record, cleared ones too).
    void ForgetNameUses() noexcept;
    /// Whether an id is a name of the table, rather than one cleared from it
    /// that nodes still use.
    bool HoldsName(XmlNameId id) const noexcept;
    /// Whether nodes may still use names cleared from the table.
    bool MayHaveClearedNames() const noexcept { return clearedInUse_; }
    /// A mark no name carries yet, for a walk that visits each name once.
    std::uint64_t NextMark() const noexcept { return ++mark_; }

    /// Where the nodes made on this table are allocated. While it holds a
    /// block it holds the table, so allocate from it at once: a heap that
    /// holds nothing lets go of the table only with its last block.
    TXmlHeap& Heap() {
        if (!heapHoldsTable_) {
            TXmlObjects::Retain(*this);
            heapHoldsTable_ = true;
        }
        return heap_;
    }
    /// The heap as it stands, to look at (Heap() is for allocating).
    const TXmlHeap& HeapState() const noexcept { return heap_; }
    /// The heap gave back its last block; it drops its reference next.
    void HeapGone() noexcept { heapHoldsTable_ = false; }

private:
    friend class IXmlBase;
    friend class IXmlNameTable;
    explicit TXmlNameTable(std::uint32_t bucketCount);
    ~TXmlNameTable();
    /// A retired table made as a new one: no names but the fixed ones, the
    /// records of the others kept for when they come back.
    void Revive() noexcept;

    // Index slots carry their key, so that probing and growing never touch
    // the entries themselves (a table of a million names is mostly cache
    // misses otherwise).
    struct TextSlot {
        const TXmlNameEntry* entry;
        std::uint64_t strong;     // StrongHash of the text
        std::uint64_t generation; // the name is in the table when it is generation_
    };
    struct HashSlot {
        const TXmlNameEntry* entry;
        std::uint32_t hash; // NameHash of the text
    };
    // A document's handful of names fits the slots and the room for records
    // that the table holds in itself.
    static constexpr std::size_t kInlineSlots = 32;
    static constexpr std::size_t kInlineRecordBytes = 768;

    TextSlot* Find(std::string_view name, std::uint64_t strong) noexcept;
    /// NameToId for a non-empty name whose text hash is `strong`.
    XmlNameId Intern(std::string_view name, std::uint64_t strong);
    const TXmlNameEntry* NewEntry(std::string_view name, std::uint32_t hash);
    /// Whether the record lies in the table itself (a fixed name, or one in
    /// the room for the first few), rather than in a block of its own.
    bool OwnsRecord(const TXmlNameEntry* entry) const noexcept;
    static std::uint64_t StrongHash(std::uint64_t seed, std::string_view name) noexcept;
    struct TFixedImage;
    static const TFixedImage& FixedImage();
    void GrowIndexes();
    void IndexByText(const TextSlot& slot) noexcept;
    void IndexByHash(const TXmlNameEntry* entry, std::uint32_t hash) const noexcept;
    /// Fills the empty hash index from the bucket order, which is made.
    void IndexOrderedHashes() const noexcept;

    // The table's own heap (see Heap()).
    TXmlHeap heap_;
    bool heapHoldsTable_ = false;
    bool clearedInUse_ = false;
    std::uint32_t bucketCount_;
    XmlNameId fixed_[6] = {};
    std::int32_t count_ = 0;
    std::uint64_t nextOrder_ = 0;

    // Every record outside the table's own room is a block of its own, freed
    // by DropUnusedNames or with the table.
    std::size_t records_ = 0;
    std::size_t ownRecords_ = 0; // of those, in the table itself
    mutable std::uint64_t mark_ = 0;

    // Open-addressing indexes (power-of-two sizes, null entry = free slot).
    // The text index holds every record; ClearNames only moves on to a new
    // generation.
    TextSlot* byText_;
    std::size_t textSlots_ = kInlineSlots;
    std::uint64_t generation_ = 0;
    mutable std::vector<HashSlot> byHash_; // empty until IndexHashes
    std::uint64_t seed_;

    // The bucket order, made when asked for.
    mutable std::vector<XmlNameId> ordered_;
    mutable bool orderValid_ = false;

    TXmlNameEntry fixedRecords_[6];
    std::size_t inlineRecordsUsed_ = 0;
    TextSlot inlineSlots_[kInlineSlots];
    alignas(TXmlNameEntry) unsigned char inlineRecords_[kInlineRecordBytes];
};

} // namespace ruz

namespace ruz {

/// Every name table is a TXmlNameTable.
inline TXmlNameTable& TableOf(IXmlNameTable& table) noexcept {
    return static_cast<TXmlNameTable&>(table);
}
inline const TXmlNameTable& TableOf(const IXmlNameTable& table) noexcept {
    return static_cast<const TXmlNameTable&>(table);
}

} // namespace ruz
