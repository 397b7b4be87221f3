// Streams: the byte source and sink that files, memory and strings share. The
// XML library reads and writes streams it does not own, so a stream's
// position is the caller's business too: operations start where the stream
// stands and leave it behind what they used.
#pragma once

#include "ruzAzuruz/export.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rt {

/// Where a Seek offset counts from: the start, the position, the end.
enum class SeekOrigin { Begin, Current, End };

/// A byte source and sink; the kinds of stream derive from it.
class RUZ_API TStream {
public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream() = default;

    /// Size of the whole stream in bytes; 0 when it has no size (a pipe).
    virtual std::int64_t Size() = 0;
    /// The position in bytes from the start.
    virtual std::int64_t Position() = 0;
    /// Moves the position and returns the new one; raises EStreamError when
    /// the stream cannot seek there.
    virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
    /// Reads up to `count` bytes; returns how many were read (0 at the end).
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    /// Writes up to `count` bytes; returns how many were taken.
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;

    /// Reads exactly `count` bytes or raises EReadError "Stream read error".
    void ReadBuffer(void* buffer, std::size_t count);
    /// Writes exactly `count` bytes or raises EWriteError "Stream write error".
    void WriteBuffer(const void* buffer, std::size_t count);
};

/// A growable stream in memory.
class RUZ_API TMemoryStream final : public TStream {
public:
    /// An empty stream.
    TMemoryStream() = default;
    /// A stream holding a copy of `initial`, positioned at its start.
    explicit TMemoryStream(std::string_view initial);
    ~TMemoryStream() override;

    std::int64_t Size() override { return static_cast<std::int64_t>(size_); }
    std::int64_t Position() override { return static_cast<std::int64_t>(position_); }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;

    /// Every byte of the stream; valid until the stream next changes.
    std::string_view Data() const noexcept { return {reinterpret_cast<const char*>(data_), size_}; }
    /// A copy of every byte of the stream.
    std::string DataString() const { return std::string(Data()); }

    /// For a writer that appends in place instead of through a buffer of its
    /// own: room for `count` bytes after the last one, at the end of the
    /// stream (the position must be there). The room is the stream's until
    /// Append takes its first bytes; any other call may move it. Raises
    /// std::bad_alloc.
    std::uint8_t* AppendRoom(std::size_t count);
    /// Takes the first `count` bytes of the room AppendRoom gave as written.
    void Append(std::size_t count) noexcept {
        size_ += count;
        position_ = size_;
    }

private:
    /// Room for at least `needed` bytes; raises std::bad_alloc.
    void Reserve(std::size_t needed);

    // From the C heap's realloc rather than a vector: a large buffer then
    // grows by remapping its pages, neither copying them nor clearing fresh
    // ones for a copy, which is most of the cost of saving a large document
    // into memory.
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::size_t position_ = 0;
};

/// A read-only stream over bytes the caller keeps alive.
class RUZ_API TViewStream final : public TStream {
public:
    /// A stream over `bytes`, positioned at their start.
    explicit TViewStream(std::string_view bytes) noexcept : bytes_(bytes) {}

    std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }
    std::int64_t Position() override { return static_cast<std::int64_t>(position_); }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void*, std::size_t) override { return 0; }

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};

} // namespace rt
