// Standard input, output and error on Windows.
#include "runtime/std_channels.h"

#include "runtime/windows/os_text.h"

namespace rt::os {

int WriteStdChannel(StdChannel channel, std::string_view bytes) noexcept {
    HANDLE handle =
        ::GetStdHandle(channel == StdChannel::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    // A process started without that channel (a GUI parent, a detached
    // start) has nowhere to write to.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return ERROR_INVALID_HANDLE;
    while (!bytes.empty()) {
        constexpr std::size_t kMaxChunk = std::size_t(1) << 30;
        const DWORD count = static_cast<DWORD>(bytes.size() < kMaxChunk ? bytes.size() : kMaxChunk);
        DWORD done = 0;
        // Bytes go out unchanged, in the process code page: a console shows
        // them in its own output code page, a pipe passes them on as they are.
        if (!::WriteFile(handle, bytes.data(), count, &done, nullptr))
            return LastError(); // a reader that has gone: ERROR_NO_DATA or ERROR_BROKEN_PIPE
        if (done == 0)
            return ERROR_WRITE_FAULT;
        bytes.remove_prefix(done);
    }
    return 0;
}

int ReadStdInput(void* buffer, std::size_t count, std::size_t& got) noexcept {
    got = 0;
    HANDLE handle = ::GetStdHandle(STD_INPUT_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return ERROR_INVALID_HANDLE;
    constexpr std::size_t kMaxChunk = std::size_t(1) << 30;
    const DWORD wanted = static_cast<DWORD>(count < kMaxChunk ? count : kMaxChunk);
    DWORD done = 0;
    // The bytes as they come, whatever the C run time's mode for the
    // channel: a binary document read in text mode would lose its CRs.
    if (!::ReadFile(handle, buffer, wanted, &done, nullptr)) {
        const int error = LastError();
        // The writer of a pipe has closed it: that is its end.
        return error == ERROR_BROKEN_PIPE ? 0 : error;
    }
    got = done;
    return 0;
}

} // namespace rt::os
