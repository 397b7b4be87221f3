// A file read through a buffer of our own. Readers that take one byte per
// call (the XML source until it knows the encoding) would otherwise cost one
// system call per byte; here they cost one per buffer, while Position and
// Seek still report the bytes handed out, so callers that peek and seek back
// see the file exactly as through an unbuffered stream.
#pragma once

#include "runtime/file_stream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace rt {

class TBufferedFileStream final : public TStream {
public:
    static constexpr std::size_t kBufferSize = 65536;

    /// Opens an existing file for reading. Raises EFOpenError
    /// "Cannot open file "%s". %s" as TFileStream::OpenRead does.
    static TBufferedFileStream OpenRead(const std::string& path);

    // Not movable: the base stream has no move to build on. OpenRead's result
    // is initialised in place.

    std::int64_t Size() override { return file_.Size(); }
    std::int64_t Position() override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    /// A failed read raises EReadError "Cannot read file "%s". %s" instead
    /// of looking like the end of the file.
    std::size_t Read(void* buffer, std::size_t count) override;
    /// Read-only: nothing is taken.
    std::size_t Write(const void*, std::size_t) override { return 0; }

private:
    explicit TBufferedFileStream(TFileStream file);

    std::size_t ReadFile(void* buffer, std::size_t count);

    TFileStream file_;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t next_ = 0;  // first unread byte of the buffer
    std::size_t limit_ = 0; // end of the bytes in the buffer
};

} // namespace rt
