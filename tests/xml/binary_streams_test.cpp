// The binary form through streams and files: buffering, positions, write
// failures and the file operations.
#include "tests/xml/binary_test_helpers.h"

#include "runtime/file_stream.h"
#include "support/test_support.h"
#include "xml/binary/load.h"
#include "xml/binary/tree.h"

#include <cerrno>
#include <vector>

namespace {

using namespace ruz;
using ruz::test::RichDocument;
using ruz::test::ToHex;

/// A memory stream that records the size of every Read and Write, takes at
/// most `writeLimit` bytes, and may claim to be larger than it is.
class TProbeStream final : public rt::TStream {
public:
    explicit TProbeStream(std::string bytes = {}) : inner_(bytes) {}

    // The claimed size is the real size plus extraSize, so a reader that trusts Size() asks for
    // bytes that Read cannot deliver.
    std::int64_t Size() override { return inner_.Size() + extraSize; }
    std::int64_t Position() override { return inner_.Position(); }
    std::int64_t Seek(std::int64_t offset, rt::SeekOrigin origin) override {
        return inner_.Seek(offset, origin);
    }
    std::size_t Read(void* buffer, std::size_t count) override {
        // Records the size asked for, not the size delivered, so the tests see how the reader
        // batches its requests.
        reads.push_back(count);
        return inner_.Read(buffer, count);
    }
    std::size_t Write(const void* buffer, std::size_t count) override {
        writes.push_back(count);
        // The limit is on the total held, not on one call: with a limit of 20 and 18 bytes held,
        // room is 2. The inner min keeps the unsigned subtraction from wrapping if more than the
        // limit is already held.
        const std::size_t room = writeLimit - std::min(writeLimit, Data().size());
        // A short write is reported through the returned count alone; turning it into an exception
        // is left to the caller.
        return inner_.Write(buffer, std::min(count, room));
    }
    std::string Data() const { return inner_.DataString(); }

    std::vector<std::size_t> reads;
    std::vector<std::size_t> writes;
    std::size_t writeLimit = SIZE_MAX;
    std::int64_t extraSize = 0;

private:
    rt::TMemoryStream inner_;
};

/// A document of about `bytes` bytes in the binary form, in many small nodes
/// and a few long texts.
Ref<IXmlDocument> LargeDocument(std::size_t bytes) {
    // The row loop counts 24 bytes a row, so 400000 gives 16667 rows. The long text comes on top
    // of `bytes`, which is therefore an estimate and not an exact size.
    Ref<IXmlDocument> doc = NewXmlDocument();
    Ref<IXmlElement> root = doc->AddElement("root");
    root->AddTextNode(std::string(100000, 'L')); // longer than a buffer
    for (std::size_t i = 0; i * 24 < bytes; ++i) {
        Ref<IXmlElement> row = root->AddElement("row");
        row->WriteIntAttr("id", static_cast<std::int32_t>(i));
        row->AddTextNode("value " + std::to_string(i));
    }
    return doc;
}

/// Reads the image through a stream reader with the given buffer size.
Ref<IXmlDocument> ReadThroughStream(const std::string& image, std::size_t bufferSize) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    rt::TViewStream stream(image);
    // The stream readers expect the signature to be consumed already, so the stream is placed just
    // behind it.
    stream.Seek(static_cast<std::int64_t>(kBinarySignature.size()), rt::SeekOrigin::Begin);
    TStmXmlReader reader(stream, bufferSize);
    TXmlDocument& object = AsDocument(ruz::test::Object(doc));
    // Names come before the body in the image, so the document's name table must be filled first;
    // both calls continue on the same reader.
    ReadNames(TableOf(object), reader);
    ReadBody(object, reader);
    return doc;
}

// Small buffers make values straddle refills: with a size of 1, every value of several bytes does.
// The 300-byte text exceeds all the sizes tried but the last. Both trees are compared as new
// images made by BinaryImage, so the options of the stream that was read do not matter.
TEST(BinaryStreams, TheStreamReaderGivesTheSameTreeWhateverItsBufferSize) {
    Ref<IXmlDocument> rich = RichDocument();
    rich->DocumentElement()->AddTextNode(std::string(300, 'x')); // longer than small buffers
    for (std::int32_t options : {0, 1}) {
        rt::TMemoryStream stream;
        rich->WriteBinaryToStream(stream, options);
        for (std::size_t bufferSize : {1, 2, 7, 64, 65536}) {
            SCOPED_TRACE(bufferSize);
            EXPECT_EQ(ToHex(ReadThroughStream(stream.DataString(), bufferSize)->BinaryImage()),
                      ToHex(rich->BinaryImage()));
        }
    }
}

TEST(BinaryStreams, TheStreamReaderRefillsInLargeReads) {
    const std::string image = LargeDocument(400000)->BinaryImage();
    // Guards the test itself: an image that fitted in one or two buffers would say little about
    // refills.
    ASSERT_GT(image.size(), 4 * kBinaryBufferSize);
    TProbeStream stream(image);
    stream.Seek(static_cast<std::int64_t>(kBinarySignature.size()), rt::SeekOrigin::Begin);
    Ref<IXmlDocument> doc = NewXmlDocument();
    LoadBinaryFromStream(AsDocument(ruz::test::Object(doc)), stream);
    EXPECT_EQ(doc->BinaryImage(), image);
    // Only the read that reaches the end of the stream may be short.
    std::size_t small = 0;
    for (std::size_t count : stream.reads)
        small += count < kBinaryBufferSize;
    EXPECT_LE(small, 1u) << stream.reads.size() << " reads";
}

// Surrounds the image with other bytes to show that loading works from the current position, not
// from offset 0, and stops at the end of the tree. The element added beforehand must vanish, since
// loading replaces what the document held.
TEST(BinaryStreams, TheStreamReaderStartsAtThePositionAndIgnoresWhatFollows) {
    const std::string image = RichDocument()->BinaryImage();
    const std::string junk = "junk before";
    const std::string bytes = junk + image + "and after";
    rt::TViewStream stream(bytes);
    stream.Seek(static_cast<std::int64_t>(junk.size() + kBinarySignature.size()),
                rt::SeekOrigin::Begin);
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->AddElement("replaced");
    LoadBinaryFromStream(AsDocument(ruz::test::Object(doc)), stream);
    EXPECT_EQ(doc->BinaryImage(), image);
}

TEST(BinaryStreams, AStreamThatDeliversLessThanItsSizeIsAReadError) {
    const std::string image = RichDocument()->BinaryImage();
    TProbeStream stream(image.substr(0, image.size() / 2));
    // Tops the claimed size up to that of the whole image: for 101 bytes, 50 are present and 51
    // are only claimed. The reader then meets the shortage during a read that the size had
    // promised, which must raise an error and not yield a partial tree.
    stream.extraSize = static_cast<std::int64_t>(image.size() - image.size() / 2);
    stream.Seek(static_cast<std::int64_t>(kBinarySignature.size()), rt::SeekOrigin::Begin);
    Ref<IXmlDocument> doc = NewXmlDocument();
    EXPECT_THROW_MSG(LoadBinaryFromStream(AsDocument(ruz::test::Object(doc)), stream),
                     rt::EReadError, "Stream read error");
}

// Follows a 32-byte buffer through its three ways out: making room for a large write, an explicit
// Flush, and the writer's destruction.
TEST(BinaryStreams, TheStreamWriterBuffersAndLetsLargeWritesBypass) {
    TProbeStream stream;
    {
        TStmXmlWriter writer(stream, 0, 32);
        EXPECT_TRUE(stream.writes.empty()); // the header waits in the buffer
        // The header is 18 bytes, a 14-byte signature and a 4-byte options word, so the length
        // byte makes 19. Another 40 would exceed 32, so the buffer goes out first to keep the
        // order; the text, larger than the whole buffer, then goes straight to the stream.
        writer.WriteUtf8Str(std::string(40, 'a'));
        // The length joined the header; the 40 bytes did not fit beside them.
        EXPECT_EQ(stream.writes, (std::vector<std::size_t>{19, 40}));
        writer.WritePackedInt(5);
        writer.Flush();
        EXPECT_EQ(stream.writes, (std::vector<std::size_t>{19, 40, 1}));
        writer.WritePackedInt(6);
    } // the rest is written when the writer goes
    EXPECT_EQ(stream.writes, (std::vector<std::size_t>{19, 40, 1, 1}));
    // Whatever the split into writes, the bytes are in call order: 0x28 is the length 40, and the
    // packed integers 5 and 6 take one byte each.
    EXPECT_EQ(stream.Data(), ruz::test::Header() + "\x28" + std::string(40, 'a') + "\x05\x06");
}

TEST(BinaryStreams, WritingStartsAtTheStreamPositionAndMatchesTheImage) {
    Ref<IXmlDocument> doc = LargeDocument(200000);
    rt::TMemoryStream stream;
    // Leaves the position at 3, so a writer that went back to the start would overwrite these
    // bytes.
    stream.Write("abc", 3);
    doc->WriteBinaryToStream(stream, 0);
    EXPECT_EQ(stream.Position(), stream.Size());
    EXPECT_TRUE(stream.DataString() == "abc" + doc->BinaryImage());
}

// Each limit picks a different place for the short write. A limit of 20 takes the 18-byte header
// and 2 bytes more, in a document small enough to wait for the last flush. With the large
// document, 50000 ends inside the 100000-byte text that skips the buffer, and 250000 ends among
// the small rows after it.
TEST(BinaryStreams, AStreamThatTakesTooLittleFailsWithTheStreamsError) {
    Ref<IXmlDocument> small = RichDocument();
    Ref<IXmlDocument> large = LargeDocument(200000);
    const struct {
        const char* what;
        Ref<IXmlDocument> doc;
        std::size_t limit;
    } cases[] = {
        {"at the final flush", small, 20},
        {"when the buffer is full", large, 250000},
        {"on a write that bypasses the buffer", large, 50000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TProbeStream stream;
        stream.writeLimit = c.limit;
        EXPECT_THROW_MSG(c.doc->WriteBinaryToStream(stream, 0), rt::EWriteError,
                         "Stream write error");
        // What was taken stays, and no byte reaches the stream twice.
        EXPECT_EQ(stream.Data(), c.doc->BinaryImage().substr(0, c.limit));
    }
}

// The second document is much smaller than the first, so any bytes left over from the old file
// would show in the comparison. The first save uses options 1 and is compared with a stream
// written with the same options, because BinaryImage takes no options.
TEST(BinaryStreams, WriteBinaryToFileReplacesTheFileWithTheImage) {
    vela::test::TempDir dir;
    const std::string path = dir.File("doc.bin");
    Ref<IXmlDocument> rich = RichDocument();
    rich->WriteBinaryToFile(path, 1);
    rt::TMemoryStream wide;
    rich->WriteBinaryToStream(wide, 1);
    EXPECT_EQ(vela::test::ReadFileBytes(path), wide.DataString());

    Ref<IXmlDocument> small = NewXmlDocument();
    small->AddElement("s");
    small->WriteBinaryToFile(path, 0);
    EXPECT_EQ(vela::test::ReadFileBytes(path), small->BinaryImage());

    // Reads the saved file back through a real file stream, again from just behind the signature.
    rt::TFileStream file = rt::TFileStream::OpenRead(path);
    file.Seek(static_cast<std::int64_t>(kBinarySignature.size()), rt::SeekOrigin::Begin);
    Ref<IXmlDocument> back = NewXmlDocument();
    LoadBinaryFromStream(AsDocument(ruz::test::Object(back)), file);
    EXPECT_EQ(back->DocumentElement()->NameText(), "s");
}

TEST(BinaryStreams, WriteBinaryToFileReportsAFileThatCannotBeCreated) {
    vela::test::TempDir dir;
    // The folder "missing" is never created, so creating the file must fail. The path is put in
    // native separators because the expected message quotes it.
    const std::string path = vela::test::NativeSeparators(dir.File("missing/doc.bin"));
    EXPECT_THROW_MSG(RichDocument()->WriteBinaryToFile(path, 0), rt::EFCreateError,
                     "Cannot create file \"" + path + "\". " + vela::test::NoSuchFolderText());
}

} // namespace
