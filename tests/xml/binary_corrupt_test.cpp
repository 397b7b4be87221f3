// Damaged images: every failure is a clear error, never a crash, a read out
// of bounds or an allocation sized by an unchecked count.
#include "tests/xml/binary_test_helpers.h"

#include "support/test_support.h"
#include "xml/binary/load.h"
#include "xml/binary/tree.h"

namespace {

using namespace ruz;
using ruz::test::Header;
using ruz::test::Hex;
using ruz::test::RichDocument;
using ruz::test::ToHex;

// A section without names, then the document's body.
std::string ImageOfBody(const std::string& body) {
    return Header() + Hex("00") + body;
}

TEST(BinaryCorrupt, EveryTruncationFailsWithErrorReadingData) {
    Ref<IXmlDocument> rich = RichDocument();
    for (std::int32_t options : {0, 1}) {
        SCOPED_TRACE(options);
        rt::TMemoryStream stream;
        rich->WriteBinaryToStream(stream, options);
        const std::string image = stream.DataString();
        Ref<IXmlDocument> doc = NewXmlDocument();
        for (std::size_t size = 0; size < image.size(); ++size) {
            SCOPED_TRACE(size);
            const std::string_view prefix(image.data(), size);
            EXPECT_THROW_MSG(doc->ReadBinaryFromString(prefix), rt::Exception,
                             "Error reading data");
            if (size < kBinarySignature.size())
                continue;
            // The stream reader, handed the stream just past the signature.
            rt::TViewStream view(prefix);
            view.Seek(static_cast<std::int64_t>(kBinarySignature.size()), rt::SeekOrigin::Begin);
            EXPECT_THROW_MSG(LoadBinaryFromStream(AsDocument(ruz::test::Object(doc)), view),
                             rt::Exception, "Error reading data");
        }
        doc->ReadBinaryFromString(image);
        EXPECT_EQ(doc->BinaryImage(), rich->BinaryImage());
    }
}

TEST(BinaryCorrupt, AFailedReadKeepsWhatWasReadBefore) {
    Ref<IXmlDocument> source = NewXmlDocument();
    source->AddElement("first")->AddTextNode("one");
    source->AddElement("second")->AddTextNode("two");
    const std::string image = source->BinaryImage();
    Ref<IXmlDocument> doc = NewXmlDocument();
    EXPECT_THROW_MSG(doc->ReadBinaryFromString(image.substr(0, image.size() - 2)), rt::Exception,
                     "Error reading data");
    // The second element had joined the document before its content failed.
    EXPECT_EQ(ruz::test::ChildNames(doc), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(doc->ChildList()->ItemAt(0)->ReadText(), "one");
    // The text whose value was cut joined its element too, empty.
    Ref<IXmlNodeList> cut = doc->ChildList()->ItemAt(1)->ChildList();
    ASSERT_EQ(cut->ItemCount(), 1);
    EXPECT_EQ(cut->ItemAt(0)->NodeKind(), kTextNode);
    EXPECT_EQ(cut->ItemAt(0)->ReadText(), "");
}

TEST(BinaryCorrupt, SingleByteDamageNeverCrashes) {
    Ref<IXmlDocument> rich = RichDocument();
    for (std::int32_t options : {0, 1}) {
        rt::TMemoryStream stream;
        rich->WriteBinaryToStream(stream, options);
        const std::string image = stream.DataString();
        Ref<IXmlDocument> doc = NewXmlDocument();
        for (std::size_t at = kBinarySignature.size(); at < image.size(); ++at) {
            const auto original = static_cast<unsigned char>(image[at]);
            for (unsigned char value :
                 {0x00, 0x01, 0x06, 0x7F, 0x80, 0xFE, 0xFF, original ^ 0x01, original ^ 0x80}) {
                std::string damaged = image;
                damaged[at] = static_cast<char>(value);
                bool loaded = true;
                try {
                    doc->ReadBinaryFromString(damaged);
                } catch (const rt::Exception&) {
                    loaded = false; // a clear error is what damage may lead to
                }
                if (loaded) { // whatever was read can be written again
                    EXPECT_NO_THROW(doc->BinaryImage()) << at << " " << int(value);
                }
            }
        }
    }
}

TEST(BinaryCorrupt, CountsBeyondTheBytesLeftFailBeforeAnythingIsSized) {
    const struct {
        const char* what;
        std::string image;
    } cases[] = {
        {"name count", Header() + Hex("FF FF FF FF 7F")},
        {"name length", Header() + Hex("01 FF 00 00 00 10 61")},
        {"wide name length", Header(1) + Hex("01 03 61 00 62 00")},
        {"attribute count", ImageOfBody(Hex("FF FF FF FF 7F"))},
        {"child count", ImageOfBody(Hex("00 FF FF FF FF 7F"))},
        {"child count of an element", ImageOfBody(Hex("00 01 01 00 00 00 7E 01"))},
        {"string value length", ImageOfBody(Hex("00 01 02 81 00 FF FF FF FF 7F"))},
        {"wide string value length", ImageOfBody(Hex("00 01 02 08 02 41 00"))},
        {"byte array length", ImageOfBody(Hex("00 01 02 A0 11 04 01 02 03"))},
        {"CDATA length", ImageOfBody(Hex("00 01 03 05 61"))},
        {"negative name count", Header() + Hex("FF FF FF FF FF")},
        {"negative attribute count", ImageOfBody(Hex("FF FE FF FF FF"))},
        {"negative child count", ImageOfBody(Hex("00 FF FF FF FF FF"))},
        {"negative string length", ImageOfBody(Hex("00 01 02 81 00 FF FF FF FF FF"))},
        {"negative byte count", ImageOfBody(Hex("00 01 02 A0 11 FF 00 00 00 80"))},
        {"shorter than the signature", "< binary"},
        {"no options word", Header().substr(0, 16)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<IXmlDocument> doc = NewXmlDocument();
        EXPECT_THROW_MSG(doc->ReadBinaryFromString(c.image), rt::Exception, "Error reading data");
    }
}

TEST(BinaryCorrupt, NestedListsCannotPromiseMoreNodesThanTheImageHolds) {
    // Each list announces as many nodes as the bytes left could hold, and
    // its first node opens the next such list. One by one the counts fit;
    // together they cannot, and reserving room for them all would take
    // memory quadratic in the size of the image.
    const int kCount = 1000;
    std::string body = Hex("00") + Hex("83 E8"); // document: 0 attributes, 1000 children
    for (int level = 0; level < 3; ++level)
        body += Hex("01 00 00 00 83 E8"); // element: no name, unassigned, 0 attributes
    body += std::string(2 * kCount, '\0');
    Ref<IXmlDocument> doc = NewXmlDocument();
    EXPECT_THROW_MSG(doc->ReadBinaryFromString(ImageOfBody(body)), rt::Exception,
                     "Error reading data");
}

TEST(BinaryCorrupt, UnknownNodeKindsAreErrors) {
    for (const char* kind : {"00", "06", "07", "FF"}) {
        SCOPED_TRACE(kind);
        Ref<IXmlDocument> doc = NewXmlDocument();
        EXPECT_THROW_MSG(doc->ReadBinaryFromString(
                             ImageOfBody(Hex("00 01") + Hex(kind) + Hex("00 00 00 00 00"))),
                         rt::Exception, "Error reading binary XML: incorrect node-type");
    }
}

TEST(BinaryCorrupt, ADocumentInsideAListCannotBeWritten) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    Ref<IXmlElement> root = doc->AddElement("r");
    root->AttachChild(NewXmlDocument()); // goes in as a copy: a document node
    ASSERT_EQ(root->ChildList()->ItemAt(0)->NodeKind(), kDocumentNode);
    EXPECT_THROW_MSG(doc->BinaryImage(), rt::Exception,
                     "Error writing binary XML: incorrect node-type");
    // The stream keeps what was written, up to the kind byte.
    rt::TMemoryStream stream;
    EXPECT_THROW_MSG(doc->WriteBinaryToStream(stream, 0), rt::Exception,
                     "Error writing binary XML: incorrect node-type");
    const std::string written = stream.DataString();
    EXPECT_EQ(written.substr(0, kBinarySignature.size()), kBinarySignature);
    EXPECT_EQ(ToHex(written.substr(written.size() - 8)), "00 01 01 72 00 00 01 06");
}

TEST(BinaryCorrupt, TheSignatureIsNotCheckedAgainAndTrailingBytesAreIgnored) {
    const std::string image = RichDocument()->BinaryImage();
    std::string other = image + "trailing bytes";
    other.replace(0, kBinarySignature.size(), "not a sig here");
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->ReadBinaryFromString(other);
    EXPECT_EQ(doc->BinaryImage(), image);
}

} // namespace
