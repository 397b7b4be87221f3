#include "runtime/std_stream.h"

#include "runtime/file_stream.h"
#include "runtime/format.h"
#include "ruzAzuruz/exception.h"

#include <string_view>

namespace rt {

std::int64_t TStdStream::Seek(std::int64_t offset, SeekOrigin origin) {
    // Asking for the position by a seek of 0 from here is common; anything
    // else would have to move a pipe.
    if (offset == 0 && origin == SeekOrigin::Current)
        return written_;
    throw EStreamError("Stream seek error");
}

std::size_t TStdStream::Write(const void* buffer, std::size_t count) {
    if (count == 0)
        return 0;
    int error = os::WriteStdChannel(channel_, {static_cast<const char*>(buffer), count});
    if (error != 0) {
        lastError_ = error;
        return 0;
    }
    written_ += static_cast<std::int64_t>(count);
    return count;
}

std::string ReadStdInputToEnd() {
    // A pipe or a terminal has no size to read at once: blocks until the end.
    constexpr std::size_t kBlock = 65536;
    std::string bytes;
    std::size_t used = 0;
    for (;;) {
        bytes.resize(used + kBlock);
        std::size_t got = 0;
        if (const int error = os::ReadStdInput(bytes.data() + used, kBlock, got); error != 0)
            Raise<EReadError>("Cannot read standard input. %s", {OsErrorMessage(error)});
        if (got == 0)
            break;
        used += got;
    }
    bytes.resize(used);
    return bytes;
}

} // namespace rt
