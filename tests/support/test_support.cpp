/*
 * Gives tests a scratch directory, raw file access, and the error texts, separators and child
 * commands that differ between Windows and other systems. TempDir makes its directory in the
 * constructor and removes it in the destructor, so files below it last only as long as the object.
 * The platform functions exist in two sets with the same signatures, one compiled per build, so
 * callers need no conditionals of their own.
 */
#include "support/test_support.h"

#include "runtime/file_stream.h"

#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

namespace vela::test {

TempDir::TempDir() {
    std::random_device device;
    std::mt19937_64 random(device());
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        std::ostringstream name;
        name << "vela-test-" << std::hex << random();
        path_ = base / name.str();
        // create_directory returns false when the name is already taken, so a clash draws another
        // name; any other failure throws and ends the loop.
        if (std::filesystem::create_directory(path_))
            break;
    }
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the test program.
    std::filesystem::remove_all(path_, ignored);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives the same empty string as an empty file.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

#if defined(_WIN32)
// ERROR_FILE_NOT_FOUND and ERROR_PATH_NOT_FOUND; the texts are the OS's.
std::string NoSuchFileText() {
    return rt::OsErrorMessage(2);
}
std::string NoSuchFolderText() {
    return rt::OsErrorMessage(3);
}
std::string NativeSeparators(std::string path) {
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}
std::vector<std::string> WaitingProgram() {
    return {VELA_WAIT_PROBE_PATH, "60"};
}
std::vector<std::string> EndingProgram() {
    return {VELA_WAIT_PROBE_PATH, "0"};
}
#else
std::string NoSuchFileText() {
    return "No such file or directory";
}
std::string NoSuchFolderText() {
    return "No such file or directory";
}
std::string NativeSeparators(std::string path) {
    return path;
}
std::vector<std::string> WaitingProgram() {
    return {"sleep", "60"};
}
std::vector<std::string> EndingProgram() {
    return {"true"};
}
#endif

} // namespace vela::test
