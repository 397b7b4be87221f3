// The Variant value: a small tagged value used for table cells and for XML
// node and attribute values. Kind codes are fixed (the binary XML form writes
// them), so VariantKind's numbers must never change.
//
// Storage is 16 bytes: scalars live inline, and so do 8-bit texts of up to
// 14 bytes (most attribute values), which then cost no heap block at all.
// Longer texts, wide texts and byte arrays live in an immutable,
// reference-counted block, so copying a Variant never copies a long text.
// A view of an inline text points into the Variant itself (see StringView).
//
// Locale decisions of the conversions (the "platform rule"), made once for
// every caller:
//   * the decimal separator is "." and there are no thousands separators;
//   * floats become text in their shortest form of up to 15 significant
//     digits ("2.5", "0.1", "1E20", "1.5E-7");
//   * date-times become text as "YYYY-MM-DD HH:NN:SS", the time left out when
//     it is midnight and the date left out when it is 30 December 1899;
//   * booleans become "True" and "False"; text reads as a boolean when it is
//     a number (non-zero is true) or "True"/"False" in any letter case;
//   * 8-bit text is in the process code page (ruz::GetProcessCodePage), and
//     converts to and from WideString through it.
#pragma once

#include "ruzAzuruz/export.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace rt {

/// The kind of a Variant's value, by its fixed code.
enum class VariantKind : std::uint16_t {
    Empty = 0,
    Null = 1,
    Int16 = 2,
    Int32 = 3,
    Float32 = 4,
    Float64 = 5,
    Currency = 6, ///< 64-bit integer holding the amount times 10,000
    DateTime = 7, ///< 64-bit float: days since 30 December 1899
    WideString = 8,
    Boolean = 11, ///< 16-bit; non-zero is true
    Int8 = 16,
    UInt8 = 17,
    UInt16 = 18,
    UInt32 = 19,
    Int64 = 20,
    String = 256,    ///< 8-bit text in the process code page
    ByteArray = 8209 ///< array flag 8192 plus the 8-bit unsigned kind
};

/// A value of one of the kinds above, or empty.
class RUZ_API Variant {
public:
    /// The longest 8-bit text held without a block of its own.
    static constexpr std::size_t kInlineTextCapacity = 14;

    /// The empty value.
    Variant() noexcept = default;
    /// The same value; a text or byte block is shared, not copied.
    Variant(const Variant& other) noexcept;
    /// Takes over the other's value, which is left empty.
    Variant(Variant&& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        std::memset(other.bytes_, 0, sizeof other.bytes_);
    }
    /// Assignment, by the rules of the copy and the move above.
    ///@{
    Variant& operator=(const Variant& other) noexcept;
    Variant& operator=(Variant&& other) noexcept;
    ///@}
    ~Variant() {
        if (HasBlock())
            ReleaseBlock();
    }

    // Common kinds convert implicitly; the others have named makers.
    /// An Int32.
    Variant(std::int32_t value) noexcept;
    /// A Float64.
    Variant(double value) noexcept;
    /// A Boolean.
    Variant(bool value) noexcept;
    /// A String (8-bit text).
    Variant(std::string_view text);
    /// A String.
    Variant(const std::string& text) : Variant(std::string_view(text)) {}
    /// A String; null gives "".
    Variant(const char* text) : Variant(std::string_view(text ? text : "")) {}

    /// The null value (not the empty one).
    static Variant Null() noexcept;
    /// An Int8.
    static Variant Int8(std::int8_t value) noexcept;
    /// A UInt8.
    static Variant UInt8(std::uint8_t value) noexcept;
    /// An Int16.
    static Variant Int16(std::int16_t value) noexcept;
    /// A UInt16.
    static Variant UInt16(std::uint16_t value) noexcept;
    /// An Int32.
    static Variant Int32(std::int32_t value) noexcept { return Variant(value); }
    /// A UInt32.
    static Variant UInt32(std::uint32_t value) noexcept;
    /// An Int64.
    static Variant Int64(std::int64_t value) noexcept;
    /// A Float32.
    static Variant Float32(float value) noexcept;
    /// A Float64.
    static Variant Float64(double value) noexcept { return Variant(value); }
    /// `scaled` is the amount times 10,000.
    static Variant Currency(std::int64_t scaled) noexcept;
    /// A DateTime: `days` since 30 December 1899, the fraction the time.
    static Variant DateTime(double days) noexcept;
    /// A boolean with an explicit 16-bit payload (0 is false, anything else true).
    static Variant Boolean16(std::uint16_t raw) noexcept;
    /// A String (8-bit text in the process code page).
    static Variant String(std::string_view text) {
        // Most values of a document are short and made in line: the text
        // goes in as two words (or halves) that overlap, never a byte more.
        const std::size_t n = text.size();
        if (n > kInlineCapacity)
            return MakeBlock(VariantKind::String, text.data(), n);
        Variant v;
        v.SetTag(static_cast<std::uint16_t>(static_cast<std::uint16_t>(VariantKind::String) |
                                            kInlineFlag | n << kLengthShift));
        unsigned char* const at = v.bytes_ + kTextOffset;
        const char* const from = text.data();
        if (n >= 8) {
            std::uint64_t head, tail;
            std::memcpy(&head, from, 8);
            std::memcpy(&tail, from + n - 8, 8);
            std::memcpy(at, &head, 8);
            std::memcpy(at + n - 8, &tail, 8);
        } else if (n >= 4) {
            std::uint32_t head, tail;
            std::memcpy(&head, from, 4);
            std::memcpy(&tail, from + n - 4, 4);
            std::memcpy(at, &head, 4);
            std::memcpy(at + n - 4, &tail, 4);
        } else {
            for (std::size_t i = 0; i < n; ++i)
                at[i] = static_cast<unsigned char>(from[i]);
        }
        return v;
    }
    /// A WideString (UTF-16 text).
    static Variant WideString(std::u16string_view text);
    /// A ByteArray holding a copy of the bytes.
    static Variant Bytes(std::span<const std::uint8_t> bytes);

    /// The value's kind.
    VariantKind Kind() const noexcept { return static_cast<VariantKind>(Tag() & kKindBits); }
    /// The kind's code (what ValueKind and AttributeKind give).
    std::uint16_t KindCode() const noexcept { return static_cast<std::uint16_t>(Kind()); }
    /// Whether the value is empty (the default value), not null.
    bool IsEmpty() const noexcept {
        return Tag() == static_cast<std::uint16_t>(VariantKind::Empty);
    }
    /// Whether the value is null.
    bool IsNull() const noexcept { return Tag() == static_cast<std::uint16_t>(VariantKind::Null); }
    /// True for the kinds 2, 3, 16 to 20.
    bool IsInteger() const noexcept;
    /// True for integers, floats and currency.
    bool IsNumeric() const noexcept;
    /// True for the 8-bit and the wide string.
    bool IsText() const noexcept;

    // Raw payload access; each requires the matching kind.
    std::int64_t IntegerValue() const noexcept;                      ///< any integer kind, widened
    float Float32Value() const noexcept { return Payload<float>(); } ///< Float32
    double Float64Value() const noexcept { return Payload<double>(); } ///< Float64 and DateTime
    /// Currency: the amount times 10,000.
    std::int64_t CurrencyScaled() const noexcept { return Payload<std::int64_t>(); }
    /// Boolean: the 16-bit payload as stored.
    std::uint16_t BooleanRaw() const noexcept {
        return static_cast<std::uint16_t>(Payload<std::uint64_t>());
    }
    /// Boolean: whether the payload is non-zero.
    bool BooleanValue() const noexcept { return BooleanRaw() != 0; }
    /// String. For a text of up to 14 bytes the view points into this
    /// Variant: moving, swapping, assigning or destroying it ends the view.
    /// Not NUL-terminated.
    std::string_view StringView() const noexcept {
        // Short texts, most of a document's values, are read in line.
        const std::uint16_t tag = Tag();
        if (tag & kInlineFlag)
            return {reinterpret_cast<const char*>(bytes_ + kTextOffset),
                    static_cast<std::size_t>(tag >> kLengthShift & 0xFu)};
        return BlockStringView();
    }
    std::u16string_view WideView() const noexcept;            ///< WideString
    std::span<const std::uint8_t> BytesView() const noexcept; ///< ByteArray
    /// The payload's bytes as stored (little-endian scalars), for kinds with a
    /// fixed-size payload; empty for the others.
    std::span<const std::uint8_t> ScalarBytes() const noexcept;
    /// Builds a fixed-size kind from its payload bytes; returns false when the
    /// kind has no fixed-size payload or the size does not fit.
    [[nodiscard]] static bool FromScalarBytes(VariantKind kind, std::span<const std::uint8_t> bytes,
                                              Variant& out) noexcept;

    /// A tag no value ever has (no kind has the code 9). A store of values
    /// may keep other contents of 16 bytes in a Variant's place under it,
    /// tag first: such a Variant owns nothing (destroying it does nothing)
    /// and is not a value; the store reads and frees it itself.
    static constexpr std::uint16_t kForeignTag = 9;

    /// Whether the value holds a block of its own (a text too long to hold
    /// inline, a wide text, bytes), shared by its copies: what a store that
    /// ends its values' lives without destroying them must know.
    bool OwnsBlock() const noexcept { return HasBlock(); }

    /// Makes the value empty.
    void Clear() noexcept {
        if (HasBlock())
            ReleaseBlock();
        std::memset(bytes_, 0, sizeof bytes_);
    }
    /// Exchanges two values.
    void swap(Variant& other) noexcept;

private:
    struct Block;

    // Layout: bytes 0-1 hold the tag; a fixed-size payload or the block
    // pointer sits in bytes 8-15; an inline text fills bytes 2-15. The bytes
    // are read and written through memcpy, which keeps every access defined
    // and compiles to plain loads and stores.
    //
    // The tag is the kind code, except for an inline text, whose tag is
    // String | kInlineFlag | length << kLengthShift (bits 9-12). No kind code
    // uses those bits, so masking them off gives the kind without a branch.
    static constexpr std::uint16_t kKindBits = 0x21FF;
    static constexpr std::uint16_t kInlineFlag = 0x8000;
    static constexpr unsigned kLengthShift = 9;
    static constexpr std::size_t kInlineCapacity = kInlineTextCapacity;
    static constexpr std::size_t kTextOffset = 2;
    static constexpr std::size_t kPayloadOffset = 8;
    static_assert(kForeignTag > static_cast<unsigned>(VariantKind::WideString) &&
                      kForeignTag < static_cast<unsigned>(VariantKind::Boolean),
                  "the foreign tag is no kind code and owns no block");
    static_assert(((kInlineFlag | 0xFu << kLengthShift) & kKindBits) == 0 && kInlineCapacity < 16 &&
                      kTextOffset + kInlineCapacity == 16,
                  "an inline text's tag bits lie outside every kind code's bits");

    static Variant MakeBlock(VariantKind kind, const void* data, std::size_t bytes);
    static Variant MakeScalar(VariantKind kind, std::uint64_t bits) noexcept;

    std::uint16_t Tag() const noexcept {
        std::uint16_t tag;
        std::memcpy(&tag, bytes_, sizeof tag);
        return tag;
    }
    void SetTag(std::uint16_t tag) noexcept { std::memcpy(bytes_, &tag, sizeof tag); }
    template <class T>
    T Payload() const noexcept {
        static_assert(sizeof(T) <= sizeof(std::uint64_t));
        T value;
        std::memcpy(&value, bytes_ + kPayloadOffset, sizeof value);
        return value;
    }
    template <class T>
    void SetPayload(T value) noexcept {
        static_assert(sizeof(T) <= sizeof(std::uint64_t));
        std::memcpy(bytes_ + kPayloadOffset, &value, sizeof value);
    }
    // An inline text's tag differs from the kind code, so an exact compare
    // finds exactly the kinds that own a block. The values destroyed most
    // (empty, moved from, numbers, inline texts) lie outside the range of
    // those kinds and are told by one compare.
    bool HasBlock() const noexcept {
        const std::uint16_t tag = Tag();
        constexpr auto kFirst = static_cast<unsigned>(VariantKind::WideString);
        constexpr auto kLast = static_cast<unsigned>(VariantKind::ByteArray);
        if (tag - kFirst > kLast - kFirst)
            return false;
        return tag == static_cast<std::uint16_t>(VariantKind::String) ||
               tag == static_cast<std::uint16_t>(VariantKind::WideString) ||
               tag == static_cast<std::uint16_t>(VariantKind::ByteArray);
    }
    Block* GetBlock() const noexcept { return Payload<Block*>(); }
    std::string_view BlockStringView() const noexcept;
    // Out of line: moving, clearing and destroying a value without a block
    // are the common case on every hot path and stay a few stores.
    void ReleaseBlock() noexcept;

    alignas(std::uint64_t) unsigned char bytes_[16] = {};
};

static_assert(sizeof(Variant) == 16,
              "every cell and attribute entry holds a Variant: keep it small");

// ---- Conversions by the platform rule -------------------------------------

/// The name of a kind as conversion messages show it ("String", "Null", ...).
RUZ_API std::string VariantKindName(VariantKind kind);
/// Text of a value. Empty gives ""; null raises EVariantCastError.
RUZ_API std::string VariantToText(const Variant& value);
/// Boolean of a value: numbers are true when non-zero; text is read as a
/// number when it is one, else "True"/"False" in any letter case.
RUZ_API bool VariantToBool(const Variant& value);
/// 32-bit integer of a value: floats are rounded half to even, text is read
/// by StrToInt; out of range or unconvertible raises an error (a number out
/// of range: EVariantCastError "Overflow while converting variant of type
/// (%s) into type (%s)"; true counts as -1).
RUZ_API std::int32_t VariantToInt32(const Variant& value);
/// 64-bit integer of a value, by the same rules as VariantToInt32.
RUZ_API std::int64_t VariantToInt64(const Variant& value);
/// 64-bit float of a value: text is read with "." as the decimal separator.
RUZ_API double VariantToFloat64(const Variant& value);
/// Date-time of a value: numbers count days, text is read in the fixed date
/// and time format described above.
RUZ_API double VariantToDateTime(const Variant& value);
/// Equality after the usual conversion: empty equals only empty, null only
/// null; two texts compare byte for byte; a text and a number compare as
/// numbers when the text is one, else as texts. Raises when the values cannot
/// be compared.
RUZ_API bool VariantEquals(const Variant& a, const Variant& b);
/// Addition: two texts join; numbers add; a text and a number add as numbers
/// when the text is one, otherwise the conversion error is raised.
RUZ_API Variant VariantAdd(const Variant& a, const Variant& b);

// ---- Text and number conversions of the run time ---------------------------

/// Decimal text to a 32-bit integer: optional blanks, optional sign, then
/// decimal digits, or hexadecimal digits after "$", "x" or "0x" (either
/// case). Raises EConvertError "'%s' is not a valid integer value".
RUZ_API std::int32_t StrToInt(std::string_view text);
/// As StrToInt, returning false instead of raising.
[[nodiscard]] RUZ_API bool TryStrToInt(std::string_view text, std::int32_t& value) noexcept;
/// As TryStrToInt for the 64-bit range.
[[nodiscard]] RUZ_API bool TryStrToInt64(std::string_view text, std::int64_t& value) noexcept;
/// Decimal text with "." as separator and an optional exponent to a float.
[[nodiscard]] RUZ_API bool TryStrToFloat(std::string_view text, double& value) noexcept;
/// Shortest text of up to 15 significant digits ("2.5", "1E20").
RUZ_API std::string FloatToStr(double value);
/// Upper-case hexadecimal, left-padded with "0" to at least `digits` (at most
/// 64). A negative value gives its 64-bit pattern; pass a std::uint32_t for
/// the 8-digit pattern of a 32-bit value.
RUZ_API std::string IntToHex(std::int64_t value, int digits);

} // namespace rt
