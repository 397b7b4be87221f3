#include "fuzz/targets/xml_tree.h"

#include "fuzz/targets/fuzz_values.h"

#include <utility>
#include <vector>

namespace vela::fuzz {
namespace {

// Kind and payload bytes: exact for every kind, and unlike the value's text
// never an error (a date-time far out of range has no text).
std::string ValueText(const rt::Variant& value) {
    return "(" + DescribeVariant(value) + ")";
}

// What one node shows apart from its children.
std::string Describe(ruz::IXmlNode& node, bool instructionAttributes) {
    std::string text = std::to_string(node.NodeKind()) + " <" + node.NameText() + "> " +
                       ValueText(node.ReadNodeValue());
    if (!instructionAttributes && node.NodeKind() == ruz::kInstructionNode)
        return text;
    const std::int32_t count = node.AttributeCount();
    for (std::int32_t i = 0; i < count; ++i)
        text += " " + node.AttributeNameAt(i) + "=" +
                ValueText(node.ReadVariantAttrById(node.AttributeIdAt(i), rt::Variant()));
    return text;
}

} // namespace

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
