// Helpers shared by the test programs.
#pragma once

#include "runtime/codepage.h"
#include "runtime/datetime.h"
#include "ruzAzuruz/exception.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// Expects `statement` to raise exactly the error kind `Kind` with the message
// `expected` (compared as whole texts). A result it would give is dropped.
#define EXPECT_THROW_MSG(statement, Kind, expected)                                                \
    do {                                                                                           \
        try {                                                                                      \
            static_cast<void>(statement);                                                          \
            ADD_FAILURE() << "no error raised by " #statement;                                     \
        } catch (const Kind& error_) {                                                             \
            EXPECT_EQ(std::string(error_.ClassName()), ::vela::test::BareName(#Kind));             \
            EXPECT_EQ(error_.Message(), std::string(expected));                                    \
        }                                                                                          \
    } while (0)

// Skips the rest of a test on Windows, where what it checks does not exist
// or cannot be brought about; `reason` says which.
#if defined(_WIN32)
#define VELA_LINUX_ONLY(reason) GTEST_SKIP() << "Linux only: " << (reason)
#else
#define VELA_LINUX_ONLY(reason) static_cast<void>(0)
#endif

namespace vela::test {

/// The parts of a date and time, for tables of cases.
inline rt::DateTimeParts DateParts(int year, int month, int day, int hour = 0, int minute = 0,
                                   int second = 0, int ms = 0) {
    rt::DateTimeParts parts;
    parts.year = year;
    parts.month = month;
    parts.day = day;
    parts.hour = hour;
    parts.minute = minute;
    parts.second = second;
    parts.millisecond = ms;
    return parts;
}

/// The serial value of a date and time that must encode.
inline double Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                   int ms = 0) {
    double value = 0;
    EXPECT_TRUE(
        rt::TryEncodeDateTime(DateParts(year, month, day, hour, minute, second, ms), value));
    return value;
}

/// "rt::EFOpenError" -> "EFOpenError": the class name an error reports.
inline std::string BareName(const std::string& qualified) {
    auto colon = qualified.rfind(':');
    return colon == std::string::npos ? qualified : qualified.substr(colon + 1);
}

/// Sets the process code page for the life of the object, then puts back
/// the one before (the suite runs in Windows-1252 unless a test says so).
class ScopedCodePage {
public:
    explicit ScopedCodePage(std::uint16_t codePage) : before_(rt::ProcessCodePage()) {
        rt::SetProcessCodePage(codePage);
    }
    ScopedCodePage(const ScopedCodePage&) = delete;
    ScopedCodePage& operator=(const ScopedCodePage&) = delete;
    ~ScopedCodePage() { rt::SetProcessCodePage(before_); }

private:
    std::uint16_t before_;
};

/// A fresh directory below the system's temporary folder, removed with
/// everything in it when the object goes.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& Path() const noexcept { return path_; }
    /// The path of `name` inside the directory, as text.
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

/// The OS's text, as messages show it, for a file that does not exist and
/// for a path through a folder that does not exist: one text on Linux, two
/// on Windows.
std::string NoSuchFileText();
std::string NoSuchFolderText();

/// `path` with the separator the OS's full paths use: unchanged on Linux,
/// every "/" as "\\" on Windows.
std::string NativeSeparators(std::string path);

/// A program that waits a minute and one that ends at once with exit code
/// 0, as arguments for TChildProcess::Start: other processes for tests to
/// watch and end.
std::vector<std::string> WaitingProgram();
std::vector<std::string> EndingProgram();

/// The exit code TChildProcess::Kill leaves: -9 (SIGKILL) on Linux, 1 on
/// Windows.
#if defined(_WIN32)
inline constexpr int kKilledExitCode = 1;
#else
inline constexpr int kKilledExitCode = -9;
#endif

/// Whole-file read and write, bytes unchanged.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

/// Pieces of UTF-8 at the edges of what is well-formed, and faults next to
/// them (overlong forms, surrogates, beyond U+10FFFF, stray and missing
/// continuation bytes, sequences the text's end cuts), for the checks of
/// UTF-8 to be held against a sequence-by-sequence reading.
inline const std::vector<std::string>& Utf8EdgePieces() {
    static const std::vector<std::string> pieces = {"\xC3\xA9",
                                                    "\xE2\x82\xAC",
                                                    "\xF0\x9F\x98\x80",
                                                    "\xF4\x8F\xBF\xBF",
                                                    "\xE0\xA0\x80",
                                                    "\xED\x9F\xBF",
                                                    "\xEE\x80\x80",
                                                    "\xEF\xBF\xBF",
                                                    "\xF0\x90\x80\x80",
                                                    "\xC2\x80",
                                                    "\xDF\xBF",
                                                    "\xC3",
                                                    "\xE2\x82",
                                                    "\xF0\x9F\x98",
                                                    "\x80",
                                                    "\xBF",
                                                    "\xC0\x80",
                                                    "\xC1\xBF",
                                                    "\xE0\x9F\xBF",
                                                    "\xED\xA0\x80",
                                                    "\xF0\x8F\xBF\xBF",
                                                    "\xF4\x90\x80\x80",
                                                    "\xF5\x80\x80\x80",
                                                    "\xFF",
                                                    "\xC3\x41",
                                                    "\xE2\x41\xAC",
                                                    "\xE2\x82\x41",
                                                    "\xE2\x28\xA1",
                                                    "\xC3\xA9\xA9",
                                                    "\xC3\xC3\xA9",
                                                    "\xF0\x9F\x98\x80\x80"};
    return pieces;
}

} // namespace vela::test
