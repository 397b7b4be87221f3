// Helpers shared by the XML model tests: trees are built through the public
// interfaces, and looked at through them or, where the interfaces do not
// show it (capacities, buckets), through the objects behind them.
#pragma once

#include "ruzAzuruz/ruzAzuruz.h"
#include "xml/internal/node.h"

#include <string>
#include <vector>

namespace ruz::test {

/// The names of a node's children, in order ("#text" for texts ...).
inline std::vector<std::string> ChildNames(const Ref<IXmlNode>& node) {
    std::vector<std::string> names;
    Ref<IXmlNodeList> list = node->ChildList();
    for (std::int32_t i = 0; i < list->ItemCount(); ++i)
        names.push_back(list->ItemAt(i)->NameText());
    return names;
}

/// The texts (ReadText) of a node's children, in order.
inline std::vector<std::string> ChildTexts(const Ref<IXmlNode>& node) {
    std::vector<std::string> texts;
    Ref<IXmlNodeList> list = node->ChildList();
    for (std::int32_t i = 0; i < list->ItemCount(); ++i)
        texts.push_back(list->ItemAt(i)->ReadText());
    return texts;
}

/// The node itself, for the library's own functions that take one.
template <class I>
IXmlNode& Object(const Ref<I>& node) {
    return *node;
}

/// Sets the library default for one test and puts it back afterwards.
class DefaultKeepWhitespaceScope {
public:
    explicit DefaultKeepWhitespaceScope(bool keep) : saved_(GetDefaultKeepWhitespace()) {
        SetDefaultKeepWhitespace(keep);
    }
    ~DefaultKeepWhitespaceScope() { SetDefaultKeepWhitespace(saved_); }
    DefaultKeepWhitespaceScope(const DefaultKeepWhitespaceScope&) = delete;
    DefaultKeepWhitespaceScope& operator=(const DefaultKeepWhitespaceScope&) = delete;

private:
    bool saved_;
};

} // namespace ruz::test
