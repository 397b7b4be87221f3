// The operating system's file services, as the run time needs them. One
// implementation per platform lives beside this header (linux/os_file.cpp,
// windows/os_file.cpp); nothing else in the project calls the OS for files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rt::os {

/// A native file handle; kInvalidFile when none.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kInvalidFile = -1;

/// Result of an I/O call: `value` on success, else `error` (an OS code) set.
struct IoResult {
    std::int64_t value = 0;
    int error = 0;
    bool Ok() const noexcept { return error == 0; }
};

/// The error of a path refused before the OS sees it because it holds "?":
/// the mark the process code page leaves for a character it cannot carry,
/// and a character no file name may hold on the host's platform.
inline constexpr int kInvalidNameError = -1;

// Paths are text in the process code page; the OS layer converts them to the
// OS's own form.

/// Opens an existing file for reading; other readers are allowed.
FileHandle OpenFileForRead(const std::string& path, int& error) noexcept;
/// Creates a file, or truncates an existing one, for reading and writing.
FileHandle CreateFileForWrite(const std::string& path, int& error) noexcept;
/// Closes the handle, which is gone afterwards whatever the result. Returns
/// the OS error, 0 when none: a write the OS had held back may fail only
/// here (network file systems, quotas).
int CloseFile(FileHandle file) noexcept;

IoResult ReadFile(FileHandle file, void* buffer, std::size_t count) noexcept;
IoResult WriteFile(FileHandle file, const void* buffer, std::size_t count) noexcept;
/// origin: 0 from the start, 1 from the current position, 2 from the end.
IoResult SeekFile(FileHandle file, std::int64_t offset, int origin) noexcept;
/// Size in bytes; 0 for files without a size (pipes, terminals).
IoResult FileSize(FileHandle file) noexcept;
/// Pushes the file's buffers to the disk.
int FlushFileBuffers(FileHandle file) noexcept;

/// The absolute form of a path, for messages: a relative path is joined to
/// the current directory; "." steps and repeated slashes are dropped, ".."
/// steps are kept, since taking one back by text can name a file that exists
/// when the folder before it does not ("nodir/../x"). Links are not followed.
std::string FullPath(const std::string& path);
/// The operating system's description of an error code, kInvalidNameError
/// included.
std::string ErrorText(int error);

} // namespace rt::os
