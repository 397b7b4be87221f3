// The name table: interning, the fixed names, clearing and reloading names.
#include "xml/internal/name_table.h"

#include "ruzAzuruz/exception.h"
#include "xml/text/byte_words.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

namespace ruz {
namespace {

constexpr std::string_view kFixedNames[6] = {"#text", "#cdata-section", "#comment", "#document",
                                             "xml",   "encoding"};

constexpr std::uint32_t NameHashOf(std::string_view name) noexcept {
    std::uint32_t h = 0;
    for (char c : name)
        h = h + ((h << 6) ^ static_cast<unsigned char>(c));
    return h;
}
constexpr std::uint32_t kFixedHashes[6] = {NameHashOf(kFixedNames[0]), NameHashOf(kFixedNames[1]),
                                           NameHashOf(kFixedNames[2]), NameHashOf(kFixedNames[3]),
                                           NameHashOf(kFixedNames[4]), NameHashOf(kFixedNames[5])};

std::uint64_t Mix(std::uint64_t h) noexcept {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

std::uint64_t Load64(const char* p) noexcept {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint32_t Load32(const char* p) noexcept {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

std::uint32_t NameHash(std::string_view name) noexcept {
    return NameHashOf(name);
}

IXmlNameTable::IXmlNameTable() noexcept
    : IXmlBase(static_cast<std::uint8_t>(TXmlClass::NameTable)) {}

namespace {

// The table kept for the next Create (see Retire); never destroyed, as the
// region cache is not: tables may go in static destructors of other units.
constinit TXmlSpare<TXmlNameTable> gSpareTable(sizeof(TXmlNameTable));

} // namespace

Ref<TXmlNameTable> TXmlNameTable::Create(std::uint32_t bucketCount) {
    if (bucketCount == kDefaultBucketCount) {
        if (TXmlNameTable* spare = gSpareTable.Take()) {
            spare->Revive();
            // Its count is where its last release left it.
            return TXmlObjects::FirstRef(spare);
        }
    }
    return Ref<TXmlNameTable>(new TXmlNameTable(bucketCount));
}

void TXmlNameTable::Retire(TXmlNameTable* table) noexcept {
    // Its own room bounds what a kept table holds: the index and every
    // record in the table itself.
    if (table->bucketCount_ == kDefaultBucketCount && table->byText_ == table->inlineSlots_ &&
        table->records_ == table->ownRecords_ && gSpareTable.Keep(table))
        return;
    delete table;
}

void TXmlNameTable::DropSpare() noexcept {
    delete gSpareTable.Take();
}

// What every new table starts from: the text index of the six fixed names,
// worked out once per process. The seed of the index is the process's own,
// not predictable from the names alone, or a document could be crafted whose
// names all land in one probe chain.
struct TXmlNameTable::TFixedImage {
    std::uint64_t seed;
    std::uint64_t strong[6];
    std::size_t slot[6];
};

const TXmlNameTable::TFixedImage& TXmlNameTable::FixedImage() {
    static const TFixedImage image = [] {
        TFixedImage made{};
        static const char anchor = 0;
        made.seed = Mix(reinterpret_cast<std::uintptr_t>(&anchor) ^
                        static_cast<std::uint64_t>(
                            std::chrono::steady_clock::now().time_since_epoch().count()) ^
                        0x9e3779b97f4a7c15ULL);
        bool taken[kInlineSlots] = {};
        for (std::size_t i = 0; i < 6; ++i) {
            made.strong[i] = StrongHash(made.seed, kFixedNames[i]);
            std::size_t k = made.strong[i] & (kInlineSlots - 1);
            while (taken[k])
                k = (k + 1) & (kInlineSlots - 1);
            taken[k] = true;
            made.slot[i] = k;
        }
        return made;
    }();
    return image;
}

void TXmlNameTable::Revive() noexcept {
    // The heap as a new table makes it: one that went with its table left
    // its free lists as they were, and the name uses of the nodes that went
    // with its chunks uncounted.
    heap_.~TXmlHeap();
    new (&heap_) TXmlHeap(*this);
    ForgetNameUses();
    ClearNames();
    clearedInUse_ = false; // no node is left to use a name of the last life
    ordered_.clear();
    // The fixed names, in the table again and first in its order.
    const TFixedImage& image = FixedImage();
    for (std::size_t i = 0; i < 6; ++i) {
        // Where a new table puts it, unless the index was made anew since.
        TextSlot* slot = &byText_[image.slot[i]];
        if (slot->entry != &fixedRecords_[i])
            slot = Find(kFixedNames[i], image.strong[i]);
        slot->generation = generation_;
        fixedRecords_[i].order = nextOrder_++;
        if (!byHash_.empty())
            IndexByHash(&fixedRecords_[i], fixedRecords_[i].hash);
    }
    count_ = 6;
}

TXmlNameTable::TXmlNameTable(std::uint32_t bucketCount)
    : heap_(*this), bucketCount_(bucketCount ? bucketCount : 1), byText_(inlineSlots_),
      seed_(FixedImage().seed) {
    // The fixed names are records of the table itself, their texts the
    // literals: a new table allocates and hashes nothing for them.
    const TFixedImage& image = FixedImage();
    static_assert(std::is_trivially_copyable_v<TextSlot>);
    std::memset(inlineSlots_, 0, sizeof inlineSlots_); // null entries, as TextSlot{}
    for (std::size_t i = 0; i < 6; ++i) {
        const std::string_view name = kFixedNames[i];
        fixedRecords_[i] = {
            kFixedHashes[i], static_cast<std::uint32_t>(name.size()), name.data(), 0, 0, i};
        inlineSlots_[image.slot[i]] = {&fixedRecords_[i], image.strong[i], 0};
        fixed_[i] = &fixedRecords_[i];
    }
    nextOrder_ = 6;
    records_ = 6;
    ownRecords_ = 6;
    count_ = 6;
}

std::uint64_t TXmlNameTable::StrongHash(std::uint64_t seed, std::string_view name) noexcept {
    // Eight bytes at a time: a load interns every name it reads, and names
    // are short, so a byte-by-byte hash was a good part of a load's time.
    // The seed still goes into every step, so the slots stay unpredictable.
    const char* p = name.data();
    std::size_t n = name.size();
    std::uint64_t h = seed ^ (n * 0x9e3779b97f4a7c15ULL);
    while (n > 8) {
        h = Mix(h ^ Load64(p));
        p += 8;
        n -= 8;
    }
    // The last one to eight bytes, read as two overlapping halves where they
    // do not fill a word (n is at least 1: empty names are never hashed).
    std::uint64_t last;
    if (n >= 4)
        last = (std::uint64_t{Load32(p)} << 32) | Load32(p + n - 4);
    else
        last = (std::uint64_t{std::uint8_t(p[0])} << 16) |
               (std::uint64_t{std::uint8_t(p[n / 2])} << 8) | std::uint8_t(p[n - 1]);
    if (n == 8)
        last = Load64(p);
    return Mix(h ^ last ^ (std::uint64_t{n} << 56));
}

TXmlNameTable::TextSlot* TXmlNameTable::Find(std::string_view name, std::uint64_t strong) noexcept {
    const std::size_t mask = textSlots_ - 1;
    for (std::size_t i = strong & mask;; i = (i + 1) & mask) {
        TextSlot& slot = byText_[i];
        if (!slot.entry)
            return nullptr;
        if (slot.strong == strong && SameChars(slot.entry->View(), name))
            return &slot;
    }
}

XmlNameId IXmlNameTable::NameToId(std::string_view name) {
    TXmlNameTable& self = TableOf(*this);
    if (name.empty())
        return nullptr;
    return self.Intern(name, TXmlNameTable::StrongHash(self.seed_, name));
}

// In line in both callers: NameToId is the hottest call of a small load.
[[gnu::always_inline]] inline XmlNameId TXmlNameTable::Intern(std::string_view name,
                                                              std::uint64_t strong) {
    TextSlot* known = Find(name, strong);
    if (known && known->generation == generation_)
        return known->entry;

    // Reserve everything first so that a failure leaves the table unchanged.
    if (!known && (records_ + 1) * 4 > textSlots_ * 3)
        GrowIndexes();
    const TXmlNameEntry* entry;
    if (known) {
        // A name of an earlier generation comes back with its old record, at
        // the end of the order.
        entry = known->entry;
        const_cast<TXmlNameEntry*>(entry)->order = nextOrder_++;
        known->generation = generation_;
    } else {
        entry = NewEntry(name, NameHash(name));
        IndexByText({entry, strong, generation_});
    }
    if (!byHash_.empty())
        IndexByHash(entry, entry->hash);
    orderValid_ = false;
    ++count_;
    return entry;
}

std::string IXmlNameTable::IdToName(XmlNameId id) const {
    return std::string(NameView(id));
}

const TXmlNameEntry* TXmlNameTable::NewEntry(std::string_view name, std::uint32_t hash) {
    if (name.size() > std::numeric_limits<std::uint32_t>::max())
        throw rt::EOutOfMemory("Out of memory");
    // The text follows the record, in the table's own room while it lasts
    // (never reused: the room is small), then in a block of its own.
    constexpr std::size_t kAlign = alignof(TXmlNameEntry);
    const std::size_t size = (sizeof(TXmlNameEntry) + name.size() + kAlign - 1) / kAlign * kAlign;
    void* block;
    if (size <= kInlineRecordBytes - inlineRecordsUsed_) {
        block = inlineRecords_ + inlineRecordsUsed_;
        inlineRecordsUsed_ += size;
        ++ownRecords_;
    } else {
        block = ::operator new(sizeof(TXmlNameEntry) + name.size());
    }
    char* copy = static_cast<char*>(block) + sizeof(TXmlNameEntry);
    std::memcpy(copy, name.data(), name.size());
    ++records_;
    return new (block)
        TXmlNameEntry{hash, static_cast<std::uint32_t>(name.size()), copy, 0, 0, nextOrder_++};
}

bool TXmlNameTable::OwnsRecord(const TXmlNameEntry* entry) const noexcept {
    const auto* at = reinterpret_cast<const unsigned char*>(entry);
    const auto* self = reinterpret_cast<const unsigned char*>(this);
    return !std::less<>()(at, self) && std::less<>()(at, self + sizeof(*this));
}

TXmlNameTable::~TXmlNameTable() {
    // Most tables hold their records in themselves, and skip the walk.
    for (std::size_t i = 0; records_ > ownRecords_ && i < textSlots_; ++i)
        if (const TXmlNameEntry* entry = byText_[i].entry; entry && !OwnsRecord(entry))
            ::operator delete(const_cast<TXmlNameEntry*>(entry));
    if (byText_ != inlineSlots_)
        delete[] byText_;
}

void TXmlNameTable::GrowIndexes() {
    // Both new arrays exist before anything changes; the rest cannot fail.
    const std::size_t size = textSlots_ * 2;
    std::vector<HashSlot> oldHash(byHash_.empty() ? 0 : size, HashSlot{nullptr, 0});
    auto* slots = new TextSlot[size];
    std::fill(slots, slots + size, TextSlot{nullptr, 0, 0});
    TextSlot* const oldText = byText_;
    const std::size_t oldSize = textSlots_;
    byText_ = slots;
    textSlots_ = size;
    oldHash.swap(byHash_);
    for (std::size_t i = 0; i < oldSize; ++i)
        if (oldText[i].entry)
            IndexByText(oldText[i]);
    if (oldText != inlineSlots_)
        delete[] oldText;
    // Each hash is held once, by the first name interned with it; moving
    // those slots keeps "first interned wins".
    for (const HashSlot& slot : oldHash)
        if (slot.entry)
            IndexByHash(slot.entry, slot.hash);
}

void TXmlNameTable::IndexByText(const TextSlot& slot) noexcept {
    const std::size_t mask = textSlots_ - 1;
    std::size_t i = slot.strong & mask;
    while (byText_[i].entry)
        i = (i + 1) & mask;
    byText_[i] = slot;
}

void TXmlNameTable::IndexByHash(const TXmlNameEntry* entry, std::uint32_t hash) const noexcept {
    const std::size_t mask = byHash_.size() - 1;
    for (std::size_t i = Mix(hash ^ seed_) & mask;; i = (i + 1) & mask) {
        HashSlot& slot = byHash_[i];
        if (!slot.entry) {
            slot = {entry, hash};
            return;
        }
        if (slot.hash == hash)
            return; // an earlier name already answers for this hash
    }
}

void TXmlNameTable::IndexHashes() const {
    if (!byHash_.empty())
        return;
    InBucketOrder();
    byHash_.assign(textSlots_, HashSlot{nullptr, 0});
    IndexOrderedHashes();
}

void TXmlNameTable::IndexOrderedHashes() const noexcept {
    // Names of one hash share a bucket, in insertion order: the first one
    // met there is the one that answers for the hash.
    for (XmlNameId id : ordered_)
        IndexByHash(id, id->hash);
}

std::span<const XmlNameId> TXmlNameTable::InBucketOrder() const {
    if (!orderValid_) {
        std::vector<XmlNameId> names;
        names.reserve(static_cast<std::size_t>(count_));
        for (std::size_t i = 0; i < textSlots_; ++i)
            if (byText_[i].entry && byText_[i].generation == generation_)
                names.push_back(byText_[i].entry);
        const std::uint32_t buckets = bucketCount_;
        std::sort(names.begin(), names.end(), [buckets](XmlNameId a, XmlNameId b) {
            const std::uint32_t ka = a->hash % buckets;
            const std::uint32_t kb = b->hash % buckets;
            return ka != kb ? ka < kb : a->order < b->order;
        });
        ordered_.swap(names);
        orderValid_ = true;
    }
    return ordered_;
}

std::span<const XmlNameId> TXmlNameTable::Bucket(std::uint32_t k) const {
    const std::span<const XmlNameId> names = InBucketOrder();
    const std::uint32_t buckets = bucketCount_;
    const auto first = std::partition_point(names.begin(), names.end(),
                                            [&](XmlNameId id) { return id->hash % buckets < k; });
    const auto last = std::partition_point(first, names.end(),
                                           [&](XmlNameId id) { return id->hash % buckets == k; });
    return {first, last};
}

XmlNameId TXmlNameTable::IdOfHash(std::uint32_t hash) const noexcept {
    if (byHash_.empty()) {
        const TXmlNameEntry* first = nullptr;
        for (std::size_t i = 0; i < textSlots_; ++i) {
            const TextSlot& slot = byText_[i];
            if (slot.entry && slot.generation == generation_ && slot.entry->hash == hash &&
                (!first || slot.entry->order < first->order))
                first = slot.entry;
        }
        return first;
    }
    const std::size_t mask = byHash_.size() - 1;
    for (std::size_t i = Mix(hash ^ seed_) & mask;; i = (i + 1) & mask) {
        const HashSlot& slot = byHash_[i];
        if (!slot.entry || slot.hash == hash)
            return slot.entry;
    }
}

void TXmlNameTable::ClearNames() noexcept {
    ++generation_;
    orderValid_ = false;
    std::fill(byHash_.begin(), byHash_.end(), HashSlot{nullptr, 0});
    count_ = 0;
    clearedInUse_ = true;
}

void TXmlNameTable::DropUnusedNames() noexcept {
    if (!clearedInUse_)
        return;
    const auto drops = [this](const TextSlot& slot) noexcept {
        return slot.generation != generation_ && slot.entry->uses == 0 &&
               (std::less<>()(slot.entry, fixedRecords_) ||
                !std::less<>()(slot.entry, fixedRecords_ + 6));
    };
    std::size_t kept = 0;
    std::size_t dropped = 0;
    bool inUse = false;
    for (std::size_t i = 0; i < textSlots_; ++i) {
        const TextSlot& slot = byText_[i];
        if (!slot.entry)
            continue;
        if (drops(slot))
            ++dropped;
        else
            ++kept;
        inUse = inUse || (slot.generation != generation_ && slot.entry->uses > 0);
    }
    // A load that read the names of the last one again (a document loaded
    // anew, a kept table) drops nothing: the indexes stand as they are, the
    // hash index having taken the names in the order they came back.
    if (dropped == 0) {
        clearedInUse_ = inUse;
        return;
    }
    // The index is made anew around the records that stay, at the size they
    // need: a table that once held many names does not keep their room. The
    // records that stay are set aside first, since the new index may be the
    // table's own room, where the old one may lie.
    std::size_t size = kInlineSlots;
    while ((kept + 1) * 4 > size * 3)
        size *= 2;
    std::vector<TextSlot> stay;
    std::vector<HashSlot> hashes;
    TextSlot* slots = nullptr;
    try {
        stay.reserve(kept);
        if (!byHash_.empty()) {
            InBucketOrder();
            hashes.assign(size, HashSlot{nullptr, 0});
        }
        if (size > kInlineSlots)
            slots = new TextSlot[size];
    } catch (...) {
        return; // the records stay until a later load finds the memory
    }
    for (std::size_t i = 0; i < textSlots_; ++i) {
        const TextSlot& slot = byText_[i];
        if (!slot.entry)
            continue;
        if (!drops(slot)) {
            stay.push_back(slot);
        } else {
            if (!OwnsRecord(slot.entry))
                ::operator delete(const_cast<TXmlNameEntry*>(slot.entry));
            else
                --ownRecords_;
            --records_;
        }
    }
    if (byText_ != inlineSlots_)
        delete[] byText_;
    byText_ = slots ? slots : inlineSlots_;
    textSlots_ = size;
    std::fill(byText_, byText_ + size, TextSlot{nullptr, 0, 0});
    for (const TextSlot& slot : stay)
        IndexByText(slot);
    if (!hashes.empty()) {
        hashes.swap(byHash_);
        IndexOrderedHashes();
    }
    clearedInUse_ = inUse;
}

void TXmlNameTable::ForgetNameUses() noexcept {
    for (std::size_t i = 0; i < textSlots_; ++i)
        if (const TXmlNameEntry* entry = byText_[i].entry)
            entry->uses = 0;
}

bool TXmlNameTable::HoldsName(XmlNameId id) const noexcept {
    if (!id)
        return false;
    if (!clearedInUse_)
        return true;
    const std::string_view name = id->View();
    const std::uint64_t strong = StrongHash(seed_, name);
    const std::size_t mask = textSlots_ - 1;
    for (std::size_t i = strong & mask;; i = (i + 1) & mask) {
        const TextSlot& slot = byText_[i];
        if (!slot.entry)
            return false;
        if (slot.entry == id)
            return slot.generation == generation_;
    }
}

void TXmlNameTable::RestoreFixedNames() {
    // Their text hashes are the process's, worked out once.
    const TFixedImage& image = FixedImage();
    XmlNameId ids[6];
    for (std::size_t i = 0; i < 6; ++i)
        ids[i] = Intern(kFixedNames[i], image.strong[i]);
    std::copy(ids, ids + 6, fixed_);
}

} // namespace ruz
