/*
 * Checks that buffering stays invisible to the caller: contents, positions, seeks and errors must
 * be those of a plain file. Each test on contents writes a generated byte pattern to a temporary
 * folder, reads it back through the stream and compares it with the same bytes in memory.
 */
#include "runtime/buffered_file_stream.h"

#include "support/test_support.h"

#include <filesystem>

namespace {

using vela::test::TempDir;
using vela::test::WriteFileBytes;

std::string Pattern(std::size_t size) {
    // The term i * 7 alone repeats every 256 bytes; i / 251 shifts it, so a block read from the
    // wrong place shows. Byte 0 is 0, while byte 256 is 1792 + 1, which is 1 after the cast.
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

TEST(BufferedFileStream, ByteByByteReadsGiveTheFileWithExactPositions) {
    TempDir dir;
    const std::string path = dir.File("data.bin");
    // Three full buffers and 17 bytes more, so the last fill is a short one.
    const std::string bytes = Pattern(3 * rt::TBufferedFileStream::kBufferSize + 17);
    WriteFileBytes(path, bytes);
    rt::TBufferedFileStream file = rt::TBufferedFileStream::OpenRead(path);
    EXPECT_EQ(file.Size(), static_cast<std::int64_t>(bytes.size()));
    std::string read;
    char c;
    while (file.Read(&c, 1) == 1) {
        read += c;
        if (read.size() % 10007 == 0) {
            // The position must count the bytes handed out, not those fetched ahead into the
            // buffer.
            ASSERT_EQ(file.Position(), static_cast<std::int64_t>(read.size()));
        }
    }
    EXPECT_EQ(read, bytes);
    EXPECT_EQ(file.Position(), file.Size());
}

TEST(BufferedFileStream, SeeksFromWhereTheCallerStands) {
    TempDir dir;
    const std::string path = dir.File("data.bin");
    const std::string bytes = Pattern(100000);
    WriteFileBytes(path, bytes);
    rt::TBufferedFileStream file = rt::TBufferedFileStream::OpenRead(path);
    char head[14];
    file.ReadBuffer(head, sizeof head);
    // 14 bytes were read, so 14 back is 0, however far the buffer has read ahead.
    EXPECT_EQ(file.Seek(-14, rt::SeekOrigin::Current), 0);
    char again[14];
    file.ReadBuffer(again, sizeof again);
    EXPECT_EQ(std::string(again, 14), bytes.substr(0, 14));
    EXPECT_EQ(file.Seek(-10, rt::SeekOrigin::End), 99990);
    char tail[20];
    // Read may return less than asked, here 10 of 20 at the end of the file.
    EXPECT_EQ(file.Read(tail, sizeof tail), 10u);
    EXPECT_EQ(std::string(tail, 10), bytes.substr(99990));
    // A large read bypasses the buffer.
    file.Seek(5, rt::SeekOrigin::Begin);
    std::string large(rt::TBufferedFileStream::kBufferSize, '\0');
    file.ReadBuffer(large.data(), large.size());
    EXPECT_EQ(large, bytes.substr(5, large.size()));
    EXPECT_EQ(file.Position(), static_cast<std::int64_t>(5 + large.size()));
    // Writing to a stream opened for reading reports 0 bytes written and does not raise.
    EXPECT_EQ(file.Write("x", 1), 0u);
}

TEST(BufferedFileStream, OpenAndReadFailuresAreErrors) {
    // The error names the full path even though a relative name was passed.
    const std::string missing = (std::filesystem::current_path() / "no-such-file.bin").string();
    EXPECT_THROW_MSG(rt::TBufferedFileStream::OpenRead("no-such-file.bin"), rt::EFOpenError,
                     "Cannot open file \"" + missing + "\". " + vela::test::NoSuchFileText());
    // Memory that is not mapped cannot be read: the file opens, the read
    // fails, and that must not read as an empty file.
    VELA_LINUX_ONLY("/proc");
    const std::string mem = "/proc/self/mem";
    if (!std::filesystem::exists(mem))
        GTEST_SKIP() << "no " << mem;
    rt::TBufferedFileStream file = rt::TBufferedFileStream::OpenRead(mem);
    char c;
    EXPECT_THROW_MSG(file.Read(&c, 1), rt::EReadError,
                     "Cannot read file \"/proc/self/mem\". Input/output error");
}

} // namespace
