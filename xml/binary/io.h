// Internal: the readers and writers of the binary form. A reader delivers the
// bytes of one image, a writer takes them; both know the options word, and on
// top of the raw bytes they read and write packed integers, strings and typed
// values.
//
// Each class has one virtual operation, ReadBuf or WriteBuf. Small reads and
// writes (a kind byte, a packed integer, a short name) never reach it: the
// base class keeps a window on the buffered bytes and serves them inline, so
// the virtual call is paid once per buffer, not once per value.
#pragma once

#include "ruzAzuruz/stream.h"
#include "ruzAzuruz/variant.h"
#include "xml/binary/utf8_scan.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace ruz {

/// The 14 bytes that open every image, without length or terminator.
inline constexpr std::string_view kBinarySignature = "< binary-xml >";
/// The buffer size of the readers and writers the document operations use.
inline constexpr std::size_t kBinaryBufferSize = 65536;
/// Options bit 0: names and character data as UTF-16 instead of UTF-8.
inline constexpr std::int32_t kBinaryWideText = 1;

/// Raises "Error reading data": the image ends before what it announces.
[[noreturn]] void RaiseReadError();

class TBinXmlReader {
public:
    TBinXmlReader(const TBinXmlReader&) = delete;
    TBinXmlReader& operator=(const TBinXmlReader&) = delete;
    virtual ~TBinXmlReader() = default;

    std::int32_t Options() const noexcept { return options_; }

    std::int32_t ReadPackedInt() {
        // Most numbers of an image (kinds, lengths, counts) take one byte,
        // the string kind and name hashes two and five: each in line while
        // five bytes are buffered.
        if (end_ - next_ >= 5) {
            const std::uint8_t first = *next_;
            if (first < 0x80) {
                ++next_;
                return first;
            }
            if (first != 0xFF) {
                const std::int32_t value = (first & 0x7F) << 8 | next_[1];
                next_ += 2;
                return value;
            }
            std::uint32_t value;
            std::memcpy(&value, next_ + 1, sizeof value); // stored little-endian
            next_ += 5;
            return static_cast<std::int32_t>(value);
        }
        return ReadLongerPackedInt();
    }
    std::string ReadUtf8Str();
    std::u16string ReadWideStr();
    /// UTF-16 or UTF-8 by options bit 0; the result is process-code-page text.
    std::string ReadDocStr();
    /// As ReadDocStr, valid until the next read.
    std::string_view ReadDocView();
    /// Raises "Error reading value: incorrect type" for an unknown kind code.
    void ReadValue(rt::Variant& value);
    /// As ReadValue, except that an 8-bit string is not made into a Variant:
    /// true, with `text` valid until the next read.
    bool ReadValueOrText(rt::Variant& value, std::string_view& text) {
        // The values of nearly every node, in line: a string shorter than
        // 128 bytes (its kind code 81 00, its length one byte) whose blocks
        // lie in the window, handed out at once when it is ASCII, and the
        // empty value of an element with children. Everything else takes
        // the full way.
        const std::size_t buffered = Buffered();
        if (buffered >= 3 + 16 && next_[0] == 0x81 && next_[1] == 0x00 && next_[2] < 0x80) {
            const std::size_t count = next_[2];
            const std::uint8_t* const bytes = next_ + 3;
            if (((count + 15) & ~std::size_t{15}) <= buffered - 3) {
                next_ = bytes + count;
                const std::string_view read(reinterpret_cast<const char*>(bytes), count);
                text = StandsAsItIs(bytes, count) ? read : TextOfUtf8(read, end_);
                return true;
            }
        } else if (buffered != 0 && next_[0] == 0x00) {
            ++next_;
            value.Clear();
            return false;
        }
        return ReadValueOrTextFully(value, text);
    }

    std::uint8_t ReadByte() {
        if (next_ != end_)
            return *next_++;
        std::uint8_t byte;
        ReadBuf(&byte, 1);
        return byte;
    }
    /// A packed count of items that take at least `itemBytes` bytes each;
    /// raises "Error reading data" when it is negative or the bytes left
    /// cannot hold that many items, before anything is sized by it.
    std::int32_t ReadCount(std::size_t itemBytes) {
        const std::int32_t count = ReadPackedInt();
        // No count in a well-formed image is negative, and no announced item
        // can be shorter than its smallest form: either means the image is
        // damaged.
        if (count < 0 || static_cast<std::uint64_t>(count) * itemBytes > BytesLeft())
            RaiseReadError();
        return count;
    }
    /// Reads the next byte when it is at hand and 0 (an empty value's kind,
    /// a count of none); false, reading nothing, otherwise.
    bool SkipZeroByte() noexcept {
        if (next_ == end_ || *next_ != 0)
            return false;
        ++next_;
        return true;
    }
    /// The next byte without reading it, or -1 when none is at hand.
    int PeekByte() const noexcept { return next_ != end_ ? *next_ : -1; }
    /// The bytes of the image not yet delivered.
    std::uint64_t BytesLeft() const noexcept { return Buffered() + unbuffered_; }

    /// Delivers exactly `count` bytes, or raises "Error reading data" when the
    /// image has fewer left.
    virtual void ReadBuf(void* buffer, std::size_t count) = 0;

protected:
    TBinXmlReader() = default;
    /// Reads the options word; derived constructors call it once the window
    /// and the byte count are set.
    void ReadOptions();
    std::size_t Buffered() const noexcept { return static_cast<std::size_t>(end_ - next_); }

    /// Bytes in memory and not yet delivered.
    const std::uint8_t* next_ = nullptr;
    const std::uint8_t* end_ = nullptr;
    /// Bytes of the image beyond the window.
    std::uint64_t unbuffered_ = 0;

private:
    void Read(void* buffer, std::size_t count) {
        if (count > Buffered()) {
            ReadBuf(buffer, count);
        } else if (count) {
            std::memcpy(buffer, next_, count);
            next_ += count;
        }
    }
    /// `count` bytes, straight from the window when it holds them, otherwise
    /// read into `scratch`.
    std::string_view ReadView(std::size_t count, std::string& scratch) {
        if (count <= Buffered()) {
            const std::string_view view(reinterpret_cast<const char*>(next_), count);
            next_ += count;
            return view;
        }
        return ReadViewSlowly(count, scratch);
    }
    std::string_view ReadViewSlowly(std::size_t count, std::string& scratch);
    std::int32_t ReadLongerPackedInt();
    /// A UTF-8 string as process-code-page text, valid until the next read.
    /// Plain ASCII, the common case, is handed out where it lies, so that it
    /// is copied only once, into its final place; other text is decoded into
    /// a buffer the reader keeps.
    std::string_view ReadUtf8View();
    /// Whether the `count` bytes at `bytes`, whose sixteen-byte blocks may
    /// all be read, are the process's text as they stand: ASCII, or in a
    /// UTF-8 process well-formed UTF-8. Checked in line, where the reader
    /// takes nearly every string; other text goes to TextOfUtf8.
    bool StandsAsItIs(const std::uint8_t* bytes, std::size_t count) const noexcept {
        return IsAsciiInBlocks(bytes, count) ||
               (utf8_ && ClassifyUtf8InBlocks(bytes, count) != TUtf8Form::Other);
    }
    /// The process-code-page text of UTF-8 `bytes`, valid until the next
    /// read; the bytes up to `readable` may be read (see ClassifyUtf8).
    std::string_view TextOfUtf8(std::string_view bytes, const std::uint8_t* readable);
    void ReadScalarOrOther(std::int32_t code, rt::Variant& value);
    bool ReadValueOrTextFully(rt::Variant& value, std::string_view& text);

    std::int32_t options_ = 0;
    std::string scratch_;     // bytes that straddle the window
    std::string decoded_;     // grows, never shrinks: no clearing per string
    std::string wideDecoded_; // a UTF-16 string of the image, converted
    // The process code page, taken at the first text that may be beyond
    // ASCII: UTF-8, or the table of a single-byte one.
    bool utf8_ = false;
    const std::array<char, 0x10000>* ansi_ = nullptr;
};

/// Reads an image from a stream it does not own, from the stream's position
/// on; the bytes left are the stream's size minus that position.
class TStmXmlReader final : public TBinXmlReader {
public:
    explicit TStmXmlReader(rt::TStream& stream, std::size_t bufferSize = kBinaryBufferSize);

    void ReadBuf(void* buffer, std::size_t count) override;

private:
    void Refill();

    rt::TStream& stream_;
    std::size_t bufferSize_;
    std::unique_ptr<std::uint8_t[]> buffer_;
};

/// Reads an image held in memory; skips the signature without checking it.
/// The bytes must outlive the reader.
class TStrXmlReader final : public TBinXmlReader {
public:
    explicit TStrXmlReader(std::string_view data);

    void ReadBuf(void* buffer, std::size_t count) override;
};

class TBinXmlWriter {
public:
    TBinXmlWriter(const TBinXmlWriter&) = delete;
    TBinXmlWriter& operator=(const TBinXmlWriter&) = delete;
    virtual ~TBinXmlWriter() = default;

    std::int32_t Options() const noexcept { return options_; }

    void WritePackedInt(std::int32_t value);
    void WriteUtf8Str(std::string_view text);
    void WriteWideStr(std::u16string_view text);
    /// UTF-16 or UTF-8 by options bit 0.
    void WriteDocStr(std::string_view text);
    /// Raises "Unknown data type in variant" for a kind the form lacks.
    void WriteValue(const rt::Variant& value);
    /// As WriteValue of an 8-bit string Variant holding `text`.
    void WriteStringValue(std::string_view text);

    void WriteByte(std::uint8_t byte) {
        if (next_ != end_)
            *next_++ = byte;
        else
            WriteBuf(&byte, 1);
    }

    /// Takes `count` bytes.
    virtual void WriteBuf(const void* buffer, std::size_t count) = 0;

protected:
    explicit TBinXmlWriter(std::int32_t options) noexcept : options_(options) {}
    /// Writes the signature and the options word; derived constructors call
    /// it once the window is set.
    void WriteHeader();
    std::size_t Free() const noexcept { return static_cast<std::size_t>(end_ - next_); }

    /// Free space in memory.
    std::uint8_t* next_ = nullptr;
    std::uint8_t* end_ = nullptr;

private:
    void Write(const void* buffer, std::size_t count) {
        if (count <= Free()) {
            if (count)
                std::memcpy(next_, buffer, count);
            next_ += count;
        } else {
            WriteBuf(buffer, count);
        }
    }
    void WriteLength(std::size_t length);

    std::int32_t options_;
};

/// Writes an image to a stream it does not own. Bytes wait in the buffer
/// until it is full, Flush is called or the writer goes; a write larger than
/// the free space goes straight to the stream after the buffered bytes.
class TStmXmlWriter final : public TBinXmlWriter {
public:
    TStmXmlWriter(rt::TStream& stream, std::int32_t options,
                  std::size_t bufferSize = kBinaryBufferSize);
    /// Writes what is still buffered, ignoring a failure: after an error the
    /// stream keeps what had been written. The success path calls Flush.
    ~TStmXmlWriter() override;

    void WriteBuf(const void* buffer, std::size_t count) override;
    /// Writes the buffered bytes now; raises the stream's write error.
    void Flush();

private:
    rt::TStream& stream_;
    std::unique_ptr<std::uint8_t[]> buffer_;
};

/// Builds an image in a string, which grows as needed.
class TStrXmlWriter final : public TBinXmlWriter {
public:
    explicit TStrXmlWriter(std::int32_t options, std::size_t initialSize = kBinaryBufferSize);

    void WriteBuf(const void* buffer, std::size_t count) override;
    /// The bytes written; the writer must not be used afterwards.
    std::string Finish();

private:
    std::size_t Used() const noexcept {
        return static_cast<std::size_t>(next_ -
                                        reinterpret_cast<const std::uint8_t*>(data_.data()));
    }
    void SetWindow(std::size_t used) noexcept;

    std::string data_;
};

} // namespace ruz
