// libxml2: a DOM of linked C structures. Whitespace-only text between
// elements is dropped, as our library and the other DOMs do by default.
#include "library.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlversion.h>

#include <climits>
#include <stdexcept>

namespace bench {

namespace {

// Owns the tree through a raw pointer, so each path that gives it up goes through Free.
class TLibxml2 final : public TLibrary {
public:
    // The parser's global set-up happens here, before any load is timed, so that it does not count
    // as part of a first load.
    TLibxml2() { xmlInitParser(); }
    ~TLibxml2() override { Free(); }

    std::string Name() const override { return "libxml2"; }
    std::string Version() const override { return LIBXML_DOTTED_VERSION; }

    // Expects Free to have run since the last load, because the pointer is overwritten without
    // releasing what it held.
    void Load(std::string_view input) override {
        if (input.size() > INT_MAX)
            throw std::runtime_error("document too large for xmlReadMemory");
        // NOERROR and NOWARNING: a rejected document is reported here, not
        // printed by the library's default handler.
        document_ = xmlReadMemory(input.data(), static_cast<int>(input.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR |
                                      XML_PARSE_NOWARNING);
        // A null document is the sign of failure. The last-error record, or its message, may be
        // null too, hence the fallback text.
        if (!document_) {
            const xmlError* error = xmlGetLastError();
            throw std::runtime_error(error && error->message ? error->message : "not loaded");
        }
    }

    TCounts Count() override {
        TCounts counts;
        // An xmlDoc starts with the same link fields as an xmlNode, so the cast lets the walk
        // begin at the document itself.
        VisitDescendants(
            reinterpret_cast<xmlNodePtr>(document_), [](xmlNodePtr n) { return n->children; },
            [](xmlNodePtr n) { return n->next; }, [](xmlNodePtr n) { return n->parent; },
            [&](xmlNodePtr n) {
                // Must come before properties is read: that field belongs to elements, and other
                // node kinds have a different layout there.
                if (n->type != XML_ELEMENT_NODE)
                    return;
                ++counts.elements;
                // Namespace declarations sit in a separate list, so an element with one xmlns
                // declaration and one plain attribute adds 1.
                for (xmlAttrPtr a = n->properties; a; a = a->next)
                    ++counts.attributes;
            });
        return counts;
    }

    std::size_t Save() override {
        xmlChar* text = nullptr;
        int size = 0;
        // The last argument asks for indented output. The library allocates the text, so it has to
        // go back through xmlFree; size is its length in bytes.
        xmlDocDumpFormatMemoryEnc(document_, &text, &size, "UTF-8", 1);
        xmlFree(text);
        return static_cast<std::size_t>(size);
    }

    void Free() override {
        if (document_)
            xmlFreeDoc(document_);
        // Cleared so that a second Free, or the destructor after one, finds nothing to release.
        document_ = nullptr;
    }

private:
    xmlDocPtr document_ = nullptr;
};

const bool registered =
    RegisterLibrary(14, []() -> std::unique_ptr<TLibrary> { return std::make_unique<TLibxml2>(); });

} // namespace

} // namespace bench
