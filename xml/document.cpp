// IXmlDocument: the document's own operations. Loading and saving hand over
// to the reader and writer of each form.
#include "xml/internal/document_io.h"
#include "xml/internal/iface_util.h"

namespace ruz {

Ref<IXmlElement> IXmlDocument::DocumentElement() {
    return Ref<IXmlElement>(Self(this).DocumentElement());
}

std::string IXmlDocument::BinaryImage() {
    return BinaryImageOf(Self(this));
}

bool IXmlDocument::GetKeepWhitespace() {
    return Self(this).KeepWhitespace();
}

void IXmlDocument::SetKeepWhitespace(bool keep) {
    Self(this).SetKeepWhitespace(keep);
}

TXmlElementEvent IXmlDocument::GetOnElementClosed() {
    return Self(this).OnElementClosed();
}

void IXmlDocument::SetOnElementClosed(TXmlElementEvent event) {
    Self(this).SetOnElementClosed(event);
}

TXmlElementEvent IXmlDocument::GetOnElementOpened() {
    return Self(this).OnElementOpened();
}

void IXmlDocument::SetOnElementOpened(TXmlElementEvent event) {
    Self(this).SetOnElementOpened(event);
}

Ref<IXmlElement> IXmlDocument::InitDocumentById(std::string_view version, std::string_view encoding,
                                                XmlNameId root) {
    TXmlDocument& self = Self(this);
    TXmlNameTable& names = self.NameTable();
    Ref<TXmlProcessingInstruction> declaration =
        TXmlProcessingInstruction::Create(&names, names.XmlId(), "");
    declaration->SetAttribute(names.NameToId("version"),
                              rt::Variant::String(version.empty() ? "1.0" : version));
    declaration->SetAttribute(names.EncodingId(),
                              rt::Variant::String(encoding.empty() ? "UTF-8" : encoding));
    Ref<TXmlElement> element = TXmlElement::Create(&names, root);
    TXmlNodeList& children = self.ObtainChildList();
    children.Reserve(2);
    children.ClearItems();
    children.InsertItem(declaration.get(), 0);
    children.InsertItem(element.get(), 1);
    return element;
}

Ref<IXmlElement> IXmlDocument::InitDocument(std::string_view version, std::string_view encoding,
                                            std::string_view root) {
    return InitDocumentById(version, encoding, Self(this).NameTable().NameToId(root));
}

Ref<IXmlElement> IXmlDocument::MakeElementById(XmlNameId id) {
    return TXmlElement::Create(&Self(this).NameTable(), id);
}

Ref<IXmlElement> IXmlDocument::MakeElement(std::string_view name) {
    return MakeElementById(Self(this).NameTable().NameToId(name));
}

Ref<IXmlText> IXmlDocument::MakeTextNode(std::string_view text) {
    return TXmlText::Create(&Self(this).NameTable(), rt::Variant::String(text));
}

Ref<IXmlCDATASection> IXmlDocument::MakeCDATASection(std::string_view text) {
    return TXmlCDATASection::Create(&Self(this).NameTable(), text);
}

Ref<IXmlComment> IXmlDocument::MakeCommentNode(std::string_view text) {
    return TXmlComment::Create(&Self(this).NameTable(), text);
}

Ref<IXmlProcessingInstruction> IXmlDocument::MakeInstruction(std::string_view target,
                                                             std::string_view data) {
    return MakeInstructionById(Self(this).NameTable().NameToId(target), data);
}

Ref<IXmlProcessingInstruction> IXmlDocument::MakeInstructionById(XmlNameId target,
                                                                 std::string_view data) {
    return TXmlProcessingInstruction::Create(&Self(this).NameTable(), target, data);
}

void IXmlDocument::ReadFromString(std::string_view text) {
    LoadDocumentFromString(Self(this), text);
}

void IXmlDocument::ReadBinaryFromString(std::string_view data) {
    LoadBinaryFromString(Self(this), data);
}

void IXmlDocument::ReadFromStream(rt::TStream& stream) {
    LoadDocumentFromStream(Self(this), stream);
}

void IXmlDocument::ReadFromFile(const std::string& path) {
    LoadDocumentFromFile(Self(this), path);
}

void IXmlDocument::ReadFromResource(std::string_view type, std::string_view name) {
    LoadDocumentFromResource(Self(this), type, name);
}

void IXmlDocument::WriteToStream(rt::TStream& stream) {
    WriteDocumentToStream(Self(this), stream);
}

void IXmlDocument::WriteToFile(const std::string& path) {
    WriteDocumentToFile(Self(this), path);
}

void IXmlDocument::WriteBinaryToStream(rt::TStream& stream, std::int32_t options) {
    ruz::WriteBinaryToStream(Self(this), stream, options);
}

void IXmlDocument::WriteBinaryToFile(const std::string& path, std::int32_t options) {
    ruz::WriteBinaryToFile(Self(this), path, options);
}

} // namespace ruz
