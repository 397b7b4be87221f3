// Storage of the Variant value. The conversions live in variant_convert.cpp.
#include "ruzAzuruz/variant.h"

#include <atomic>
#include <cstring>
#include <new>

namespace rt {

// An immutable payload shared between copies. The bytes follow the header;
// `size` counts bytes (two per unit of a wide string).
struct Variant::Block {
    std::atomic<std::uint32_t> refs;
    std::uint32_t size;
    // The first byte of a payload that runs on past the struct. The alignment lets WideView read
    // it as char16_t.
    alignas(char16_t) unsigned char data[1];

    static Block* Make(const void* bytes, std::size_t size) {
        // Keeps the size within its 32-bit field. The 64 to spare covers header and terminator, so
        // the sum below cannot wrap even where size_t has 32 bits.
        if (size > UINT32_MAX - 64)
            throw std::bad_alloc();
        void* memory = ::operator new(offsetof(Block, data) + size + 2);
        Block* block = static_cast<Block*>(memory);
        // The count starts at 1 for the Variant that receives the block, so MakeBlock does not
        // call Retain.
        new (&block->refs) std::atomic<std::uint32_t>(1);
        block->size = static_cast<std::uint32_t>(size);
        if (size)
            std::memcpy(block->data, bytes, size);
        // A terminating NUL (two for wide text) keeps the payload usable as a
        // C string without affecting its size.
        block->data[size] = 0;
        block->data[size + 1] = 0;
        return block;
    }
    // Relaxed order is enough, because the caller already holds a reference and the block cannot
    // vanish meanwhile.
    void Retain() noexcept { refs.fetch_add(1, std::memory_order_relaxed); }
    void Release() noexcept {
        // fetch_sub returns the count before the change, so 1 means this was the last reference.
        // The acquire and release order makes other threads' use of the block finish before it is
        // freed.
        if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            refs.~atomic();
            ::operator delete(this);
        }
    }
};

// Copies and moves copy all 16 bytes as they are: an inline text needs
// nothing more, a block only its count raised.
Variant::Variant(const Variant& other) noexcept {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    if (HasBlock())
        GetBlock()->Retain();
}

// The copy raises the count of the new block before the old one is given up, so assigning a
// variant to itself does no harm. The old value leaves with `copy`.
Variant& Variant::operator=(const Variant& other) noexcept {
    Variant copy(other);
    swap(copy);
    return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
    // The former value of this object ends in `moved` and goes at the return, instead of passing
    // to `other`.
    Variant moved(std::move(other));
    swap(moved);
    return *this;
}

// Call only when HasBlock() is true, as nothing here checks it. Tag and payload stay as they are,
// so the variant must not use or release the block again.
void Variant::ReleaseBlock() noexcept {
    GetBlock()->Release();
}

void Variant::swap(Variant& other) noexcept {
    // Ownership moves with the bytes, so no count changes.
    unsigned char held[sizeof bytes_];
    std::memcpy(held, bytes_, sizeof bytes_);
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    std::memcpy(other.bytes_, held, sizeof bytes_);
}

Variant::Variant(std::int32_t value) noexcept {
    SetTag(static_cast<std::uint16_t>(VariantKind::Int32));
    SetPayload(std::int64_t{value});
}
Variant::Variant(double value) noexcept {
    SetTag(static_cast<std::uint16_t>(VariantKind::Float64));
    SetPayload(value);
}
Variant::Variant(bool value) noexcept {
    SetTag(static_cast<std::uint16_t>(VariantKind::Boolean));
    // True is stored as 16 set bits, so ScalarBytes gives FF FF for it.
    SetPayload(std::uint64_t{value ? 0xFFFFu : 0u});
}
Variant::Variant(std::string_view text) : Variant(String(text)) {}

Variant Variant::Null() noexcept {
    Variant v;
    v.SetTag(static_cast<std::uint16_t>(VariantKind::Null));
    return v;
}

// Takes the bits as they are: callers widen signed values first, and the kind must be one that
// holds no block.
Variant Variant::MakeScalar(VariantKind kind, std::uint64_t bits) noexcept {
    Variant v;
    v.SetTag(static_cast<std::uint16_t>(kind));
    v.SetPayload(bits);
    return v;
}

// Integers keep their value widened to 64 bits, so IntegerValue needs no
// per-kind decoding; floats keep their own bits in the payload's first bytes.
Variant Variant::Int8(std::int8_t value) noexcept {
    // Going through int64 extends the sign: -2 becomes 0xFFFFFFFFFFFFFFFE, which IntegerValue
    // reads back as -2.
    return MakeScalar(VariantKind::Int8, static_cast<std::uint64_t>(std::int64_t{value}));
}
Variant Variant::UInt8(std::uint8_t value) noexcept {
    return MakeScalar(VariantKind::UInt8, value);
}
Variant Variant::Int16(std::int16_t value) noexcept {
    return MakeScalar(VariantKind::Int16, static_cast<std::uint64_t>(std::int64_t{value}));
}
Variant Variant::UInt16(std::uint16_t value) noexcept {
    return MakeScalar(VariantKind::UInt16, value);
}
Variant Variant::UInt32(std::uint32_t value) noexcept {
    return MakeScalar(VariantKind::UInt32, value);
}
Variant Variant::Int64(std::int64_t value) noexcept {
    return MakeScalar(VariantKind::Int64, static_cast<std::uint64_t>(value));
}
Variant Variant::Float32(float value) noexcept {
    Variant v = MakeScalar(VariantKind::Float32, 0);
    v.SetPayload(value);
    return v;
}
// The amount times 10,000, stored without further scaling: 15000 stands for 1.5.
Variant Variant::Currency(std::int64_t scaled) noexcept {
    return MakeScalar(VariantKind::Currency, static_cast<std::uint64_t>(scaled));
}
Variant Variant::DateTime(double days) noexcept {
    Variant v = MakeScalar(VariantKind::DateTime, 0);
    v.SetPayload(days);
    return v;
}
// Keeps the pattern given, unlike the bool constructor: a raw 1 stays 1 and does not become
// 0xFFFF.
Variant Variant::Boolean16(std::uint16_t raw) noexcept {
    return MakeScalar(VariantKind::Boolean, raw);
}

Variant Variant::MakeBlock(VariantKind kind, const void* data, std::size_t bytes) {
    Variant v;
    // The block is made before the tag is set: if Make throws, v must not yet carry a tag that
    // claims a block to release.
    v.SetPayload(Block::Make(data, bytes));
    v.SetTag(static_cast<std::uint16_t>(kind));
    return v;
}

Variant Variant::WideString(std::u16string_view text) {
    // The block counts bytes, so three units make a size of 6.
    return MakeBlock(VariantKind::WideString, text.data(), text.size() * sizeof(char16_t));
}
Variant Variant::Bytes(std::span<const std::uint8_t> bytes) {
    return MakeBlock(VariantKind::ByteArray, bytes.data(), bytes.size());
}

bool Variant::IsInteger() const noexcept {
    // Boolean and Currency are left out although their payloads are integers too; the conversions
    // treat them separately, since true counts as -1 and an amount is scaled.
    switch (Kind()) {
    case VariantKind::Int16:
    case VariantKind::Int32:
    case VariantKind::Int8:
    case VariantKind::UInt8:
    case VariantKind::UInt16:
    case VariantKind::UInt32:
    case VariantKind::Int64:
        return true;
    default:
        return false;
    }
}

bool Variant::IsNumeric() const noexcept {
    const VariantKind kind = Kind();
    // Boolean and DateTime give false here, though the conversions accept both as numbers.
    return IsInteger() || kind == VariantKind::Float32 || kind == VariantKind::Float64 ||
           kind == VariantKind::Currency;
}

bool Variant::IsText() const noexcept {
    const VariantKind kind = Kind();
    return kind == VariantKind::String || kind == VariantKind::WideString;
}

std::int64_t Variant::IntegerValue() const noexcept {
    // Does not check the kind: for a Float64 this would be its bit pattern, not its value. Ask
    // IsInteger first.
    return Payload<std::int64_t>();
}

std::string_view Variant::BlockStringView() const noexcept {
    // Any other tag gives an empty view, so the payload is never taken for a block it is not. The
    // view points into the shared block and lasts only while some variant holds that block.
    if (Tag() != static_cast<std::uint16_t>(VariantKind::String))
        return {};
    const Block* block = GetBlock();
    return {reinterpret_cast<const char*>(block->data), block->size};
}

std::u16string_view Variant::WideView() const noexcept {
    if (Tag() != static_cast<std::uint16_t>(VariantKind::WideString))
        return {};
    const Block* block = GetBlock();
    // Back from bytes to units: a size of 6 gives 3, and the terminator is not counted.
    return {reinterpret_cast<const char16_t*>(block->data), block->size / sizeof(char16_t)};
}

std::span<const std::uint8_t> Variant::BytesView() const noexcept {
    if (Tag() != static_cast<std::uint16_t>(VariantKind::ByteArray))
        return {};
    const Block* block = GetBlock();
    return {block->data, block->size};
}

namespace {
// The width of the kind's own form, not of the 64-bit payload. The 0 for the remaining kinds tells
// both callers that the value is no scalar.
std::size_t ScalarSize(VariantKind kind) noexcept {
    switch (kind) {
    case VariantKind::Int8:
    case VariantKind::UInt8:
        return 1;
    case VariantKind::Int16:
    case VariantKind::UInt16:
    case VariantKind::Boolean:
        return 2;
    case VariantKind::Int32:
    case VariantKind::UInt32:
    case VariantKind::Float32:
        return 4;
    case VariantKind::Float64:
    case VariantKind::Currency:
    case VariantKind::DateTime:
    case VariantKind::Int64:
        return 8;
    default:
        return 0;
    }
}
bool LittleEndianHost() noexcept {
    const std::uint16_t probe = 1;
    // The first byte in memory of a 16-bit 1 is 1 only when the low byte comes first.
    return *reinterpret_cast<const unsigned char*>(&probe) == 1;
}
} // namespace

std::span<const std::uint8_t> Variant::ScalarBytes() const noexcept {
    static_assert(sizeof(std::uint64_t) == 8);
    std::size_t size = ScalarSize(Kind());
    if (size == 0 || !LittleEndianHost())
        return {};
    // With the low byte first, the start of the widened payload is the kind's own form: an Int16
    // of -2 gives FE FF. On other hosts these would be the high bytes, hence the empty answer
    // above. The view points into this variant and must not outlive it.
    return {bytes_ + kPayloadOffset, size};
}

// The reverse of ScalarBytes. It wants exactly as many bytes as the kind has, and leaves `out`
// untouched when it returns false.
bool Variant::FromScalarBytes(VariantKind kind, std::span<const std::uint8_t> bytes,
                              Variant& out) noexcept {
    std::size_t size = ScalarSize(kind);
    if (size == 0 || bytes.size() != size || !LittleEndianHost())
        return false;
    std::uint64_t bits = 0;
    // Fills the low bytes and leaves the rest zero, which already is the widened form of the
    // unsigned kinds.
    std::memcpy(&bits, bytes.data(), size);
    // Signed integers keep their widened value, so sign-extend.
    switch (kind) {
    case VariantKind::Int8:
        // The byte FE arrives as 254; the cast to int8 makes it -2 and the next one spreads its
        // sign over 64 bits. Without this, IntegerValue would return 254.
        bits = static_cast<std::uint64_t>(std::int64_t{static_cast<std::int8_t>(bits)});
        break;
    case VariantKind::Int16:
        bits = static_cast<std::uint64_t>(std::int64_t{static_cast<std::int16_t>(bits)});
        break;
    case VariantKind::Int32:
        bits = static_cast<std::uint64_t>(std::int64_t{static_cast<std::int32_t>(bits)});
        break;
    default:
        break;
    }
    Variant v = MakeScalar(kind, bits);
    out = std::move(v);
    return true;
}

} // namespace rt
