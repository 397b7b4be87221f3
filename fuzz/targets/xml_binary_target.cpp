// The binary form read from untrusted bytes. The input is what follows the
// signature; it is read through ReadBinaryFromString, through ReadFromString
// and through ReadFromStream, which must agree (same tree, same error). What
// was read, completely or not, is written in both binary options and read
// again unchanged, and written as text.
#include "fuzz/targets/fuzz_check.h"
#include "fuzz/targets/fuzz_targets.h"
#include "fuzz/targets/xml_tree.h"
#include "ruzAzuruz/exception.h"
#include "ruzAzuruz/ruzAzuruz.h"
#include "ruzAzuruz/stream.h"

#include <functional>

namespace vela::fuzz {
namespace {

constexpr std::string_view kSignature = "< binary-xml >";

struct Load {
    ruz::Ref<ruz::IXmlDocument> document = ruz::NewXmlDocument();
    std::string error; ///< empty when the load succeeded
};

Load LoadWith(const std::function<void(ruz::IXmlDocument&)>& read) {
    Load load;
    try {
        read(*load.document);
    } catch (const rt::Exception& error) {
        load.error = std::string(error.ClassName()) + ": " + error.Message();
    }
    return load;
}

void CheckSameLoad(const Load& a, const Load& b, std::string_view how) {
    VELA_FUZZ_CHECK(a.error == b.error,
                    std::string(how) + ": [" + a.error + "] against [" + b.error + "]");
    const std::string difference = TreeDifference(*a.document, *b.document);
    VELA_FUZZ_CHECK(difference.empty(), std::string(how) + ": " + difference);
}

} // namespace

void FuzzXmlBinary(std::string_view input) {
    const std::string data = std::string(kSignature) + std::string(input);
    const Load direct = LoadWith([&](ruz::IXmlDocument& d) { d.ReadBinaryFromString(data); });
    // The other two loads take the signature alone for text.
    if (!input.empty()) {
        CheckSameLoad(direct, LoadWith([&](ruz::IXmlDocument& d) { d.ReadFromString(data); }),
                      "ReadFromString");
        CheckSameLoad(direct, LoadWith([&](ruz::IXmlDocument& d) {
                          rt::TViewStream stream(data);
                          d.ReadFromStream(stream);
                      }),
                      "ReadFromStream");
    }

    for (const std::int32_t options : {0, 1}) {
        rt::TMemoryStream image;
        direct.document->WriteBinaryToStream(image, options);
        if (options == 0)
            VELA_FUZZ_CHECK(image.DataString() == direct.document->BinaryImage(),
                            "the image differs from the stream form");
        const Load again =
            LoadWith([&](ruz::IXmlDocument& d) { d.ReadBinaryFromString(image.DataString()); });
        VELA_FUZZ_CHECK(again.error.empty(),
                        "options " + std::to_string(options) +
                            ": the written form does not read: " + again.error);
        if (BinaryNamesAmbiguous(image.DataString()))
            continue;
        const std::string difference = TreeDifference(*direct.document, *again.document);
        VELA_FUZZ_CHECK(difference.empty(),
                        "options " + std::to_string(options) + ": " + difference);
    }

    // Names and values from the binary form need not make well-formed text,
    // and some values have no text at all (a date-time out of range), so
    // writing may fail, but only with an error.
    try {
        rt::TMemoryStream text;
        direct.document->WriteToStream(text);
    } catch (const rt::Exception&) {
    }
    try {
        direct.document->MarkupText();
    } catch (const rt::Exception&) {
    }
}

} // namespace vela::fuzz
