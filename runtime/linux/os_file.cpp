// File services on Linux.
#include "runtime/os_file.h"

#include "runtime/linux/os_text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace rt::os {

namespace {

// Opens the file the process-code-page `path` names, as `open` with `flags`.
int OpenPath(const std::string& path, int flags, int& error) noexcept {
    std::string osPath;
    try {
        if (!AnsiPathToOs(path, osPath, error))
            return -1;
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
        return -1;
    }
    int fd;
    do {
        fd = ::open(osPath.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    error = fd < 0 ? errno : 0;
    return fd;
}

} // namespace

FileHandle OpenFileForRead(const std::string& path, int& error) noexcept {
    const int fd = OpenPath(path, O_RDONLY, error);
    if (fd < 0)
        return kInvalidFile;
    // A directory opens on Linux but cannot be read as a file.
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        error = EISDIR;
        return kInvalidFile;
    }
    return fd;
}

FileHandle CreateFileForWrite(const std::string& path, int& error) noexcept {
    const int fd = OpenPath(path, O_RDWR | O_CREAT | O_TRUNC, error);
    return fd < 0 ? kInvalidFile : fd;
}

int CloseFile(FileHandle file) noexcept {
    if (file == kInvalidFile)
        return 0;
    // Not retried on EINTR: Linux has released the descriptor by then, and a
    // second close could hit one another thread has just opened. Whether the
    // data reached the file is not known, so EINTR counts as a failure.
    return ::close(static_cast<int>(file)) == 0 ? 0 : errno;
}

IoResult ReadFile(FileHandle file, void* buffer, std::size_t count) noexcept {
    ssize_t n;
    do {
        n = ::read(static_cast<int>(file), buffer, count);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return {0, errno};
    return {n, 0};
}

IoResult WriteFile(FileHandle file, const void* buffer, std::size_t count) noexcept {
    ssize_t n;
    do {
        n = ::write(static_cast<int>(file), buffer, count);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return {0, errno};
    return {n, 0};
}

IoResult SeekFile(FileHandle file, std::int64_t offset, int origin) noexcept {
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    off_t pos = ::lseek(static_cast<int>(file), static_cast<off_t>(offset), whence);
    if (pos < 0)
        return {0, errno};
    return {pos, 0};
}

IoResult FileSize(FileHandle file) noexcept {
    struct stat info;
    if (::fstat(static_cast<int>(file), &info) != 0)
        return {0, errno};
    if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode))
        return {0, 0};
    return {static_cast<std::int64_t>(info.st_size), 0};
}

int FlushFileBuffers(FileHandle file) noexcept {
    return ::fsync(static_cast<int>(file)) == 0 ? 0 : errno;
}

std::string FullPath(const std::string& path) {
    std::string joined;
    if (!path.empty() && path[0] == '/') {
        joined = path;
    } else {
        std::vector<char> cwd(4096);
        while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
            if (errno != ERANGE || cwd.size() > (1u << 20))
                return path;
            cwd.resize(cwd.size() * 2);
        }
        joined = OsTextToAnsi(cwd.data());
        if (joined.empty() || joined.back() != '/')
            joined += '/';
        joined += path;
    }
    // "." steps and empty ones name the folder they stand in, so dropping them
    // never changes which file the path names; ".." steps are left alone.
    std::string result;
    result.reserve(joined.size() + 1);
    const std::string_view text(joined);
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t slash = text.find('/', pos);
        if (slash == std::string_view::npos)
            slash = text.size();
        const std::string_view step = text.substr(pos, slash - pos);
        if (!step.empty() && step != ".") {
            result.push_back('/');
            result.append(step);
        }
        pos = slash + 1;
    }
    if (result.empty() || joined.back() == '/')
        result.push_back('/');
    return result;
}

std::string ErrorText(int error) {
    if (error == kInvalidNameError)
        return "A file name cannot hold \"?\" (the code page's mark for a character it lacks)";
    char buffer[256];
    // The GNU variant may return a static string instead of filling buffer.
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    return text ? std::string(text) : std::string("Unknown error ") + std::to_string(error);
}

} // namespace rt::os
