// Helpers shared by the test programs.
#pragma once

#include "runtime/exception.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// Expects `statement` to raise exactly the error kind `Kind` with the message
// `expected` (compared as whole texts).
#define EXPECT_THROW_MSG(statement, Kind, expected)                                                \
    do {                                                                                           \
        try {                                                                                      \
            statement;                                                                             \
            ADD_FAILURE() << "no error raised by " #statement;                                     \
        } catch (const Kind& error_) {                                                             \
            EXPECT_EQ(std::string(error_.ClassName()), ::vela::test::BareName(#Kind));             \
            EXPECT_EQ(error_.Message(), std::string(expected));                                    \
        }                                                                                          \
    } while (0)

namespace vela::test {

/// "rt::EFOpenError" -> "EFOpenError": the class name an error reports.
inline std::string BareName(const std::string& qualified) {
    auto colon = qualified.rfind(':');
    return colon == std::string::npos ? qualified : qualified.substr(colon + 1);
}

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

/// Whole-file read and write, bytes unchanged.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

} // namespace vela::test
