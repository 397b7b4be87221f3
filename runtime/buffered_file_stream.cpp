#include "runtime/buffered_file_stream.h"

#include "runtime/format.h"
#include "ruzAzuruz/exception.h"

#include <algorithm>
#include <cstring>

namespace rt {

TBufferedFileStream TBufferedFileStream::OpenRead(const std::string& path) {
    return TBufferedFileStream(TFileStream::OpenRead(path));
}

TBufferedFileStream::TBufferedFileStream(TFileStream file)
    : file_(std::move(file)),
      buffer_(std::make_unique_for_overwrite<unsigned char[]>(kBufferSize)) {}

std::int64_t TBufferedFileStream::Position() {
    return file_.Position() - static_cast<std::int64_t>(limit_ - next_);
}

std::int64_t TBufferedFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
    // The file stands behind the buffered bytes, so a relative move starts
    // from the position the caller sees.
    if (origin == SeekOrigin::Current) {
        offset += Position();
        origin = SeekOrigin::Begin;
    }
    std::int64_t position = file_.Seek(offset, origin);
    next_ = limit_ = 0;
    return position;
}

std::size_t TBufferedFileStream::Read(void* buffer, std::size_t count) {
    if (next_ == limit_) {
        // Large reads go straight to the file; the buffer would only add a copy.
        if (count >= kBufferSize)
            return ReadFile(buffer, count);
        next_ = 0;
        limit_ = ReadFile(buffer_.get(), kBufferSize);
    }
    std::size_t n = std::min(count, limit_ - next_);
    std::memcpy(buffer, buffer_.get() + next_, n);
    next_ += n;
    return n;
}

std::size_t TBufferedFileStream::ReadFile(void* buffer, std::size_t count) {
    std::size_t n = file_.Read(buffer, count);
    if (n == 0 && file_.LastError() != 0)
        Raise<EReadError>("Cannot read file \"%s\". %s",
                          {os::FullPath(file_.Path()), OsErrorMessage(file_.LastError())});
    return n;
}

} // namespace rt
