// IXmlElement: CDATA and Base64 content.
#include "xml/internal/iface_util.h"
#include "xml/xml_values.h"

namespace ruz {
namespace {

TXmlElement& Self(IXmlElement* element) noexcept {
    return static_cast<TXmlElement&>(*element->BaseObject());
}

bool IsTextContent(const TXmlNode& node) {
    return node.IsText() || node.IsCDATASection();
}

// The text and CDATA children go; elements, comments and instructions stay.
// One compacting pass, so that an element with very many children does not
// pay once per child for moving the rest.
void RemoveTextContent(TXmlElement& element) noexcept {
    if (TXmlNodeList* children = element.ExistingChildList())
        children->RemoveItemsIf(&IsTextContent);
}

} // namespace

void IXmlElement::WriteCDATAText(std::string_view text) {
    TXmlElement& self = Self(this);
    // The sections are made first, so that a failure changes nothing. No
    // section may hold "]]>": each is cut after the first ']' of it, and the
    // next one starts with the second.
    std::vector<Ref<TXmlCDATASection>> sections;
    for (std::size_t end = text.find("]]>"); end != std::string_view::npos;
         end = text.find("]]>")) {
        sections.push_back(TXmlCDATASection::Create(&self.NameTable(), text.substr(0, end + 1)));
        text.remove_prefix(end + 1);
    }
    sections.push_back(TXmlCDATASection::Create(&self.NameTable(), text));
    self.ObtainChildList().Reserve(self.ChildCount() + static_cast<std::int32_t>(sections.size()));
    RemoveTextContent(self);
    for (const Ref<TXmlCDATASection>& section : sections)
        self.AppendChild(section.get());
}

void IXmlElement::WriteBinaryText(const void* data, std::int32_t size, std::int32_t lineLength) {
    TXmlElement& self = Self(this);
    Ref<TXmlText> node = TXmlText::Create(
        &self.NameTable(), rt::Variant::String(EncodeBase64(data, size, lineLength)));
    RemoveTextContent(self);
    self.AppendChild(node.get());
}

std::vector<std::uint8_t> IXmlElement::ReadBinaryText() {
    return DecodeBase64(Self(this).ReadText());
}

} // namespace ruz
