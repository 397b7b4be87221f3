#include "fuzz/targets/xml_tree.h"

#include "fuzz/targets/fuzz_input.h"
#include "fuzz/targets/fuzz_values.h"
#include "runtime/codepage.h"
#include "ruzAzuruz/exception.h"

#include <set>

#include <utility>
#include <vector>

namespace vela::fuzz {
namespace {

// Kind and payload bytes: exact for every kind, and unlike the value's text
// never an error (a date-time far out of range has no text).
std::string ValueText(const rt::Variant& value) {
    return "(" + DescribeVariant(value) + ")";
}

// An element's value is the text of its children when it has any, and a
// child's value may have no text; the error then stands for the value.
std::string NodeValueText(ruz::IXmlNode& node) {
    try {
        return ValueText(node.ReadNodeValue());
    } catch (const rt::Exception& error) {
        return "(error: " + error.Message() + ")";
    }
}

// What one node shows apart from its children.
std::string Describe(ruz::IXmlNode& node, bool instructionAttributes) {
    std::string text = std::to_string(static_cast<int>(node.NodeKind())) + " <" + node.NameText() +
                       "> " + NodeValueText(node);
    if (!instructionAttributes && node.NodeKind() == ruz::kInstructionNode)
        return text;
    const std::int32_t count = node.AttributeCount();
    for (std::int32_t i = 0; i < count; ++i)
        text += " " + node.AttributeNameAt(i) + "=" +
                ValueText(node.ReadVariantAttrById(node.AttributeIdAt(i), rt::Variant()));
    return text;
}

// A reader of the image's name section; running out of bytes gives zeros.
class NameSectionReader {
public:
    explicit NameSectionReader(std::string_view bytes) : input_(bytes) {}

    std::int32_t PackedInt() {
        const std::uint8_t first = input_.Byte();
        if (first < 0x80)
            return first;
        if (first == 0xFF)
            return input_.Scalar<std::int32_t>();
        return ((first & 0x7F) << 8) | input_.Byte();
    }
    std::string Name(bool wide) {
        const std::int32_t count = PackedInt();
        if (count <= 0)
            return {};
        if (!wide)
            return rt::WideToAnsi(rt::CodePageToWide(
                rt::CodePageUtf8, input_.Bytes(static_cast<std::size_t>(count))));
        std::u16string units;
        for (std::int32_t i = 0; i < count && !input_.Empty(); ++i)
            units += static_cast<char16_t>(input_.Scalar<std::uint16_t>());
        return rt::WideToAnsi(units);
    }
    bool Empty() const { return input_.Empty(); }

private:
    TFuzzInput input_;
};

std::uint32_t NameHash(std::string_view name) {
    std::uint32_t h = 0;
    for (char c : name)
        h = h + ((h << 6) ^ static_cast<unsigned char>(c));
    return h;
}

} // namespace

bool BinaryNamesAmbiguous(std::string_view image) {
    constexpr std::size_t kSignatureSize = 14;
    if (image.size() < kSignatureSize + 4)
        return false;
    const bool wide = (static_cast<unsigned char>(image[kSignatureSize]) & 1) != 0;
    NameSectionReader reader(image.substr(kSignatureSize + 4));
    const std::int32_t count = reader.PackedInt();
    std::set<std::uint32_t> hashes{0};
    std::set<std::string> names;
    for (std::int32_t i = 0; i < count && !reader.Empty(); ++i) {
        const std::string name = reader.Name(wide);
        // The same name twice is interned once and harms nothing.
        if (names.insert(name).second && !hashes.insert(NameHash(name)).second)
            return true;
    }
    return false;
}

std::string TreeDifference(ruz::IXmlNode& a, ruz::IXmlNode& b, bool instructionAttributes) {
    std::vector<std::pair<ruz::Ref<ruz::IXmlNode>, ruz::Ref<ruz::IXmlNode>>> pending;
    pending.emplace_back(ruz::Ref<ruz::IXmlNode>(&a), ruz::Ref<ruz::IXmlNode>(&b));
    while (!pending.empty()) {
        auto [x, y] = std::move(pending.back());
        pending.pop_back();
        const std::string left = Describe(*x, instructionAttributes);
        const std::string right = Describe(*y, instructionAttributes);
        if (left != right)
            return "node " + x->PathText() + ": [" + left + "] against [" + right + "]";
        const ruz::Ref<ruz::IXmlNodeList> xs = x->ChildList(), ys = y->ChildList();
        const std::int32_t count = xs->ItemCount();
        if (count != ys->ItemCount())
            return "node " + x->PathText() + ": " + std::to_string(count) + " children against " +
                   std::to_string(ys->ItemCount());
        for (std::int32_t i = count - 1; i >= 0; --i)
            pending.emplace_back(xs->ItemAt(i), ys->ItemAt(i));
    }
    return {};
}

} // namespace vela::fuzz
