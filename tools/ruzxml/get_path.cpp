#include "tools/ruzxml/get_path.h"

#include "ruzAzuruz/exception.h"

namespace ruzxml {
namespace {

// The path's element steps, and the name of its attribute step when it ends
// in one. Splitting off that step is all the parsing done here: the element
// steps go to the library as they stand.
struct PathParts {
    std::string_view elements;
    std::optional<std::string_view> attribute;
};

PathParts SplitPath(std::string_view path) {
    const std::size_t slash = path.rfind('\\');
    const std::size_t last = slash == std::string_view::npos ? 0 : slash + 1;
    if (path.substr(last).starts_with('@'))
        return {path.substr(0, slash == std::string_view::npos ? 0 : slash), path.substr(last + 1)};
    return {path, std::nullopt};
}

} // namespace

std::optional<std::string> PathError(std::string_view path) {
    const PathParts parts = SplitPath(path);
    // An attribute of the document itself needs no element step.
    if (parts.attribute && parts.elements.empty())
        return std::nullopt;
    // FindByPath judges a step only once the steps before it are found, so it
    // cannot tell whether a path is valid apart from a document. SetValueOf
    // checks every step before it does anything, by the same rule; on a
    // scratch document it creates the path, or raises. The leading step
    // keeps the path from being taken for an attribute ("@...") or for the
    // node's own value (""), which SetValueOf accepts and FindByPath does not.
    try {
        ruz::Ref<ruz::IXmlDocument> scratch = ruz::NewXmlDocument();
        scratch->SetValueOf("scratch\\" + std::string(parts.elements), rt::Variant::String(""));
    } catch (const rt::Exception& error) {
        return error.Message();
    }
    return std::nullopt;
}

std::optional<std::string> ValueAt(const ruz::IXmlDocument& document, std::string_view path) {
    const PathParts parts = SplitPath(path);
    ruz::Ref<ruz::IXmlNode> found;
    const ruz::IXmlNode* node = &document;
    if (!parts.attribute || !parts.elements.empty()) {
        found = document.FindByPath(parts.elements);
        node = found.get();
    }
    if (!node)
        return std::nullopt;
    if (!parts.attribute)
        return node->ReadText();
    if (!node->HasAttribute(*parts.attribute))
        return std::nullopt;
    return node->ReadStringAttr(*parts.attribute, "");
}

} // namespace ruzxml
