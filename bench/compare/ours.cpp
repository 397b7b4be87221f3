// Our library, twice: loading and saving text XML, and loading and saving
// its binary form (made from the same text, so the tree is the same).
#include "library.h"

#include "ruzAzuruz/ruzAzuruz.h"
#include "ruzAzuruz/stream.h"

namespace bench {

namespace {

// One reference is all the state. The binary variant derives from this class and replaces the
// reading and writing, while counting, freeing and the cache release are inherited and work on the
// same document_.
class TOurs : public TLibrary {
public:
    std::string Name() const override { return "ours"; }
    std::string Version() const override { return "(ruzAzuruz, this tree)"; }
    bool IsOurs() const override { return true; }

    void Load(std::string_view input) override {
        // Each load makes a new document, so the cost of creating it is part of the timed load.
        document_ = ruz::NewXmlDocument();
        document_->ReadFromString(input);
    }

    TCounts Count() override {
        TCounts counts;
        // Only a node list is at hand, no sibling links: a stack of the nodes
        // still to visit.
        std::vector<ruz::Ref<ruz::IXmlNode>> pending{document_};
        // Nodes leave from the back, so siblings are visited in reverse; the totals do not depend
        // on the order.
        while (!pending.empty()) {
            // Moved out before the pop: the local reference keeps the node usable while its
            // children are pushed into the same vector.
            ruz::Ref<ruz::IXmlNode> node = std::move(pending.back());
            pending.pop_back();
            if (node->NodeKind() == ruz::kElementNode) {
                ++counts.elements;
                counts.attributes += node->AttributeCount();
            }
            ruz::Ref<ruz::IXmlNodeList> children = node->ChildList();
            for (std::int32_t i = 0, n = children->ItemCount(); i < n; ++i)
                pending.push_back(children->ItemAt(i));
        }
        return counts;
    }

    std::size_t Save() override {
        rt::TMemoryStream stream;
        document_->WriteToStream(stream);
        // The stream lives and dies inside the call, so a timed save covers both its growth and
        // its destruction.
        return static_cast<std::size_t>(stream.Size());
    }

    void Free() override { document_ = nullptr; }
    void ReleaseCaches() override { ruz::TrimXmlMemory(); }

protected:
    // Protected because TOursBinary puts its own document here, where the inherited Count and Free
    // find it.
    ruz::Ref<ruz::IXmlDocument> document_;
};

class TOursBinary final : public TOurs {
public:
    std::string Name() const override { return "ours, binary form"; }
    std::string Version() const override { return ""; }

    // Parses the text into a temporary document and returns its binary image. document_ stays
    // untouched, and the result is what this class's Load expects in place of the text.
    std::string InputFrom(const std::string& text) override {
        ruz::Ref<ruz::IXmlDocument> document = ruz::NewXmlDocument();
        document->ReadFromString(text);
        return document->BinaryImage();
    }

    void Load(std::string_view input) override {
        document_ = ruz::NewXmlDocument();
        document_->ReadBinaryFromString(input);
    }

    std::size_t Save() override {
        rt::TMemoryStream stream;
        document_->WriteBinaryToStream(stream, 0);
        return static_cast<std::size_t>(stream.Size());
    }
};

// The initializer is run for its side effect, the registration at program start. PrintRatios takes
// the first run as ours, so it depends on the text form preceding the others.
const bool registeredText =
    RegisterLibrary(0, []() -> std::unique_ptr<TLibrary> { return std::make_unique<TOurs>(); });
const bool registeredBinary = RegisterLibrary(
    1, []() -> std::unique_ptr<TLibrary> { return std::make_unique<TOursBinary>(); });

} // namespace

} // namespace bench
