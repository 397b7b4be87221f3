// IXmlBase, IXmlNameTable and IXmlNodeList: the client side of the counted
// objects, handing over to the objects behind them.
#include "xml/internal/document_io.h"
#include "xml/internal/node.h"

#include <type_traits>

namespace ruz {
namespace {

TXmlNameTable& Self(IXmlNameTable* table) noexcept {
    return static_cast<TXmlNameTable&>(*table->BaseObject());
}

TXmlNodeList& Self(IXmlNodeList* list) noexcept {
    return static_cast<TXmlNodeList&>(*list->BaseObject());
}

} // namespace

// Every object class derives first from its interface, which holds no data
// and no virtual table, and then from TXmlBase: both start at the object's
// address (the layout test checks every class).
static_assert(std::is_empty_v<IXmlNameTable> && std::is_empty_v<IXmlNodeList> &&
              std::is_empty_v<IXmlElement> && std::is_empty_v<IXmlText> &&
              std::is_empty_v<IXmlCDATASection> && std::is_empty_v<IXmlComment> &&
              std::is_empty_v<IXmlProcessingInstruction> && std::is_empty_v<IXmlDocument>);

TXmlBase* IXmlBase::BaseObject() noexcept {
    return reinterpret_cast<TXmlBase*>(this);
}

void IXmlBase::InterfaceRetain() noexcept {
    BaseObject()->AddRef();
}

void IXmlBase::InterfaceRelease() noexcept {
    BaseObject()->Release();
}

XmlNameId IXmlNameTable::NameToId(std::string_view name) {
    return Self(this).NameToId(name);
}

std::string IXmlNameTable::IdToName(XmlNameId id) {
    return Self(this).IdToName(id);
}

std::int32_t IXmlNodeList::ItemCount() {
    return Self(this).ItemCount();
}

Ref<IXmlNode> IXmlNodeList::ItemAt(std::int32_t index) {
    return NodeRef(Self(this).ItemAt(index));
}

void IXmlNodeList::SwapItems(std::int32_t index1, std::int32_t index2) {
    Self(this).SwapItems(index1, index2);
}

std::string IXmlNodeList::MarkupText() {
    return MarkupTextOf(Self(this));
}

} // namespace ruz
