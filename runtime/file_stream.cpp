/*
 * Implements a stream over one operating system file handle that the object owns alone: the two
 * factories obtain it, a move hands it over, and Close or the destructor gives it up through
 * Release. Failures to open, create, seek or close are raised, while a failed Read or Write
 * returns 0 and keeps the error for LastError. A writer finishes with Close, since the destructor
 * drops the closing error.
 */
#include "runtime/file_stream.h"

#include "runtime/format.h"
#include "ruzAzuruz/exception.h"

namespace rt {

std::string OsErrorMessage(int error) {
    std::string text = os::ErrorText(error);
    // The cast keeps bytes from 0x80 up, negative where char is signed, from passing as control
    // characters and being cut off.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= 32 || text.back() == '.'))
        text.pop_back();
    return text;
}

TFileStream TFileStream::OpenRead(const std::string& path) {
    int error = 0;
    os::FileHandle handle = os::OpenFileForRead(path, error);
    if (handle == os::kInvalidFile)
        Raise<EFOpenError>("Cannot open file \"%s\". %s",
                           {os::FullPath(path), OsErrorMessage(error)});
    return TFileStream(handle, path);
}

TFileStream TFileStream::Create(const std::string& path) {
    int error = 0;
    os::FileHandle handle = os::CreateFileForWrite(path, error);
    if (handle == os::kInvalidFile)
        Raise<EFCreateError>("Cannot create file \"%s\". %s",
                             {os::FullPath(path), OsErrorMessage(error)});
    return TFileStream(handle, path);
}

TFileStream::TFileStream(TFileStream&& other) noexcept
    : handle_(other.handle_), path_(std::move(other.path_)), lastError_(other.lastError_) {
    other.handle_ = os::kInvalidFile;
}

TFileStream& TFileStream::operator=(TFileStream&& other) noexcept {
    // Moving a stream onto itself would otherwise close the handle it is about to keep.
    if (this != &other) {
        (void)Release();
        handle_ = other.handle_;
        path_ = std::move(other.path_);
        lastError_ = other.lastError_;
        other.handle_ = os::kInvalidFile;
    }
    return *this;
}

// A destructor that runs after a failure must not raise a second error; a
// writer that got this far without one has called Close.
TFileStream::~TFileStream() {
    (void)Release();
}

int TFileStream::Release() noexcept {
    const int error = os::CloseFile(handle_);
    // Cleared even when closing failed, so the destructor that runs after Close does not close the
    // same handle again.
    handle_ = os::kInvalidFile;
    return error;
}

void TFileStream::Close() {
    if (const int error = Release(); error != 0)
        Raise<EFWriteError>("Cannot write file \"%s\". %s",
                            {os::FullPath(path_), OsErrorMessage(error)});
}

std::int64_t TFileStream::Size() {
    os::IoResult r = os::FileSize(handle_);
    return r.Ok() ? r.value : 0;
}

std::int64_t TFileStream::Position() {
    // A move by zero bytes from the current position reports where the file stands; a failure
    // reads as 0.
    os::IoResult r = os::SeekFile(handle_, 0, 1);
    return r.Ok() ? r.value : 0;
}

std::int64_t TFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
    int how = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? 1 : 2;
    os::IoResult r = os::SeekFile(handle_, offset, how);
    if (!r.Ok())
        throw EStreamError("Stream seek error");
    return r.value;
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    os::IoResult r = os::ReadFile(handle_, buffer, count);
    if (!r.Ok()) {
        // The 0 returned here also stands for the end of the file; the stored error tells them
        // apart, and a later success does not reset it.
        lastError_ = r.error;
        return 0;
    }
    return static_cast<std::size_t>(r.value);
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
    os::IoResult r = os::WriteFile(handle_, buffer, count);
    if (!r.Ok()) {
        lastError_ = r.error;
        return 0;
    }
    return static_cast<std::size_t>(r.value);
}

int TFileStream::Flush() noexcept {
    return os::FlushFileBuffers(handle_);
}

} // namespace rt
