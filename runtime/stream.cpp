#include "runtime/stream.h"

#include "runtime/exception.h"

#include <algorithm>
#include <cstring>

namespace rt {

void TStream::ReadBuffer(void* buffer, std::size_t count) {
    auto* out = static_cast<unsigned char*>(buffer);
    while (count > 0) {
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
    if ((offset < 0 && base + offset < 0) || (offset > 0 && base > INT64_MAX - offset))
        throw EStreamError("Stream seek error");
    return static_cast<std::size_t>(base + offset);
}
} // namespace

TMemoryStream::TMemoryStream(std::string_view initial) : data_(initial.begin(), initial.end()) {}

std::int64_t TMemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
    position_ = SeekIn(position_, data_.size(), offset, origin);
    return static_cast<std::int64_t>(position_);
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
    if (position_ >= data_.size())
        return 0;
    std::size_t n = std::min(count, data_.size() - position_);
    std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
    if (count == 0)
        return 0;
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    // A position beyond the end leaves a gap of zeros, as a file would.
    if (position_ > data_.size())
        data_.resize(position_);
    // Overwrite what lies under the position, append the rest: appending
    // copies once, where growing first would clear the new bytes too.
    const std::size_t over = std::min(count, data_.size() - position_);
    if (over > 0)
        std::memcpy(data_.data() + position_, bytes, over);
    data_.insert(data_.end(), bytes + over, bytes + count);
    position_ += count;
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
