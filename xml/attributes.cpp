// Attributes of nodes, generic and typed.
#include "runtime/codepage.h"
#include "runtime/format.h"
#include "ruzAzuruz/exception.h"
#include "ruzAzuruz/xml_values.h"
#include "xml/internal/node.h"

#include <cstdint>

namespace ruz {
namespace {

// The methods that take a name get its id here and pass it to their ById counterpart, so both
// forms follow the same rules. The id comes from the name table of the node itself.
XmlNameId Intern(const IXmlNode* node, std::string_view name) {
    return TableOf(*node).NameToId(name);
}

// An attribute's value as a Variant, or none: the entry's own, or one made
// from a long text that the entry keeps in the heap.
class TAttrVariant {
public:
    // The members are initialized in the order they are declared, so made_ already exists when
    // Read may fill it and value_ is set to the result. Moving made_ below value_ would break
    // this.
    explicit TAttrVariant(const TXmlAttrData* entry)
        : entry_(entry), value_(entry ? &entry->value.Read(made_) : nullptr) {}
    // It may point into itself: made where it is used, never copied.
    TAttrVariant(const TAttrVariant&) = delete;
    TAttrVariant& operator=(const TAttrVariant&) = delete;
    // Must be tested before the value is used: without an entry value_ is null, and Text reads
    // through entry_ as well.
    explicit operator bool() const noexcept { return entry_ != nullptr; }
    const rt::Variant& operator*() const noexcept { return *value_; }
    const rt::Variant* operator->() const noexcept { return value_; }
    /// The text of the value (a text in the heap is copied once only).
    std::string Text() const {
        // A text in the heap is taken from the entry directly; other values are converted from the
        // Variant.
        if (entry_->value.InHeap())
            return std::string(entry_->value.StringView());
        return rt::VariantToText(*value_);
    }

private:
    // Points into the node's attribute storage, so this object must not outlive a change to the
    // attributes.
    const TXmlAttrData* entry_;
    rt::Variant made_;
    // Either the entry's own Variant or made_; null when there is no entry.
    const rt::Variant* value_;
};

// The result is built directly in the caller's variable, which is what lets a type without copying
// be returned. A missing attribute gives an object that tests false.
TAttrVariant Value(const IXmlNode* node, XmlNameId id) {
    return TAttrVariant(AttributesOf(*node).Find(id));
}

// Returns the position of the first allowed text that matches, so a duplicate further on is never
// reported. With "low", "high" allowed, a value of "high" gives 1. A value that matches none
// raises an error, and so does any value when the list is empty.
std::int32_t ChoiceIndex(const IXmlNode* node, XmlNameId id, const rt::Variant& value,
                         const std::vector<std::string>& allowed) {
    const std::string text = rt::VariantToText(value);
    for (std::size_t i = 0; i < allowed.size(); ++i)
        if (rt::SameTextAnsi(text, allowed[i]))
            return static_cast<std::int32_t>(i);
    // Built only for the error message, one allowed text per line.
    std::string list;
    for (std::size_t i = 0; i < allowed.size(); ++i) {
        if (i > 0)
            list += "\r\n";
        list += allowed[i];
    }
    rt::Raise<rt::Exception>(
        "Incorrect value of the attribute \"%0:s\" at element \"%1:s\".\r\nAllowed values are: "
        "\r\n%2:s",
        {NameView(id), NameView(node->NameId()), list});
}

} // namespace

std::int32_t IXmlNode::AttributeCount() const {
    return AttributesOf(*this).Count();
}

XmlNameId IXmlNode::AttributeIdAt(std::int32_t index) const {
    const TXmlAttrStore attributes = AttributesOf(*this);
    // Outside the range there is no attribute: the null id (the empty name).
    return index >= 0 && index < attributes.Count() ? attributes.At(index).id : nullptr;
}

// An index out of range gives an empty name, not an error, because AttributeIdAt answers it with
// the null id.
std::string IXmlNode::AttributeNameAt(std::int32_t index) const {
    return std::string(NameView(AttributeIdAt(index)));
}

XmlAttribute IXmlNode::AttributeAt(std::int32_t index) const {
    const TXmlAttrStore attributes = AttributesOf(*this);
    // Unlike AttributeIdAt and AttributeNameAt, this raises for an index out of range, so loops
    // must stay below AttributeCount.
    if (index < 0 || index >= attributes.Count())
        rt::Raise<rt::Exception>("Failed to get attribute: Index %d out of range", {index});
    const TXmlAttrData& attribute = attributes.At(index);
    // The name is copied into the result, so it does not depend on the name table afterwards.
    return XmlAttribute{attribute.id, std::string(NameView(attribute.id)), attribute.value.Get(),
                        attribute.value.KindCode()};
}

void IXmlNode::DropAttribute(std::string_view name) {
    DropAttributeById(Intern(this, name));
}

// Dropping an attribute that is not there is no error: the store's answer is ignored. Attributes
// after a dropped one move down by one index, so a loop that drops by index should run backwards.
void IXmlNode::DropAttributeById(XmlNameId id) {
    AttributesOf(*this).Remove(id);
}

void IXmlNode::DropAllAttributes() {
    AttributesOf(*this).RemoveAll();
}

bool IXmlNode::HasAttributeById(XmlNameId id) const {
    return AttributesOf(*this).Find(id) != nullptr;
}

bool IXmlNode::HasAttribute(std::string_view name) const {
    return HasAttributeById(Intern(this, name));
}

// A missing attribute is reported as the string kind, the same as one that holds a string;
// HasAttributeById tells them apart.
std::int32_t IXmlNode::AttributeKindById(XmlNameId id) const {
    const TXmlAttrData* entry = AttributesOf(*this).Find(id);
    return entry ? entry->value.KindCode() : kStringValueKind;
}

std::int32_t IXmlNode::AttributeKind(std::string_view name) const {
    return AttributeKindById(Intern(this, name));
}

// ---- Variant ------------------------------------------------------------------

rt::Variant IXmlNode::ReadVariantAttrById(XmlNameId id, const rt::Variant& defaultValue) const {
    // The default stands in for a missing attribute only. The caller gets a copy either way, so
    // later changes to the node do not reach it.
    const TAttrVariant value = Value(this, id);
    return value ? *value : defaultValue;
}

rt::Variant IXmlNode::ReadVariantAttr(std::string_view name,
                                      const rt::Variant& defaultValue) const {
    return ReadVariantAttrById(Intern(this, name), defaultValue);
}

void IXmlNode::WriteVariantAttrById(XmlNameId id, const rt::Variant& value) {
    // SetAttribute is given a copy of its own, and the caller's Variant stays as it is.
    SetAttribute(*this, id, rt::Variant(value));
}

void IXmlNode::WriteVariantAttr(std::string_view name, const rt::Variant& value) {
    WriteVariantAttrById(Intern(this, name), value);
}

// ---- String -------------------------------------------------------------------

std::string IXmlNode::ReadStringAttrStrictById(XmlNameId id) const {
    const TAttrVariant value = Value(this, id);
    // An attribute that exists with an empty text passes this test and returns that text; only
    // absence raises.
    if (!value)
        rt::Raise<rt::Exception>("Attribute \"%s\" not assigned", {NameView(id)});
    return value.Text();
}

std::string IXmlNode::ReadStringAttrStrict(std::string_view name) const {
    return ReadStringAttrStrictById(Intern(this, name));
}

// The lenient counterpart of ReadStringAttrStrictById: absence gives the default text. A value of
// another kind is converted to text, so the default does not hide it.
std::string IXmlNode::ReadStringAttrById(XmlNameId id, std::string_view defaultText) const {
    const TAttrVariant value = Value(this, id);
    return value ? value.Text() : std::string(defaultText);
}

std::string IXmlNode::ReadStringAttr(std::string_view name, std::string_view defaultText) const {
    return ReadStringAttrById(Intern(this, name), defaultText);
}

void IXmlNode::WriteStringAttrById(XmlNameId id, std::string_view value) {
    // The value is stored as a string even when it looks like a number; the typed readers convert
    // it when they are called.
    SetAttribute(*this, id, rt::Variant::String(value));
}

void IXmlNode::WriteStringAttr(std::string_view name, std::string_view value) {
    WriteStringAttrById(Intern(this, name), value);
}

// ---- Bytes --------------------------------------------------------------------

std::vector<std::uint8_t>
IXmlNode::ReadBytesAttrById(XmlNameId id, const std::vector<std::uint8_t>& defaultBytes) const {
    const TAttrVariant value = Value(this, id);
    if (!value)
        return defaultBytes;
    // The bytes are those of the value's text, one for each char, with no decoding of hexadecimal
    // or other notation. A present but empty text gives an empty vector, not the default.
    const std::string text = rt::VariantToText(*value);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::vector<std::uint8_t>
IXmlNode::ReadBytesAttr(std::string_view name,
                        const std::vector<std::uint8_t>& defaultBytes) const {
    return ReadBytesAttrById(Intern(this, name), defaultBytes);
}

// ---- Boolean ------------------------------------------------------------------

bool IXmlNode::ReadBoolAttrById(XmlNameId id, bool defaultValue) const {
    const TAttrVariant value = Value(this, id);
    // A present value goes through the run time's conversion whatever its kind; the default is not
    // a fallback for a value that does not convert.
    return value ? rt::VariantToBool(*value) : defaultValue;
}

bool IXmlNode::ReadBoolAttr(std::string_view name, bool defaultValue) const {
    return ReadBoolAttrById(Intern(this, name), defaultValue);
}

void IXmlNode::WriteBoolAttrById(XmlNameId id, bool value) {
    // Stored as a boolean Variant, not as text, so ReadBoolAttrById converts it without parsing a
    // string.
    SetAttribute(*this, id, rt::Variant(value));
}

void IXmlNode::WriteBoolAttr(std::string_view name, bool value) {
    WriteBoolAttrById(Intern(this, name), value);
}

// ---- Integer ------------------------------------------------------------------

std::int32_t IXmlNode::ReadIntAttrById(XmlNameId id, std::int32_t defaultValue) const {
    const TAttrVariant value = Value(this, id);
    // As with booleans, the default covers absence only, and what happens to a text that is no
    // number is decided by VariantToInt32.
    return value ? rt::VariantToInt32(*value) : defaultValue;
}

std::int32_t IXmlNode::ReadIntAttr(std::string_view name, std::int32_t defaultValue) const {
    return ReadIntAttrById(Intern(this, name), defaultValue);
}

void IXmlNode::WriteIntAttrById(XmlNameId id, std::int32_t value) {
    SetAttribute(*this, id, rt::Variant(value));
}

void IXmlNode::WriteIntAttr(std::string_view name, std::int32_t value) {
    WriteIntAttrById(Intern(this, name), value);
}

// ---- Date-time ----------------------------------------------------------------

double IXmlNode::ReadDateTimeAttrById(XmlNameId id, double defaultValue) const {
    const TAttrVariant value = Value(this, id);
    if (!value)
        return defaultValue;
    // Text is in the library's own form (what WriteDateTimeAttr leads to once
    // saved and read back); other values convert by the run time's rule.
    if (value->IsText())
        return XmlTextToDateTime(rt::VariantToText(*value));
    // Reached by values that are not text, such as the one WriteDateTimeAttrById stores, so a date
    // written and read in the same tree is never parsed from text.
    return rt::VariantToDateTime(*value);
}

double IXmlNode::ReadDateTimeAttr(std::string_view name, double defaultValue) const {
    return ReadDateTimeAttrById(Intern(this, name), defaultValue);
}

void IXmlNode::WriteDateTimeAttrById(XmlNameId id, double value) {
    // The date-time Variant keeps the value apart from the plain double that WriteFloatAttrById
    // stores, though both take a double.
    SetAttribute(*this, id, rt::Variant::DateTime(value));
}

void IXmlNode::WriteDateTimeAttr(std::string_view name, double value) {
    WriteDateTimeAttrById(Intern(this, name), value);
}

// ---- Float --------------------------------------------------------------------

double IXmlNode::ReadFloatAttrById(XmlNameId id, double defaultValue) const {
    const TAttrVariant value = Value(this, id);
    if (!value)
        return defaultValue;
    // Numbers are converted directly, without a detour through text. All other kinds are turned
    // into text and read by the library's own float rule, not by VariantToFloat64.
    if (value->IsNumeric())
        return rt::VariantToFloat64(*value);
    return XmlTextToFloat(rt::VariantToText(*value));
}

double IXmlNode::ReadFloatAttr(std::string_view name, double defaultValue) const {
    return ReadFloatAttrById(Intern(this, name), defaultValue);
}

void IXmlNode::WriteFloatAttrById(XmlNameId id, double value) {
    // Stored as a numeric Variant, so reading it back takes the numeric branch of
    // ReadFloatAttrById.
    SetAttribute(*this, id, rt::Variant(value));
}

void IXmlNode::WriteFloatAttr(std::string_view name, double value) {
    WriteFloatAttrById(Intern(this, name), value);
}

// ---- Hexadecimal ----------------------------------------------------------------

std::int32_t IXmlNode::ReadHexAttr(std::string_view name, std::int32_t defaultValue) const {
    return ReadHexAttrById(Intern(this, name), defaultValue);
}

// The value is read as hexadecimal digits without a prefix: a text of "1F" becomes "$1F" and gives
// 31. The stored text should not carry a "$" of its own, because one is put in front each time.
std::int32_t IXmlNode::ReadHexAttrById(XmlNameId id, std::int32_t defaultValue) const {
    const TAttrVariant value = Value(this, id);
    if (!value)
        return defaultValue;
    // "$" marks hexadecimal digits for the run time's integer reading.
    return rt::StrToInt(rt::VariantToText(rt::VariantAdd(rt::Variant::String("$"), *value)));
}

void IXmlNode::WriteHexAttr(std::string_view name, std::int32_t value, std::int32_t digits) {
    WriteHexAttrById(Intern(this, name), value, digits);
}

// The cast to unsigned turns -1 into 4294967295 before it is formatted, so no minus sign is
// written.
void IXmlNode::WriteHexAttrById(XmlNameId id, std::int32_t value, std::int32_t digits) {
    // A negative value is written as its 32-bit pattern.
    const std::string text = rt::IntToHex(static_cast<std::uint32_t>(value), digits);
    // Stored as a plain string with no sign that it is hexadecimal. ReadHexAttrById is the
    // matching reader; ReadIntAttrById does not add the "$".
    SetAttribute(*this, id, rt::Variant::String(text));
}

// ---- Choice -------------------------------------------------------------------

std::int32_t IXmlNode::ReadChoiceAttr(std::string_view name,
                                      const std::vector<std::string>& allowed,
                                      std::int32_t defaultIndex) const {
    return ReadChoiceAttrById(Intern(this, name), allowed, defaultIndex);
}

// The default index is returned unchecked, so a caller may pass one outside the list, such as -1,
// to recognize a missing attribute. A value that is present but not allowed still raises.
std::int32_t IXmlNode::ReadChoiceAttrById(XmlNameId id, const std::vector<std::string>& allowed,
                                          std::int32_t defaultIndex) const {
    const TAttrVariant value = Value(this, id);
    return value ? ChoiceIndex(this, id, *value, allowed) : defaultIndex;
}

std::int32_t IXmlNode::ReadChoiceAttrStrict(std::string_view name,
                                            const std::vector<std::string>& allowed) const {
    return ReadChoiceAttrStrictById(Intern(this, name), allowed);
}

// Raises in two cases with different messages: the attribute is missing, or ChoiceIndex finds its
// value not among those allowed. An index that is returned is therefore valid for the list passed
// in.
std::int32_t IXmlNode::ReadChoiceAttrStrictById(XmlNameId id,
                                                const std::vector<std::string>& allowed) const {
    const TAttrVariant value = Value(this, id);
    if (!value)
        rt::Raise<rt::Exception>("Attribute \"%s\" not found", {NameView(id)});
    return ChoiceIndex(this, id, *value, allowed);
}

} // namespace ruz
