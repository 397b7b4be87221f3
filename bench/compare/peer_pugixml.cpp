// pugixml: a DOM whose document owns its nodes in pages and keeps its own
// copy of the text.
#include "library.h"

#include <pugixml.hpp>

#include <stdexcept>

namespace bench {

namespace {

// Collects the output in memory. pugixml hands it over in pieces, so each call appends to what is
// already there.
class TStringWriter final : public pugi::xml_writer {
public:
    void write(const void* data, std::size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
    std::string text;
};

class TPugixml final : public TLibrary {
public:
    std::string Name() const override { return "pugixml"; }
    std::string Version() const override {
        // A value of 1140 gives 1140 / 1000 = 1 and 140 / 10 = 14, printed as "1.14"; the last
        // digit is dropped.
        return std::to_string(PUGIXML_VERSION / 1000) + "." +
               std::to_string(PUGIXML_VERSION % 1000 / 10);
    }

    void Load(std::string_view input) override {
        // A new document per load keeps its construction inside the timed load, and destroys any
        // document still held.
        document_ = std::make_unique<pugi::xml_document>();
        // load_buffer works on its own copy of the bytes, so the input stays unchanged and the
        // copying counts as load time.
        const pugi::xml_parse_result result = document_->load_buffer(input.data(), input.size());
        if (!result)
            throw std::runtime_error(std::string(result.description()) + " at offset " +
                                     std::to_string(result.offset));
    }

    TCounts Count() override {
        TCounts counts;
        // The document is itself a node, and nodes are small handles passed by value; a null
        // handle tests false, which ends a chain of children or siblings.
        VisitDescendants(
            static_cast<pugi::xml_node>(*document_),
            [](pugi::xml_node n) { return n.first_child(); },
            [](pugi::xml_node n) { return n.next_sibling(); },
            [](pugi::xml_node n) { return n.parent(); },
            [&](pugi::xml_node n) {
                // The document node, text and comments are passed over here.
                if (n.type() != pugi::node_element)
                    return;
                ++counts.elements;
                for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
                    ++counts.attributes;
            });
        return counts;
    }

    // Uses the default format, which indents, so the size returned can differ from that of the
    // input.
    std::size_t Save() override {
        TStringWriter writer;
        document_->save(writer);
        return writer.text.size();
    }

    // Destroying the document releases the whole tree at once; with none loaded this does nothing.
    void Free() override { document_.reset(); }

private:
    std::unique_ptr<pugi::xml_document> document_;
};

const bool registered =
    RegisterLibrary(10, []() -> std::unique_ptr<TLibrary> { return std::make_unique<TPugixml>(); });

} // namespace

} // namespace bench
