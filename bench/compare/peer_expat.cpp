// Expat: a streaming parser that keeps no document. A load is the whole
// parse with a handler that only counts, so it is the floor for reading the
// text, not a DOM's equal.
#include "library.h"

#include <expat.h>

#include <climits>
#include <stdexcept>

namespace bench {

namespace {

class TExpat final : public TLibrary {
public:
    std::string Name() const override { return "expat (no tree)"; }
    std::string Version() const override {
        const XML_Expat_Version v = XML_ExpatVersionInfo();
        return std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
               std::to_string(v.micro);
    }
    bool KeepsDocument() const override { return false; }

    void Load(std::string_view input) override {
        if (input.size() > INT_MAX)
            throw std::runtime_error("document too large for one XML_Parse call");
        counts_ = {};
        std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(
            XML_ParserCreate(nullptr), &XML_ParserFree);
        if (!parser)
            throw std::bad_alloc();
        XML_SetUserData(parser.get(), &counts_);
        XML_SetStartElementHandler(parser.get(), &OnStartElement);
        if (XML_Parse(parser.get(), input.data(), static_cast<int>(input.size()), XML_TRUE) !=
            XML_STATUS_OK)
            throw std::runtime_error(std::string(XML_ErrorString(XML_GetErrorCode(parser.get()))) +
                                     " at line " +
                                     std::to_string(XML_GetCurrentLineNumber(parser.get())));
    }

    TCounts Count() override { return counts_; }
    std::size_t Save() override { return 0; }
    void Free() override {}

private:
    static void XMLCALL OnStartElement(void* context, const XML_Char*,
                                       const XML_Char** attributes) {
        auto& counts = *static_cast<TCounts*>(context);
        ++counts.elements;
        for (; *attributes; attributes += 2) // name, value, name, value, ..., null
            ++counts.attributes;
    }

    TCounts counts_;
};

const bool registered =
    RegisterLibrary(13, []() -> std::unique_ptr<TLibrary> { return std::make_unique<TExpat>(); });

} // namespace

} // namespace bench
