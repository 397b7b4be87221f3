// The writers of the binary form: raw bytes into a stream or a string, and
// the packed integers, strings and typed values built on them.
#include "xml/binary/io.h"

#include "runtime/codepage.h"
#include "runtime/format.h"
#include "ruzAzuruz/exception.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace ruz {

static_assert(std::endian::native == std::endian::little,
              "the binary form stores little-endian payloads as they are");

namespace {

bool IsAscii(std::string_view text) noexcept {
    unsigned char any = 0;
    for (char c : text)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

void StoreLittleEndian(std::uint8_t* out, std::uint32_t value) noexcept {
    out[0] = static_cast<std::uint8_t>(value);
    out[1] = static_cast<std::uint8_t>(value >> 8);
    out[2] = static_cast<std::uint8_t>(value >> 16);
    out[3] = static_cast<std::uint8_t>(value >> 24);
}

} // namespace

// ---- Shared operations --------------------------------------------------------

void TBinXmlWriter::WriteHeader() {
    Write(kBinarySignature.data(), kBinarySignature.size());
    std::uint8_t options[4];
    StoreLittleEndian(options, static_cast<std::uint32_t>(options_));
    Write(options, 4);
}

void TBinXmlWriter::WritePackedInt(std::int32_t value) {
    if (value >= 0 && value <= 0x7F) {
        WriteByte(static_cast<std::uint8_t>(value));
    } else if (value >= 0x80 && value <= 0x7EFF) {
        // Two bytes, big-endian with the top bit set; 0x7F00 and up would
        // start with 0xFF, the mark of the five-byte form.
        const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value >> 8 | 0x80),
                                       static_cast<std::uint8_t>(value & 0xFF)};
        Write(bytes, 2);
    } else {
        std::uint8_t bytes[5] = {0xFF};
        StoreLittleEndian(bytes + 1, static_cast<std::uint32_t>(value));
        Write(bytes, 5);
    }
}

void TBinXmlWriter::WriteLength(std::size_t length) {
    // A count that does not fit the packed form would be read back as
    // something else; refuse it rather than write a damaged image.
    if (length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        rt::Raise<rt::Exception>("Error writing binary XML: data too long");
    WritePackedInt(static_cast<std::int32_t>(length));
}

void TBinXmlWriter::WriteUtf8Str(std::string_view text) {
    // ASCII, and well-formed text of a UTF-8 process, is its own UTF-8.
    if (IsAscii(text) ||
        (rt::ProcessCodePageIsUtf8() && rt::FindIllFormedUtf8(text) == text.size())) {
        WriteLength(text.size());
        Write(text.data(), text.size());
        return;
    }
    const std::string utf8 = rt::AnsiToUtf8(text);
    WriteLength(utf8.size());
    Write(utf8.data(), utf8.size());
}

void TBinXmlWriter::WriteWideStr(std::u16string_view text) {
    WriteLength(text.size());
    Write(text.data(), text.size() * sizeof(char16_t));
}

void TBinXmlWriter::WriteDocStr(std::string_view text) {
    if (options_ & kBinaryWideText)
        WriteWideStr(rt::AnsiToWide(text));
    else
        WriteUtf8Str(text);
}

void TBinXmlWriter::WriteStringValue(std::string_view text) {
    // Always UTF-8, whatever the options say about names.
    WritePackedInt(static_cast<std::int32_t>(rt::VariantKind::String));
    WriteUtf8Str(text);
}

void TBinXmlWriter::WriteValue(const rt::Variant& value) {
    switch (value.Kind()) {
    case rt::VariantKind::Empty:
    case rt::VariantKind::Null:
        WritePackedInt(value.KindCode());
        return;
    case rt::VariantKind::Int16:
    case rt::VariantKind::Int32:
    case rt::VariantKind::Float32:
    case rt::VariantKind::Float64:
    case rt::VariantKind::Currency:
    case rt::VariantKind::DateTime:
    case rt::VariantKind::Boolean:
    case rt::VariantKind::Int8:
    case rt::VariantKind::UInt8:
    case rt::VariantKind::UInt16:
    case rt::VariantKind::UInt32:
    case rt::VariantKind::Int64: {
        // The value's own bits: NaN payloads, negative zero and a boolean's
        // exact 16 bits survive the round trip.
        const std::span<const std::uint8_t> bytes = value.ScalarBytes();
        WritePackedInt(value.KindCode());
        Write(bytes.data(), bytes.size());
        return;
    }
    case rt::VariantKind::WideString:
        WritePackedInt(value.KindCode());
        WriteWideStr(value.WideView());
        return;
    case rt::VariantKind::String:
        WriteStringValue(value.StringView());
        return;
    case rt::VariantKind::ByteArray: {
        const std::span<const std::uint8_t> bytes = value.BytesView();
        WritePackedInt(value.KindCode());
        WriteLength(bytes.size());
        Write(bytes.data(), bytes.size());
        return;
    }
    }
    rt::Raise<rt::Exception>("Unknown data type in variant");
}

// ---- Stream writer --------------------------------------------------------------

TStmXmlWriter::TStmXmlWriter(rt::TStream& stream, std::int32_t options, std::size_t bufferSize)
    : TBinXmlWriter(options), stream_(stream),
      buffer_(std::make_unique<std::uint8_t[]>(std::max<std::size_t>(bufferSize, 1))) {
    next_ = buffer_.get();
    end_ = next_ + std::max<std::size_t>(bufferSize, 1);
    WriteHeader();
}

TStmXmlWriter::~TStmXmlWriter() {
    try {
        Flush();
    } catch (...) {
        // Reported by the explicit Flush of the success path; here an
        // earlier error is already on its way.
    }
}

void TStmXmlWriter::Flush() {
    const auto used = static_cast<std::size_t>(next_ - buffer_.get());
    // The buffer counts as written before the stream is asked: after a
    // failure nothing is written twice.
    next_ = buffer_.get();
    if (used)
        stream_.WriteBuffer(buffer_.get(), used);
}

void TStmXmlWriter::WriteBuf(const void* buffer, std::size_t count) {
    if (count <= Free()) {
        if (count)
            std::memcpy(next_, buffer, count);
        next_ += count;
        return;
    }
    Flush();
    stream_.WriteBuffer(buffer, count);
}

// ---- String writer --------------------------------------------------------------

TStrXmlWriter::TStrXmlWriter(std::int32_t options, std::size_t initialSize)
    : TBinXmlWriter(options) {
    data_.resize(std::max<std::size_t>(initialSize, 1));
    SetWindow(0);
    WriteHeader();
}

void TStrXmlWriter::SetWindow(std::size_t used) noexcept {
    next_ = reinterpret_cast<std::uint8_t*>(data_.data()) + used;
    end_ = reinterpret_cast<std::uint8_t*>(data_.data()) + data_.size();
}

void TStrXmlWriter::WriteBuf(const void* buffer, std::size_t count) {
    const std::size_t used = Used();
    if (count > Free()) {
        // Doubling keeps the copies of a long image linear in its size.
        if (count > data_.max_size() - used)
            throw rt::EOutOfMemory("Out of memory");
        data_.resize(std::max(used + count, std::min(data_.size() * 2, data_.max_size())));
        SetWindow(used);
    }
    std::memcpy(next_, buffer, count);
    next_ += count;
}

std::string TStrXmlWriter::Finish() {
    data_.resize(Used());
    next_ = end_ = nullptr;
    return std::move(data_);
}

} // namespace ruz
