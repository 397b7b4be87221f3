// Standard output or standard error as a write-only stream, so that writers
// made for streams (the XML writers, listings) can write there as they write
// files. A write that fails is reported: the stream's WriteBuffer raises
// EWriteError, and LastError() keeps the OS code. Standard input is read
// whole, for readers that need the size of what they read.
#pragma once

#include "runtime/std_channels.h"
#include "ruzAzuruz/stream.h"

#include <string>

namespace rt {

class TStdStream final : public TStream {
public:
    explicit TStdStream(os::StdChannel channel) noexcept : channel_(channel) {}

    /// A channel has no size (it may be a pipe or a terminal).
    std::int64_t Size() override { return 0; }
    /// The number of bytes written through this stream.
    std::int64_t Position() override { return written_; }
    /// Only a seek that stays where the stream stands succeeds; any other
    /// raises EStreamError "Stream seek error".
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    std::size_t Read(void*, std::size_t) override { return 0; }
    /// Writes all `count` bytes, or returns 0 after a failure.
    std::size_t Write(const void* buffer, std::size_t count) override;

    /// The OS error of the last failed Write, 0 when none failed.
    int LastError() const noexcept { return lastError_; }

private:
    os::StdChannel channel_;
    std::int64_t written_ = 0;
    int lastError_ = 0;
};

/// Everything standard input holds from here to its end, bytes unchanged.
/// Raises EReadError "Cannot read standard input. %s" with the OS's text
/// when a read fails.
std::string ReadStdInputToEnd();

} // namespace rt
