// File services on Windows.
#include "runtime/os_file.h"

#include "runtime/windows/os_text.h"

#include <new>

namespace rt::os {
namespace {

HANDLE ToHandle(FileHandle file) noexcept {
    return reinterpret_cast<HANDLE>(file);
}

FileHandle OpenPath(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                    int& error) noexcept {
    std::wstring osPath;
    try {
        if (!AnsiPathToOs(path, osPath, error))
            return kInvalidFile;
    } catch (const std::bad_alloc&) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        return kInvalidFile;
    }
    // Not inheritable: a child process started meanwhile must not keep the
    // data file open (or locked) after we have closed it.
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, FALSE};
    HANDLE handle = ::CreateFileW(osPath.c_str(), access, share, &security, disposition,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = LastError();
        return kInvalidFile;
    }
    error = 0;
    return reinterpret_cast<FileHandle>(handle);
}

// ReadFile and WriteFile take a 32-bit count; larger requests are served in
// pieces, as a short read or write, which every caller handles.
DWORD ClampCount(std::size_t count) noexcept {
    constexpr std::size_t kMaxChunk = std::size_t(1) << 30;
    return static_cast<DWORD>(count < kMaxChunk ? count : kMaxChunk);
}

} // namespace

FileHandle OpenFileForRead(const std::string& path, int& error) noexcept {
    // A directory does not open here (no FILE_FLAG_BACKUP_SEMANTICS): the OS
    // refuses it with "access denied".
    return OpenPath(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, error);
}

FileHandle CreateFileForWrite(const std::string& path, int& error) noexcept {
    // The only writer: no other handle may write the file or delete it while
    // it is written. Readers may look (a host following a log, a test).
    return OpenPath(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, error);
}

int CloseFile(FileHandle file) noexcept {
    if (file == kInvalidFile)
        return 0;
    return ::CloseHandle(ToHandle(file)) ? 0 : LastError();
}

IoResult ReadFile(FileHandle file, void* buffer, std::size_t count) noexcept {
    DWORD done = 0;
    if (!::ReadFile(ToHandle(file), buffer, ClampCount(count), &done, nullptr)) {
        const int error = LastError();
        // The writer of a pipe has closed its end: that is the end of input.
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
            return {0, 0};
        return {0, error};
    }
    return {static_cast<std::int64_t>(done), 0};
}

IoResult WriteFile(FileHandle file, const void* buffer, std::size_t count) noexcept {
    DWORD done = 0;
    if (!::WriteFile(ToHandle(file), buffer, ClampCount(count), &done, nullptr))
        return {0, LastError()};
    return {static_cast<std::int64_t>(done), 0};
}

IoResult SeekFile(FileHandle file, std::int64_t offset, int origin) noexcept {
    const DWORD method = origin == 0 ? FILE_BEGIN : origin == 1 ? FILE_CURRENT : FILE_END;
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    if (!::SetFilePointerEx(ToHandle(file), distance, &position, method))
        return {0, LastError()};
    return {static_cast<std::int64_t>(position.QuadPart), 0};
}

IoResult FileSize(FileHandle file) noexcept {
    if (::GetFileType(ToHandle(file)) != FILE_TYPE_DISK)
        return {0, 0};
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(ToHandle(file), &size))
        return {0, LastError()};
    return {static_cast<std::int64_t>(size.QuadPart), 0};
}

int FlushFileBuffers(FileHandle file) noexcept {
    return ::FlushFileBuffers(ToHandle(file)) ? 0 : LastError();
}

std::string FullPath(const std::string& path) {
    if (path.find('\0') != std::string::npos)
        return path;
    // The OS's own rule, which is also how it opens the file: "." and ".."
    // steps are taken out by text, and both slashes separate. An empty path
    // names the current folder, as on every platform.
    const std::wstring osPath = path.empty() ? std::wstring(L".\\") : AnsiToOsText(path);
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = ::GetFullPathNameW(osPath.c_str(), static_cast<DWORD>(full.size()),
                                          full.data(), nullptr);
        if (length == 0)
            return path;
        if (length < full.size()) {
            full.resize(length);
            return OsTextToAnsi(full);
        }
        full.resize(length);
    }
}

std::string ErrorText(int error) {
    if (error == kInvalidNameError)
        return "A file name cannot hold \"?\" (the code page's mark for a character it lacks)";
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || text == nullptr)
        return "Unknown error " + std::to_string(error);
    std::string result;
    try {
        result = OsTextToAnsi(std::wstring_view(text, length));
    } catch (...) {
        ::LocalFree(text);
        throw;
    }
    ::LocalFree(text);
    // The system's texts end with a line break.
    while (!result.empty() && (result.back() == '\r' || result.back() == '\n'))
        result.pop_back();
    return result;
}

} // namespace rt::os
