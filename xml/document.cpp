// The document's own operations: its settings, the nodes it makes, a new
// content. Loading is in load.cpp, saving with each form (text/writer.cpp,
// binary/document.cpp).
#include "xml/internal/node.h"

namespace ruz {

namespace {

// The cast is unchecked: it relies on the object behind every IXmlDocument being a TXmlDocument,
// which holds the settings the accessors below read and write.
TXmlDocument& Self(IXmlDocument& document) noexcept {
    return static_cast<TXmlDocument&>(document);
}
const TXmlDocument& Self(const IXmlDocument& document) noexcept {
    return static_cast<const TXmlDocument&>(document);
}

} // namespace

Ref<IXmlElement> IXmlDocument::DocumentElement() const {
    for (IXmlNode* child : ChildrenOf(*this))
        if (IsElement(*child))
            return Ref<IXmlElement>(&AsElement(*child));
    return nullptr;
}

bool IXmlDocument::GetKeepWhitespace() const {
    return Self(*this).keepWhitespace_;
}

// A text load hands this flag to the parser as an argument when parsing starts, so set it before
// loading.
void IXmlDocument::SetKeepWhitespace(bool keep) {
    Self(*this).keepWhitespace_ = keep;
}

bool IXmlDocument::GetStrict() const {
    return Self(*this).strict_;
}

void IXmlDocument::SetStrict(bool strict) {
    Self(*this).strict_ = strict;
}

TXmlElementEvent IXmlDocument::GetOnElementClosed() const {
    return Self(*this).onElementClosed_;
}

// Only the text parser is handed the events; the binary load functions do not pass them on.
void IXmlDocument::SetOnElementClosed(TXmlElementEvent event) {
    Self(*this).onElementClosed_ = event;
}

TXmlElementEvent IXmlDocument::GetOnElementOpened() const {
    return Self(*this).onElementOpened_;
}

void IXmlDocument::SetOnElementOpened(TXmlElementEvent event) {
    Self(*this).onElementOpened_ = event;
}

// Replaces the children only; attributes of the document itself stay. Both new nodes are complete
// before the old children go, so a failure while making them leaves the content as it was. The
// root id must come from this document's table.
Ref<IXmlElement> IXmlDocument::InitDocumentById(std::string_view version, std::string_view encoding,
                                                XmlNameId root) {
    TXmlNameTable& names = TableOf(*this);
    Ref<TXmlProcessingInstruction> declaration =
        TXmlProcessingInstruction::Create(&names, names.XmlId(), "");
    // An empty version is stored as "1.0" and an empty encoding as "UTF-8", so the declaration
    // carries both attributes. The encoding is just recorded here; no text is converted.
    SetAttribute(*declaration, names.NameToId("version"),
                 rt::Variant::String(version.empty() ? "1.0" : version));
    SetAttribute(*declaration, names.EncodingId(),
                 rt::Variant::String(encoding.empty() ? "UTF-8" : encoding));
    Ref<TXmlElement> element = TXmlElement::Create(&names, root);
    TXmlNodeList& children = ObtainChildren(*this);
    // Room is reserved while the old children are still listed, so a failed allocation here does
    // not cost the document its content.
    children.Reserve(2);
    children.ClearItems();
    children.InsertItem(declaration.get(), 0);
    children.InsertItem(element.get(), 1);
    return element;
}

Ref<IXmlElement> IXmlDocument::InitDocument(std::string_view version, std::string_view encoding,
                                            std::string_view root) {
    return InitDocumentById(version, encoding, TableOf(*this).NameToId(root));
}

// The new element belongs to no parent yet; the caller has to insert it. The id is used as given,
// so it must be one of this document's table.
Ref<IXmlElement> IXmlDocument::MakeElementById(XmlNameId id) {
    return TXmlElement::Create(&TableOf(*this), id);
}

Ref<IXmlElement> IXmlDocument::MakeElement(std::string_view name) {
    return MakeElementById(TableOf(*this).NameToId(name));
}

Ref<IXmlText> IXmlDocument::MakeTextNode(std::string_view text) {
    return TXmlText::Create(&TableOf(*this), rt::Variant::String(text));
}

Ref<IXmlCDATASection> IXmlDocument::MakeCDATASection(std::string_view text) {
    return TXmlCDATASection::Create(&TableOf(*this), text);
}

Ref<IXmlComment> IXmlDocument::MakeCommentNode(std::string_view text) {
    return TXmlComment::Create(&TableOf(*this), text);
}

Ref<IXmlProcessingInstruction> IXmlDocument::MakeInstruction(std::string_view target,
                                                             std::string_view data) {
    return MakeInstructionById(TableOf(*this).NameToId(target), data);
}

Ref<IXmlProcessingInstruction> IXmlDocument::MakeInstructionById(XmlNameId target,
                                                                 std::string_view data) {
    return TXmlProcessingInstruction::Create(&TableOf(*this), target, data);
}

} // namespace ruz
