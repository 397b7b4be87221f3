// The ordinary load operations take the binary form by its signature.
#include "tests/xml/binary_test_helpers.h"

#include "support/test_support.h"
#include "xml/internal/name_table.h"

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

TEST(BinaryLoad, ARepeatedAttributeNameReplacesTheFirstValueInItsPlace) {
    // Images are written with each name once, but a load takes any image:
    // a name given again replaces the value of its first entry, below and
    // beyond the size from which a node's attributes are indexed (12).
    const std::string letters = "abcdefghijklmnopq";
    const struct {
        const char* names; // one letter per attribute, in image order
        const char* kept;  // the names in the node's order
    } cases[] = {
        {"ab", "ab"},
        {"aa", "a"},
        {"aba", "ab"},
        {"abcb", "abc"},
        {"abcdefghijkl", "abcdefghijkl"},
        {"abcdefghijkla", "abcdefghijkl"},
        {"abcdefghijklm", "abcdefghijklm"},
        {"abcdefghijklma", "abcdefghijklm"},
        {"abcdefghijklmm", "abcdefghijklm"},
        {"abcdefghijklmnopq", "abcdefghijklmnopq"},
        {"abcdefghijklmnopqqa", "abcdefghijklmnopq"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names);
        // The names' section, then the document (no attributes, one child)
        // and its element "a", every attribute's value its place in the
        // image as text.
        const auto packed = [](std::uint32_t value) {
            return ruz::test::Written(
                [&](TBinXmlWriter& w) { w.WritePackedInt(static_cast<std::int32_t>(value)); });
        };
        std::string image = ruz::test::Header() + packed(letters.size());
        for (char letter : letters)
            image += std::string("\x01") + letter;
        image += packed(0) + packed(1) + "\x01" + packed(NameHash("a")) + packed(0);
        const std::string names = c.names;
        image += packed(static_cast<std::uint32_t>(names.size()));
        for (std::size_t i = 0; i < names.size(); ++i) {
            image += packed(NameHash(names.substr(i, 1)));
            const std::string value = std::to_string(i);
            image += ruz::test::Written([&](TBinXmlWriter& w) { w.WriteStringValue(value); });
        }
        image += packed(0);

        Ref<IXmlDocument> doc = NewXmlDocument();
        doc->ReadBinaryFromString(image);
        Ref<IXmlElement> element = doc->DocumentElement();
        std::string kept;
        for (std::int32_t i = 0; i < element->AttributeCount(); ++i) {
            const XmlAttribute attribute = element->AttributeAt(i);
            kept += attribute.name;
            // The value of the name's last place in the image.
            EXPECT_EQ(attribute.value.StringView(), std::to_string(names.rfind(attribute.name)));
            EXPECT_EQ(element->ReadStringAttr(attribute.name, ""), attribute.value.StringView());
        }
        EXPECT_EQ(kept, c.kept);
    }
}

} // namespace
