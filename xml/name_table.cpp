// The name table: interning, the fixed names, clearing and reloading names.
#include "xml/internal/name_table.h"

#include "ruzAzuruz/exception.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace ruz {
namespace {

constexpr std::string_view kFixedNames[6] = {"#text", "#cdata-section", "#comment", "#document",
                                             "xml",   "encoding"};
constexpr std::size_t kInitialSlots = 64;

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
    std::uint32_t h = 0;
    for (unsigned char c : name)
        h = h + ((h << 6) ^ c);
    return h;
}

IXmlNameTable::IXmlNameTable() noexcept
    : IXmlBase(static_cast<std::uint8_t>(TXmlClass::NameTable)) {}

Ref<TXmlNameTable> TXmlNameTable::Create(std::uint32_t bucketCount) {
    return Ref<TXmlNameTable>(new TXmlNameTable(bucketCount));
}

TXmlNameTable::TXmlNameTable(std::uint32_t bucketCount)
    : buckets_(bucketCount ? bucketCount : 1), byText_(kInitialSlots, TextSlot{nullptr, 0, 0}),
      // The text index must not be predictable from the names alone, or a
      // document could be crafted whose names all land in one probe chain.
      seed_(Mix(reinterpret_cast<std::uintptr_t>(this) ^ 0x9e3779b97f4a7c15ULL)) {
    RestoreFixedNames();
}

std::uint64_t TXmlNameTable::StrongHash(std::string_view name) const noexcept {
    // Eight bytes at a time: a load interns every name it reads, and names
    // are short, so a byte-by-byte hash was a good part of a load's time.
    // The seed still goes into every step, so the slots stay unpredictable.
    const char* p = name.data();
    std::size_t n = name.size();
    std::uint64_t h = seed_ ^ (n * 0x9e3779b97f4a7c15ULL);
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
    const std::size_t mask = byText_.size() - 1;
    for (std::size_t i = strong & mask;; i = (i + 1) & mask) {
        TextSlot& slot = byText_[i];
        if (!slot.entry)
            return nullptr;
        if (slot.strong == strong && slot.entry->View() == name)
            return &slot;
    }
}

XmlNameId IXmlNameTable::NameToId(std::string_view name) {
    TXmlNameTable& self = TableOf(*this);
    if (name.empty())
        return nullptr;
    const std::uint64_t strong = self.StrongHash(name);
    TXmlNameTable::TextSlot* known = self.Find(name, strong);
    if (known && known->generation == self.generation_)
        return known->entry;

    // Reserve everything first so that a failure leaves the table unchanged.
    if (!known && (self.records_ + 1) * 4 > self.byText_.size() * 3)
        self.GrowIndexes();
    const std::uint32_t hash = known ? known->entry->hash : NameHash(name);
    std::vector<XmlNameId>& bucket = self.buckets_[hash % self.buckets_.size()];
    if (bucket.size() == bucket.capacity())
        bucket.reserve(bucket.size() < 4 ? 4
                                         : bucket.size() * 2); // exact reserves would copy per name
    const TXmlNameEntry* entry;
    if (known) {
        // A name of an earlier generation comes back with its old record.
        entry = known->entry;
        known->generation = self.generation_;
    } else {
        entry = self.NewEntry(name, hash);
        self.IndexByText({entry, strong, self.generation_});
    }
    bucket.push_back(entry);
    if (!self.byHash_.empty())
        self.IndexByHash(entry, hash);
    ++self.count_;
    return entry;
}

std::string IXmlNameTable::IdToName(XmlNameId id) const {
    return std::string(NameView(id));
}

const TXmlNameEntry* TXmlNameTable::NewEntry(std::string_view name, std::uint32_t hash) {
    if (name.size() > std::numeric_limits<std::uint32_t>::max())
        throw rt::EOutOfMemory("Out of memory");
    // The text follows the record in the same block.
    void* block = ::operator new(sizeof(TXmlNameEntry) + name.size());
    char* copy = static_cast<char*>(block) + sizeof(TXmlNameEntry);
    std::memcpy(copy, name.data(), name.size());
    ++records_;
    return new (block) TXmlNameEntry{hash, static_cast<std::uint32_t>(name.size()), copy, 0, 0};
}

TXmlNameTable::~TXmlNameTable() {
    for (const TextSlot& slot : byText_)
        if (slot.entry)
            ::operator delete(const_cast<TXmlNameEntry*>(slot.entry));
}

void TXmlNameTable::GrowIndexes() {
    // Both new arrays exist before anything changes; the rest cannot fail.
    std::vector<TextSlot> oldText(byText_.size() * 2, TextSlot{nullptr, 0, 0});
    std::vector<HashSlot> oldHash(byHash_.empty() ? 0 : byText_.size() * 2, HashSlot{nullptr, 0});
    oldText.swap(byText_);
    oldHash.swap(byHash_);
    for (const TextSlot& slot : oldText)
        if (slot.entry)
            IndexByText(slot);
    // Each hash is held once, by the first name interned with it; moving
    // those slots keeps "first interned wins".
    for (const HashSlot& slot : oldHash)
        if (slot.entry)
            IndexByHash(slot.entry, slot.hash);
}

void TXmlNameTable::IndexByText(const TextSlot& slot) noexcept {
    const std::size_t mask = byText_.size() - 1;
    std::size_t i = slot.strong & mask;
    while (byText_[i].entry)
        i = (i + 1) & mask;
    byText_[i] = slot;
}

void TXmlNameTable::IndexByHash(const TXmlNameEntry* entry, std::uint32_t hash) noexcept {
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

void TXmlNameTable::IndexHashes() {
    if (!byHash_.empty())
        return;
    std::vector<HashSlot> slots(byText_.size(), HashSlot{nullptr, 0});
    slots.swap(byHash_);
    // Names of one hash share a bucket, in insertion order: the first one
    // met there is the one that answers for the hash.
    for (const std::vector<XmlNameId>& bucket : buckets_)
        for (XmlNameId id : bucket)
            IndexByHash(id, id->hash);
}

XmlNameId TXmlNameTable::IdOfHash(std::uint32_t hash) const noexcept {
    if (byHash_.empty()) {
        for (XmlNameId id : buckets_[hash % buckets_.size()])
            if (id->hash == hash)
                return id;
        return nullptr;
    }
    const std::size_t mask = byHash_.size() - 1;
    for (std::size_t i = Mix(hash ^ seed_) & mask;; i = (i + 1) & mask) {
        const HashSlot& slot = byHash_[i];
        if (!slot.entry || slot.hash == hash)
            return slot.entry;
    }
}

void TXmlNameTable::ClearNames() noexcept {
    for (auto& bucket : buckets_)
        bucket.clear();
    ++generation_;
    std::fill(byHash_.begin(), byHash_.end(), HashSlot{nullptr, 0});
    count_ = 0;
    clearedInUse_ = true;
}

void TXmlNameTable::DropUnusedNames() noexcept {
    if (!clearedInUse_)
        return;
    std::size_t kept = 0;
    bool inUse = false;
    for (const TextSlot& slot : byText_) {
        if (!slot.entry)
            continue;
        const bool cleared = slot.generation != generation_;
        if (!cleared || slot.entry->uses > 0)
            ++kept;
        inUse = inUse || (cleared && slot.entry->uses > 0);
    }
    // The index is made anew around the records that stay, at the size they
    // need: a table that once held many names does not keep their room.
    std::size_t size = kInitialSlots;
    while ((kept + 1) * 4 > size * 3)
        size *= 2;
    std::vector<TextSlot> text;
    std::vector<HashSlot> hashes;
    try {
        text.assign(size, TextSlot{nullptr, 0, 0});
        if (!byHash_.empty())
            hashes.assign(size, HashSlot{nullptr, 0});
    } catch (...) {
        return; // the records stay until a later load finds the memory
    }
    text.swap(byText_);
    hashes.swap(byHash_);
    for (const TextSlot& slot : text) {
        if (!slot.entry)
            continue;
        if (slot.generation != generation_ && slot.entry->uses == 0) {
            ::operator delete(const_cast<TXmlNameEntry*>(slot.entry));
            --records_;
        } else {
            IndexByText(slot);
        }
    }
    if (!byHash_.empty())
        for (const std::vector<XmlNameId>& bucket : buckets_)
            for (XmlNameId id : bucket)
                IndexByHash(id, id->hash);
    clearedInUse_ = inUse;
}

bool TXmlNameTable::HoldsName(XmlNameId id) const noexcept {
    if (!id)
        return false;
    if (!clearedInUse_)
        return true;
    const std::string_view name = id->View();
    const std::uint64_t strong = StrongHash(name);
    const std::size_t mask = byText_.size() - 1;
    for (std::size_t i = strong & mask;; i = (i + 1) & mask) {
        const TextSlot& slot = byText_[i];
        if (!slot.entry)
            return false;
        if (slot.entry == id)
            return slot.generation == generation_;
    }
}

void TXmlNameTable::RestoreFixedNames() {
    XmlNameId ids[6];
    for (int i = 0; i < 6; ++i)
        ids[i] = NameToId(kFixedNames[i]);
    std::copy(ids, ids + 6, fixed_);
}

} // namespace ruz
