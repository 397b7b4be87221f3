// RapidXML: parses in place, so a load copies the text into a buffer the
// document keeps (the caller's bytes are not the parser's to change).
#include "library.h"

#include <rapidxml/rapidxml.hpp>
#include <rapidxml/rapidxml_print.hpp>

#include <cstring>
#include <iterator>

namespace bench {

namespace {

using TNode = const rapidxml::xml_node<>*;

class TRapidxml final : public TLibrary {
public:
    std::string Name() const override { return "rapidxml"; }
    std::string Version() const override { return ""; }

    void Load(std::string_view input) override {
        // Left uninitialized since the copy fills it at once. The extra byte is for the
        // terminator: 5 bytes of input take 6, with the zero at index 5.
        buffer_ = std::make_unique_for_overwrite<char[]>(input.size() + 1);
        std::memcpy(buffer_.get(), input.data(), input.size());
        // The parser finds the end of the text by this zero, which a string_view does not promise.
        buffer_[input.size()] = '\0';
        document_ = std::make_unique<rapidxml::xml_document<>>();
        // Names and values in the tree point into buffer_, so the buffer must live as long as the
        // document. Malformed text makes parse throw by itself, so there is no result to test.
        document_->parse<rapidxml::parse_default>(buffer_.get());
    }

    TCounts Count() override {
        TCounts counts;
        // The lambdas state their return type because the library's functions return pointers to
        // non-const nodes, while the walk uses TNode throughout.
        VisitDescendants(
            static_cast<TNode>(document_.get()), [](TNode n) -> TNode { return n->first_node(); },
            [](TNode n) -> TNode { return n->next_sibling(); },
            [](TNode n) -> TNode { return n->parent(); },
            [&](TNode n) {
                if (n->type() != rapidxml::node_element)
                    return;
                ++counts.elements;
                for (auto* a = n->first_attribute(); a; a = a->next_attribute())
                    ++counts.attributes;
            });
        return counts;
    }

    std::size_t Save() override {
        std::string text;
        // Printing appends to the string through the iterator, so a timed save includes the
        // string's growth.
        rapidxml::print(std::back_inserter(text), *document_);
        return text.size();
    }

    void Free() override {
        // The tree goes before the text its nodes point into.
        document_.reset();
        buffer_.reset();
    }

private:
    // Declared before document_ and so destroyed after it, the same order as in Free.
    std::unique_ptr<char[]> buffer_;
    std::unique_ptr<rapidxml::xml_document<>> document_;
};

const bool registered = RegisterLibrary(
    11, []() -> std::unique_ptr<TLibrary> { return std::make_unique<TRapidxml>(); });

} // namespace

} // namespace bench
