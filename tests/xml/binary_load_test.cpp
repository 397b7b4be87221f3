// The ordinary load operations take the binary form by its signature.
#include "tests/xml/binary_test_helpers.h"

#include "support/test_support.h"

namespace {

using namespace ruz;
using ruz::test::RichDocument;
using ruz::test::ToHex;

TEST(BinaryLoad, StringsStreamsAndFilesStartingWithTheSignatureLoadAsBinary) {
    Ref<IXmlDocument> rich = RichDocument();
    const std::string expected = rich->BinaryImage();
    vela::test::TempDir dir;
    for (std::int32_t options : {0, 1}) {
        SCOPED_TRACE(options);
        rt::TMemoryStream stream;
        rich->WriteBinaryToStream(stream, options);
        const std::string image = stream.DataString();

        Ref<IXmlDocument> doc = NewXmlDocument();
        doc->ReadFromString(image);
        EXPECT_EQ(ToHex(doc->BinaryImage()), ToHex(expected));

        // From where the stream stands; what stands before is not looked at.
        rt::TMemoryStream prefixed("text before" + image);
        prefixed.Seek(11, rt::SeekOrigin::Begin);
        doc = NewXmlDocument();
        doc->ReadFromStream(prefixed);
        EXPECT_EQ(ToHex(doc->BinaryImage()), ToHex(expected));

        const std::string path = dir.File("doc" + std::to_string(options) + ".bin");
        rich->WriteBinaryToFile(path, options);
        doc = NewXmlDocument();
        doc->ReadFromFile(path);
        EXPECT_EQ(ToHex(doc->BinaryImage()), ToHex(expected));
        EXPECT_EQ(ToHex(OpenXmlDocumentFile(path)->BinaryImage()), ToHex(expected));
    }
}

TEST(BinaryLoad, ATruncatedFileFailsWithErrorReadingData) {
    vela::test::TempDir dir;
    const std::string path = dir.File("cut.bin");
    const std::string image = RichDocument()->BinaryImage();
    vela::test::WriteFileBytes(path, image.substr(0, image.size() - 1));
    EXPECT_THROW_MSG(OpenXmlDocumentFile(path), rt::Exception, "Error reading data");
    vela::test::WriteFileBytes(path, image.substr(0, 15));
    EXPECT_THROW_MSG(OpenXmlDocumentFile(path), rt::Exception, "Error reading data");
}

TEST(BinaryLoad, TheSignatureAloneIsParsedAsText) {
    // Fourteen characters are not more than the signature: the text parser
    // reads them, as it reads them with anything but the signature after.
    const std::string signature(kBinarySignature);
    std::string textError;
    try {
        NewXmlDocument()->ReadFromString(signature);
        ADD_FAILURE() << "the signature alone was accepted";
    } catch (const rt::Exception& error) {
        textError = error.Message();
    }
    EXPECT_NE(textError, "Error reading data");
    EXPECT_NE(textError.find('['), std::string::npos) << textError; // a position: the parser's

    rt::TMemoryStream stream(signature);
    EXPECT_THROW_MSG(NewXmlDocument()->ReadFromStream(stream), rt::Exception, textError);
}

} // namespace
