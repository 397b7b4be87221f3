/*
 * Covers the in-memory stream, the file stream and the full paths that file errors show. The
 * memory tests follow one position through reads, writes and seeks, including past the end. The
 * file tests work in temporary folders and compare complete messages, which join the path to the
 * system's reason. Platform conditions split the cases where Windows and Linux treat names, parent
 * steps or closing differently.
 */
#include "runtime/file_stream.h"
#include "ruzAzuruz/stream.h"

#include "support/failing_close.h"
#include "support/test_support.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

TEST(MemoryStream, ReadsWritesAndSeeks) {
    rt::TMemoryStream s("hello");
    EXPECT_EQ(s.Size(), 5);
    char buf[8] = {};
    EXPECT_EQ(s.Read(buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "hel");
    // Without this the write would start at position 3, where the read stopped, and overwrite
    // "lo".
    s.Seek(0, rt::SeekOrigin::End);
    s.WriteBuffer("!!", 2);
    EXPECT_EQ(s.DataString(), "hello!!");
    // The write left the position at 7, so two back is 5, the start of the "!!" just added.
    s.Seek(-2, rt::SeekOrigin::Current);
    EXPECT_EQ(s.Position(), 5);
    EXPECT_THROW(s.Seek(-1, rt::SeekOrigin::Begin), rt::EStreamError);
    s.Seek(0, rt::SeekOrigin::End);
    // Read may return fewer bytes than asked for, but ReadBuffer must fill the whole request, so a
    // single byte at the end already throws.
    EXPECT_THROW_MSG(s.ReadBuffer(buf, 1), rt::EReadError, "Stream read error");
}

TEST(MemoryStream, WritesOverwriteThenAppendAndLeaveZerosInAGap) {
    rt::TMemoryStream s("abcdef");
    s.Seek(4, rt::SeekOrigin::Begin);
    s.WriteBuffer("XYZ", 3); // two bytes over, one appended
    EXPECT_EQ(s.DataString(), "abcdXYZ");
    // The stream has 7 bytes, so seeking to 9 is allowed and changes nothing yet. The write then
    // puts "!" at offset 9 and zeros at 7 and 8, which makes 10 bytes.
    s.Seek(9, rt::SeekOrigin::Begin);
    s.WriteBuffer("!", 1);
    // The length is given because the text holds NULs, at which a plain literal would be cut off.
    EXPECT_EQ(s.DataString(), std::string("abcdXYZ\0\0!", 10));
    EXPECT_EQ(s.Position(), 10);
}

// Growing keeps what was written, however many times the buffer moves; a
// write the address space cannot hold fails without touching the stream.
TEST(MemoryStream, GrowsKeepingItsBytesAndRefusesAnImpossibleSize) {
    rt::TMemoryStream s;
    std::string expected;
    for (int i = 0; i < 100000; ++i) {
        const std::string piece = std::to_string(i) + ",";
        s.WriteBuffer(piece.data(), piece.size());
        expected += piece;
    }
    EXPECT_EQ(s.Data(), expected);
    // At this position even one more byte takes the needed size past INT64_MAX, so the write must
    // fail before it changes size or content.
    s.Seek(INT64_MAX, rt::SeekOrigin::Begin);
    EXPECT_THROW(s.WriteBuffer("x", 1), std::bad_alloc);
    EXPECT_EQ(s.Size(), static_cast<std::int64_t>(expected.size()));
    EXPECT_EQ(s.Data(), expected);
}

// A writer that fills the room at the end in place: only what it takes
// counts, and the room moves as the stream grows.
TEST(MemoryStream, AppendsWhatIsWrittenInItsRoom) {
    rt::TMemoryStream s("ab");
    s.Seek(0, rt::SeekOrigin::End);
    std::string expected = "ab";
    for (int i = 0; i < 1000; ++i) {
        // Room is asked for anew in each round, since growth may have moved the buffer and left
        // the earlier pointer dangling. A piece has at most 999 bytes here, so it and the extra
        // mark fit in the 4096.
        std::uint8_t* room = s.AppendRoom(4096);
        const std::string piece(static_cast<std::size_t>(i % 4000),
                                static_cast<char>('a' + i % 26));
        std::memcpy(room, piece.data(), piece.size());
        room[piece.size()] = '!'; // past what is taken: not part of the stream
        s.Append(piece.size());
        expected += piece;
    }
    EXPECT_EQ(s.Data(), expected);
    EXPECT_EQ(s.Position(), s.Size());
}

TEST(FileStream, CreateWriteReopenRead) {
    vela::test::TempDir dir;
    std::string path = dir.File("a.bin");
    {
        // The inner scope ends the writer's life, which closes the file before it is opened for
        // reading.
        auto f = rt::TFileStream::Create(path);
        f.WriteBuffer("abc", 3);
    }
    auto f = rt::TFileStream::OpenRead(path);
    EXPECT_EQ(f.Size(), 3);
    char buf[3];
    f.ReadBuffer(buf, 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    // At the end of the file Read reports 0 bytes and does not throw, unlike ReadBuffer.
    EXPECT_EQ(f.Read(buf, 1), 0u);
}

TEST(FileStream, ErrorsCarryTheAbsolutePathAndTheOsText) {
    vela::test::TempDir dir;
    // The separators are made native first because the message shows the path in that form and is
    // compared in full.
    std::string missing = vela::test::NativeSeparators(dir.File("no/such/dir/x.xml"));
    EXPECT_THROW_MSG(rt::TFileStream::OpenRead(missing), rt::EFOpenError,
                     "Cannot open file \"" + missing + "\". " + vela::test::NoSuchFolderText());
    EXPECT_THROW_MSG(rt::TFileStream::Create(missing), rt::EFCreateError,
                     "Cannot create file \"" + missing + "\". " + vela::test::NoSuchFolderText());
    // A folder exists but is no file to read, so it has to fail at opening and not at the first
    // read.
    EXPECT_THROW(rt::TFileStream::OpenRead(dir.Path().string()), rt::EFOpenError);
}

TEST(FileStream, WriteToAFullDeviceFails) {
    // On Linux this device can be opened, but writing to it fails for lack of space, which reaches
    // the error path without filling a disk.
    auto f = rt::TFileStream::Create("/dev/full");
    EXPECT_THROW_MSG(f.WriteBuffer("x", 1), rt::EWriteError, "Stream write error");
    EXPECT_NE(f.LastError(), 0);
}

TEST(FileStream, PathsAreProcessCodePageTextAndNamedInUtf8OnDisk) {
    VELA_LINUX_ONLY("Windows names files in UTF-16 (PathsAreNamedInUtf16OnDisk)");
    vela::test::TempDir dir;
    const std::string path = dir.File("caf\xE9 \x80.bin");
    {
        auto f = rt::TFileStream::Create(path);
        f.WriteBuffer("abc", 3);
        f.Close();
    }
    // The same name spelled in UTF-8: byte E9 of the code page became C3 A9 and byte 80, the euro
    // sign, became E2 82 AC.
    EXPECT_EQ(vela::test::ReadFileBytes(dir.File("caf\xC3\xA9 \xE2\x82\xAC.bin")), "abc");
    auto f = rt::TFileStream::OpenRead(path);
    EXPECT_EQ(f.Size(), 3);
}

#if defined(_WIN32)
TEST(FileStream, PathsAreNamedInUtf16OnDisk) {
    vela::test::TempDir dir;
    const std::string path = dir.File("caf") + "\xE9 \x80.bin";
    {
        auto f = rt::TFileStream::Create(path);
        f.WriteBuffer("abc", 3);
        f.Close();
    }
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / L"caf\u00E9 \u20AC.bin"));
    auto f = rt::TFileStream::OpenRead(path);
    EXPECT_EQ(f.Size(), 3);
}
#endif

// "?" is what the process code page makes of a character it lacks, so a path
// holding one is refused rather than taken for the file of that name.
TEST(FileStream, PathsHoldingAQuestionMarkAreRefused) {
    vela::test::TempDir dir;
#if !defined(_WIN32) // no Windows file name holds "?"
    // A file of exactly this name exists, so the refusals below cannot come from a missing file.
    vela::test::WriteFileBytes(dir.File("??????.xml"), "<a/>");
#endif
    const std::string reason = rt::OsErrorMessage(rt::os::kInvalidNameError);
    EXPECT_EQ(reason,
              "A file name cannot hold \"?\" (the code page's mark for a character it lacks)");
    const std::string existing = dir.File("??????.xml");
    EXPECT_THROW_MSG(rt::TFileStream::OpenRead(existing), rt::EFOpenError,
                     "Cannot open file \"" + existing + "\". " + reason);
    EXPECT_THROW_MSG(rt::TFileStream::Create(existing), rt::EFCreateError,
                     "Cannot create file \"" + existing + "\". " + reason);
#if !defined(_WIN32)
    // The refused Create left the existing file alone; creating it would have emptied it.
    EXPECT_EQ(vela::test::ReadFileBytes(existing), "<a/>");
#endif
    const std::string fresh = dir.File("what?.xml");
    EXPECT_THROW_MSG(rt::TFileStream::Create(fresh), rt::EFCreateError,
                     "Cannot create file \"" + fresh + "\". " + reason);
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

#if !defined(_WIN32) // the failing close is a seam in front of Linux close(2)
TEST(FileStream, FailedCloseIsAWriteErrorWithThePathAndTheOsText) {
    vela::test::TempDir dir;
    const std::string path = dir.File("held.bin");
    // Makes the close of the file named held.bin fail with EDQUOT. It has to stand before the
    // stream is closed.
    vela::test::TFailingClose failing("held.bin", EDQUOT);
    auto f = rt::TFileStream::Create(path);
    f.WriteBuffer("abc", 3);
    // Some systems report a failed write only when the file is closed, so an explicit Close passes
    // the error on with the path.
    EXPECT_THROW_MSG(f.Close(), rt::EFWriteError,
                     "Cannot write file \"" + path + "\". " + rt::OsErrorMessage(EDQUOT));
    EXPECT_EQ(failing.Failures(), 1);
    // The handle went with the failed close: nothing is closed twice.
    EXPECT_NO_THROW(f.Close());
    EXPECT_EQ(failing.Failures(), 1);
}

TEST(FileStream, DestructorDropsAFailedClose) {
    vela::test::TempDir dir;
    vela::test::TFailingClose failing("dropped.bin", EIO);
    EXPECT_NO_THROW({ auto f = rt::TFileStream::Create(dir.File("dropped.bin")); });
    // A destructor has no way to report the error, so it is swallowed; the count proves that the
    // close was tried and did fail.
    EXPECT_EQ(failing.Failures(), 1);
}
#endif

TEST(FullPath, JoinsTheCurrentFolderAndKeepsParentSteps) {
    VELA_LINUX_ONLY("Windows takes parent steps out (FullPath.IsTheOsFullPathName)");
    const std::string cwd = std::filesystem::current_path().string();
    const struct {
        std::string path;
        std::string expected;
    } cases[] = {
        {"/a/b/../c/./d", "/a/b/../c/d"},
        {"/..", "/.."},
        {"/a//b/", "/a/b/"},
        {"/", "/"},
        {"x.xml", cwd + "/x.xml"},
        {"./nodir/../x.xml", cwd + "/nodir/../x.xml"},
        {"", cwd + "/"},
    };
    // Empty steps, "." steps and doubled slashes go, but ".." stays, because dropping it together
    // with the folder before it gives another path when that folder is missing or a symbolic link.
    // An empty path gives the current folder with a slash at its end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(rt::os::FullPath(c.path), c.expected);
    }
}

// Taking "nodir/.." back by text would show a file that exists.
TEST(FileStream, MessagesShowParentStepsAsGiven) {
    VELA_LINUX_ONLY("Windows itself takes \"nodir/..\" back by text when it opens a file");
    vela::test::TempDir dir;
    vela::test::WriteFileBytes(dir.File("x.xml"), "<a/>");
    const std::string path = dir.File("nodir/../x.xml");
    EXPECT_THROW_MSG(rt::TFileStream::OpenRead(path), rt::EFOpenError,
                     "Cannot open file \"" + path + "\". No such file or directory");
    EXPECT_THROW_MSG(rt::TFileStream::Create(path), rt::EFCreateError,
                     "Cannot create file \"" + path + "\". No such file or directory");
}

#if defined(_WIN32)
// Windows resolves "." and ".." by text when it opens a file, so the full path
// a message shows is the one the OS opened.
TEST(FullPath, IsTheOsFullPathName) {
    const std::string cwd = std::filesystem::current_path().string();
    // The first two characters are the drive, such as "C:", which a path that begins with a slash
    // but names no drive takes over. This needs a current folder on a lettered drive.
    const std::string drive = cwd.substr(0, 2);
    const struct {
        std::string path;
        std::string expected;
    } cases[] = {
        {"/a/b/../c/./d", drive + "\\a\\c\\d"}, {"/a//b/", drive + "\\a\\b\\"},
        {"C:\\x\\..\\y.xml", "C:\\y.xml"},      {"x.xml", cwd + "\\x.xml"},
        {"./nodir/../x.xml", cwd + "\\x.xml"},  {"", cwd + "\\"},
        {"what?.xml", cwd + "\\what?.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(rt::os::FullPath(c.path), c.expected);
    }
}
#endif

} // namespace
