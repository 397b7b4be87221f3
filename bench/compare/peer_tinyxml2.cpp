// tinyxml2: a DOM with a memory pool per node kind.
#include "library.h"

#include <tinyxml2.h>

#include <stdexcept>

namespace bench {

namespace {

using TNode = const tinyxml2::XMLNode*;

class TTinyxml2 final : public TLibrary {
public:
    std::string Name() const override { return "tinyxml2"; }
    std::string Version() const override {
        return std::to_string(TIXML2_MAJOR_VERSION) + "." + std::to_string(TIXML2_MINOR_VERSION) +
               "." + std::to_string(TIXML2_PATCH_VERSION);
    }

    // It takes every "<?" for an XML declaration, and accepts those only
    // before anything else in the document.
    std::string KnownLimit(std::string_view text) const override {
        // Looks for the first tag that opens an element, stepping over "<?" and "<!" before it. In
        // "<?xml?><!--c--><a><?p?></a>" it passes offsets 0 and 7 and stops at 15; the "<?" at 18
        // then makes the document a rejected one.
        std::size_t root = text.find('<');
        // The size test comes before the look at the next character, so a "<" at the very end
        // stops the loop without reading past the text.
        while (root != std::string_view::npos && root + 1 < text.size() &&
               (text[root + 1] == '?' || text[root + 1] == '!'))
            root = text.find('<', root + 1);
        // An empty answer means no known limit, and the document is left for Load to try.
        if (root == std::string_view::npos || text.find("<?", root) == std::string_view::npos)
            return {};
        return "rejects processing instructions after the prologue";
    }

    void Load(std::string_view input) override {
        // Each load starts from a new document, whose pools are therefore created and filled
        // within the timed load.
        document_ = std::make_unique<tinyxml2::XMLDocument>();
        // The length is passed, so the input needs no terminating zero. An empty input is an error
        // too and throws.
        if (document_->Parse(input.data(), input.size()) != tinyxml2::XML_SUCCESS)
            throw std::runtime_error(document_->ErrorStr());
    }

    TCounts Count() override {
        TCounts counts;
        // Cast to a const node pointer so that the start and the results of the three link
        // functions share one type.
        VisitDescendants(
            static_cast<TNode>(document_.get()), [](TNode n) { return n->FirstChild(); },
            [](TNode n) { return n->NextSibling(); }, [](TNode n) { return n->Parent(); },
            [&](TNode n) {
                // Gives null for every other node kind, the document included, so this is both the
                // test and the conversion.
                const tinyxml2::XMLElement* element = n->ToElement();
                if (!element)
                    return;
                ++counts.elements;
                for (auto* a = element->FirstAttribute(); a; a = a->Next())
                    ++counts.attributes;
            });
        return counts;
    }

    std::size_t Save() override {
        // Made without a file, the printer collects the text in memory.
        tinyxml2::XMLPrinter printer;
        document_->Print(&printer);
        return static_cast<std::size_t>(printer.CStrSize() - 1); // without its terminating zero
    }

    void Free() override { document_.reset(); }

private:
    std::unique_ptr<tinyxml2::XMLDocument> document_;
};

const bool registered = RegisterLibrary(
    12, []() -> std::unique_ptr<TLibrary> { return std::make_unique<TTinyxml2>(); });

} // namespace

} // namespace bench
