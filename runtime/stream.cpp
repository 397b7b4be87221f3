/*
 * Turns the partial transfers of a stream into complete ones or an exception, and implements two
 * streams over memory: one that owns a growing heap buffer and one that reads bytes it is given.
 * Both share the seek arithmetic, which lets a position lie past the end, so reads and writes
 * check for that. A write reserves room before it changes size or position, so a failed allocation
 * leaves the contents as they were.
 */
#include "ruzAzuruz/stream.h"

#include "ruzAzuruz/exception.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace rt {

void TStream::ReadBuffer(void* buffer, std::size_t count) {
    auto* out = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        // One Read may give fewer bytes than asked, so the loop goes on with the rest. The bytes
        // that came before a Read of 0 stay in the buffer when the exception leaves.
        std::size_t got = Read(out, count);
        if (got == 0)
            throw EReadError("Stream read error");
        out += got;
        count -= got;
    }
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
    const auto* in = static_cast<const unsigned char*>(buffer);
    while (count > 0) {
        // A short write continues where it stopped. Only 0 counts as failure, so a Write must not
        // return 0 for bytes it took.
        std::size_t put = Write(in, count);
        if (put == 0)
            throw EWriteError("Stream write error");
        in += put;
        count -= put;
    }
}

namespace {
// Shared seek arithmetic of the in-memory streams: no position before the
// start, any position after the end (reads there give nothing).
std::size_t SeekIn(std::size_t position, std::size_t size, std::int64_t offset, SeekOrigin origin) {
    std::int64_t base = origin == SeekOrigin::Begin     ? 0
                        : origin == SeekOrigin::Current ? static_cast<std::int64_t>(position)
                                                        : static_cast<std::int64_t>(size);
    // Neither test can overflow: base is never negative, and the upper bound is compared by
    // subtraction. From position 10, an offset of -10 gives 0 and -11 raises.
    if ((offset < 0 && base + offset < 0) || (offset > 0 && base > INT64_MAX - offset))
        throw EStreamError("Stream seek error");
    return static_cast<std::size_t>(base + offset);
}
} // namespace

TMemoryStream::TMemoryStream(std::string_view initial) {
    Write(initial.data(), initial.size());
    position_ = 0;
}

TMemoryStream::~TMemoryStream() {
    std::free(data_);
}

void TMemoryStream::Reserve(std::size_t needed) {
    if (needed <= capacity_)
        return;
    // No object may be larger; asking the C heap would only fail later.
    constexpr auto kLargest = static_cast<std::size_t>(PTRDIFF_MAX);
    if (needed > kLargest)
        throw std::bad_alloc();
    // Doubling spares a run of small appends a reallocation each time: from 256, a need of 300
    // gives 512 and a need of 2000 gives 2000.
    const std::size_t capacity =
        std::max({needed, std::min(capacity_ * 2, kLargest), std::size_t{256}});
    // Kept apart from data_ until checked: a failed realloc leaves the old block allocated, and
    // data_ must still own it.
    void* data = std::realloc(data_, capacity);
    if (!data)
        throw std::bad_alloc();
    data_ = static_cast<std::uint8_t*>(data);
    capacity_ = capacity;
}

// Gives room for count bytes after the end without adding them to size_. The pointer holds only
// until the buffer grows again, since that may move it.
std::uint8_t* TMemoryStream::AppendRoom(std::size_t count) {
    if (count > SIZE_MAX - size_)
        throw std::bad_alloc();
    Reserve(size_ + count);
    return data_ + size_;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
    position_ = SeekIn(position_, size_, offset, origin);
    return static_cast<std::int64_t>(position_);
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
    // After a seek past the end, the subtraction below would wrap.
    if (position_ >= size_)
        return 0;
    std::size_t n = std::min(count, size_ - position_);
    std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
    // Leaves before the gap is filled, so an empty write past the end does not grow the stream.
    if (count == 0)
        return 0;
    if (count > SIZE_MAX - position_)
        throw std::bad_alloc();
    const std::size_t end = position_ + count;
    Reserve(end);
    // A position beyond the end leaves a gap of zeros, as a file would.
    if (position_ > size_)
        std::memset(data_ + size_, 0, position_ - size_);
    std::memcpy(data_ + position_, buffer, count);
    // Overwriting inside the contents keeps the size: with size 10, three bytes written at 4 leave
    // size 10 and position 7.
    size_ = std::max(size_, end);
    position_ = end;
    return count;
}

std::int64_t TViewStream::Seek(std::int64_t offset, SeekOrigin origin) {
    position_ = SeekIn(position_, bytes_.size(), offset, origin);
    return static_cast<std::int64_t>(position_);
}

std::size_t TViewStream::Read(void* buffer, std::size_t count) {
    if (position_ >= bytes_.size())
        return 0;
    std::size_t n = std::min(count, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

} // namespace rt
