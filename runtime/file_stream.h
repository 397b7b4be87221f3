// Files as streams. Opening and creating raise the file error kinds with the
// absolute path and the operating system's text, which is what users see.
#pragma once

#include "runtime/os_file.h"
#include "ruzAzuruz/stream.h"

#include <string>

namespace rt {

class TFileStream final : public TStream {
public:
    /// Opens an existing file for reading. Raises EFOpenError
    /// "Cannot open file "%s". %s".
    static TFileStream OpenRead(const std::string& path);
    /// Creates or truncates a file for reading and writing. Raises
    /// EFCreateError "Cannot create file "%s". %s".
    static TFileStream Create(const std::string& path);

    TFileStream(TFileStream&& other) noexcept;
    TFileStream& operator=(TFileStream&& other) noexcept;
    ~TFileStream() override;

    std::int64_t Size() override;
    std::int64_t Position() override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;

    /// Pushes written bytes to the disk; errors are returned, not raised.
    int Flush() noexcept;
    /// Closes the file now; the stream is unusable afterwards. A writer calls
    /// it at the end of its work: the OS may report a write that failed only
    /// here, which raises EFWriteError "Cannot write file "%s". %s" like a
    /// failed write. (The destructor closes silently.)
    void Close();
    const std::string& Path() const noexcept { return path_; }
    /// The OS error of the last failed Read or Write, 0 when none failed.
    int LastError() const noexcept { return lastError_; }

private:
    TFileStream(os::FileHandle handle, std::string path) noexcept
        : handle_(handle), path_(std::move(path)) {}

    /// Closes the handle, if any; returns the OS error, 0 when none.
    int Release() noexcept;

    os::FileHandle handle_ = os::kInvalidFile;
    std::string path_;
    int lastError_ = 0;
};

/// The OS text as messages show it: trailing blanks, control characters and
/// periods removed.
std::string OsErrorMessage(int error);

} // namespace rt
