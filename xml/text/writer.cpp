// Text XML out: the markup of every node class, as one string and streamed
// through a saver, and saving documents to streams and files.
//
// Both forms walk the tree with an explicit stack of open nodes, so the
// depth of a tree costs heap, not call stack. Each frame knows its node's
// level and layout mode: a child's level is its parent's plus one (0 below a
// document), and the layout mode only changes where a document begins, so
// neither is looked up again per node.
#include "runtime/file_stream.h"
#include "runtime/format.h"
#include "ruzAzuruz/exception.h"
#include "ruzAzuruz/xml_markup.h"
#include "ruzAzuruz/xml_values.h"
#include "xml/internal/node.h"
#include "xml/text/encodings.h"
#include "xml/text/markup_chars.h"
#include "xml/text/saver.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ruz {
namespace {

bool IsXmlBlank(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// ---- Escaping -----------------------------------------------------------------

// The position of the first character that needs escaping (in an attribute
// value TAB, LF and CR too), or the size of the text when none does. Text is
// mostly free of them: eight bytes are ruled out at a time, and only a word
// that holds one is looked at byte by byte.
std::size_t FindSpecial(std::string_view text, bool attribute = false) noexcept {
    const char* const chars = text.data();
    const std::size_t size = text.size();
    const std::array<std::string_view, 256>& entity = attribute ? kAttributeEntity : kMarkupEntity;
    std::size_t at = 0;
    for (; size - at >= 8; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, chars + at, 8);
        if (attribute ? HasAttributeSpecialByte(word) : HasSpecialByte(word))
            break;
    }
    for (; at < size; ++at)
        if (!entity[static_cast<unsigned char>(chars[at])].empty())
            return at;
    return size;
}

// Copies the runs between special characters whole, each special character
// as its entity.
void AppendEscaped(std::string& out, std::string_view text, bool attribute = false) {
    const std::array<std::string_view, 256>& entity = attribute ? kAttributeEntity : kMarkupEntity;
    for (std::size_t at = FindSpecial(text, attribute); at < text.size();
         at = FindSpecial(text, attribute)) {
        out.append(text.data(), at);
        out += entity[static_cast<unsigned char>(text[at])];
        text.remove_prefix(at + 1);
    }
    out += text;
}

// The escaped text of a value; 8-bit strings, by far the most common, are
// read in place instead of being copied first.
// Integers, the next most common, are formatted in place: their digits and
// sign need no escaping.
void AppendValueText(std::string& out, const rt::Variant& value, bool attribute = false) {
    if (value.Kind() == rt::VariantKind::String) {
        AppendEscaped(out, value.StringView(), attribute);
    } else if (value.IsInteger()) {
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, value.IntegerValue());
        out.append(digits, written.ptr);
    } else {
        AppendEscaped(out, ValueToText(value), attribute);
    }
}

// An attribute's value, which may be a long text kept in the heap.
void AppendValueText(std::string& out, const TXmlAttrValue& value, bool attribute) {
    if (value.InHeap())
        AppendEscaped(out, value.StringView(), attribute);
    else
        AppendValueText(out, value.AsVariant(), attribute);
}

// ---- Pieces of markup ---------------------------------------------------------

void AppendAttributeList(std::string& out, const IXmlNode& node) {
    for (const TXmlAttrData& attribute : AttributesOf(node).Items()) {
        out += ' ';
        out += NameView(attribute.id);
        out += "=\"";
        AppendValueText(out, attribute.value, true);
        out += '"';
    }
}

void AppendLineStart(std::string& out, std::int32_t level) {
    out += "\r\n";
    out.append(static_cast<std::size_t>(level), '\t');
}

// The start tag without its closing ">" or "/>".
void AppendStartTag(std::string& out, const TXmlElement& element, std::int32_t level, bool keep) {
    if (!keep)
        AppendLineStart(out, level);
    out += '<';
    out += NameView(element.NameId());
    AppendAttributeList(out, element);
}

void AppendEndTag(std::string& out, const TXmlElement& element) {
    out += "</";
    out += NameView(element.NameId());
    out += '>';
}

// A CDATA section cannot hold "]]>", so the text is cut after the first "]"
// of each occurrence; the sections, read back one after the other, give the
// whole text again.
void AppendCDATA(std::string& out, std::string_view text) {
    for (;;) {
        out += "<![CDATA[";
        const std::size_t end = text.find("]]>");
        if (end == std::string_view::npos) {
            out += text;
            out += "]]>";
            return;
        }
        out += text.substr(0, end + 1);
        out += "]]>";
        text.remove_prefix(end + 1);
    }
}

// The markup of the kinds that have no children to lay out.
void AppendLeafMarkup(std::string& out, const IXmlNode& node) {
    switch (ClassOf(node)) {
    case TXmlClass::Text: {
        std::string_view text;
        if (AsText(node).StringValue(text))
            AppendEscaped(out, text);
        else
            AppendValueText(out, AsText(node).Value());
        break;
    }
    case TXmlClass::CDATASection:
        AppendCDATA(out, AsCharacterData(node).Text());
        break;
    case TXmlClass::Comment:
        out += "<!--";
        out += AsCharacterData(node).Text();
        out += "-->";
        break;
    case TXmlClass::ProcessingInstruction: {
        // The XML declaration keeps version and encoding as attributes and
        // has no data; other instructions carry their data as read.
        const TXmlProcessingInstruction& instruction = AsInstruction(node);
        out += "<?";
        out += NameView(instruction.Target());
        if (const std::string_view data = instruction.Data(); !data.empty()) {
            // Data read from text keeps the blanks that followed the target;
            // a second blank would make it grow by one on every save and load.
            if (!IsXmlBlank(data.front()))
                out += ' ';
            out += data;
        } else {
            AppendAttributeList(out, node);
        }
        out += "?>";
        break;
    }
    default:
        break;
    }
}

bool HasLineBreak(std::string_view text) noexcept {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// ---- Walking the tree ---------------------------------------------------------

// The next child of an open node (its frame counts them off), or null when
// all are written.
template <class Frame>
const IXmlNode* NextChild(Frame& frame) noexcept {
    const TXmlChildren children = ChildrenOf(*frame.node);
    if (frame.next >= children.ItemCount())
        return nullptr;
    return children.Item(frame.next++);
}

// Levels count from the nearest document down.
template <class Frame>
std::int32_t ChildLevel(const Frame& frame) noexcept {
    return IsDocument(*frame.node) ? 0 : frame.level + 1;
}

// ---- String form --------------------------------------------------------------

// An element or document whose children are being written. `innerStart` is
// where its inner text begins in the output; `innerBreak` whether the inner
// text so far holds a CR or LF, kept up to date as pieces arrive so that no
// inner text is searched twice.
struct TTextFrame {
    const IXmlNode* node;
    std::int32_t next;
    std::int32_t level;
    bool keep;
    bool innerBreak;
    std::size_t innerStart;
};

// Closes an element whose inner text is out[innerStart..]: an empty one
// becomes "/>" in place of the ">" before it; otherwise the end tag goes on
// a line of its own when the inner text spans lines.
void CloseElementText(std::string& out, const TXmlElement& element, std::int32_t level, bool keep,
                      std::size_t innerStart, bool innerBreak) {
    if (out.size() == innerStart) {
        out.back() = '/';
        out += '>';
        return;
    }
    if (!keep && innerBreak) {
        const bool endsWithCrLf =
            out.size() - innerStart >= 2 && out[out.size() - 2] == '\r' && out.back() == '\n';
        if (!endsWithCrLf)
            out += "\r\n";
        out.append(static_cast<std::size_t>(level), '\t');
    }
    AppendEndTag(out, element);
}

void AppendMarkup(std::string& out, const IXmlNode& root, std::int32_t rootLevel, bool rootKeep) {
    std::vector<TTextFrame> open;
    // What was appended from `from` on lies in the inner text of the
    // innermost open node.
    auto noteBreaks = [&](std::size_t from) {
        if (!open.empty() && !open.back().innerBreak &&
            HasLineBreak(std::string_view(out).substr(from)))
            open.back().innerBreak = true;
    };
    auto visit = [&](const IXmlNode& node, std::int32_t level, bool keep) {
        const std::size_t start = out.size();
        if (IsDocument(node)) {
            open.push_back({&node, 0, 0, AsDocument(node).GetKeepWhitespace(), false, start});
            return;
        }
        if (!IsElement(node)) {
            AppendLeafMarkup(out, node);
            noteBreaks(start);
            return;
        }
        const TXmlElement& element = AsElement(node);
        AppendStartTag(out, element, level, keep);
        out += '>';
        if (ChildCount(element) > 0) {
            noteBreaks(start);
            open.push_back({&node, 0, level, keep, false, out.size()});
            return;
        }
        const std::size_t innerStart = out.size();
        if (!element.StoredValue().IsEmpty())
            AppendValueText(out, element.StoredValue());
        CloseElementText(out, element, level, keep, innerStart,
                         HasLineBreak(std::string_view(out).substr(innerStart)));
        noteBreaks(start);
    };

    visit(root, rootLevel, rootKeep);
    while (!open.empty()) {
        TTextFrame& top = open.back();
        if (const IXmlNode* child = NextChild(top)) {
            visit(*child, ChildLevel(top), top.keep); // may move the frames: `top` goes stale
            continue;
        }
        const TTextFrame done = top;
        open.pop_back();
        const std::size_t closeStart = out.size();
        if (IsElement(*done.node))
            CloseElementText(out, AsElement(*done.node), done.level, done.keep, done.innerStart,
                             done.innerBreak);
        // The closed node's inner text is already known; only its end tag
        // still needs a look.
        if (done.innerBreak && !open.empty())
            open.back().innerBreak = true;
        else
            noteBreaks(closeStart);
    }
}

// ---- Streamed form ------------------------------------------------------------

// Most nodes are written straight into the saver's buffer: a node's worst
// case is known from its sizes before a byte is written, so the buffer is
// asked for that much room once and every piece is converted (and escaped)
// where it goes. A node that might not fit the buffer whole, or holds a
// value of another kind than a string or an integer, goes the general way:
// piece by piece through the saver, which cuts each into parts that fit.
// Either way the saver escapes values as it converts them, so a character
// the output code page lacks can become a reference.

constexpr std::size_t kCharBytes = TXmlSaver::kMaxCharBytes;
constexpr std::size_t kIntegerBytes = 24 * kCharBytes;

// The most bytes a value written straight takes, or more than `limit` when
// it is not written straight.
std::size_t StraightValueBound(const TXmlSaver& saver, const rt::Variant& value,
                               std::size_t limit) noexcept {
    if (value.Kind() == rt::VariantKind::String) {
        const std::size_t size = value.StringView().size();
        return size <= limit ? size * saver.MaxEscapedBytes() : limit + 1;
    }
    return value.IsInteger() ? kIntegerBytes : limit + 1;
}

std::size_t StraightValueBound(const TXmlSaver& saver, const TXmlAttrValue& value,
                               std::size_t limit) noexcept {
    if (!value.InHeap())
        return StraightValueBound(saver, value.AsVariant(), limit);
    const std::size_t size = value.StringView().size();
    return size <= limit ? size * saver.MaxEscapedBytes() : limit + 1;
}

// A value StraightValueBound accepted.
std::uint8_t* PutValueAt(const TXmlSaver& saver, std::uint8_t* out, const rt::Variant& value,
                         TXmlTextKind kind) {
    if (value.Kind() == rt::VariantKind::String)
        return saver.ConvertEscapedAt(out, value.StringView(), kind);
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value.IntegerValue());
    return saver.ConvertAt(
        out, std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
}

std::uint8_t* PutValueAt(const TXmlSaver& saver, std::uint8_t* out, const TXmlAttrValue& value,
                         TXmlTextKind kind) {
    if (value.InHeap())
        return saver.ConvertEscapedAt(out, value.StringView(), kind);
    return PutValueAt(saver, out, value.AsVariant(), kind);
}

// A line break and `level` tabs. The tabs go as words of eight, the first
// whatever the level, so a line start takes kLineStartSpare bytes of room
// beyond its own, which what follows it writes over: cheaper than a call to
// fill a few bytes, which is what a loop of single tabs would become.
constexpr std::size_t kLineStartSpare = 8;

std::size_t LineStartBound(std::size_t level) noexcept {
    return 2 + level + kLineStartSpare;
}

std::uint8_t* PutLineStartAt(std::uint8_t* out, std::size_t level) noexcept {
    out = TXmlSaver::PutMarkupAt(out, '\r');
    out = TXmlSaver::PutMarkupAt(out, '\n');
    constexpr std::uint64_t kTabs = 0x0909090909090909u;
    std::memcpy(out, &kTabs, sizeof kTabs);
    for (std::size_t i = sizeof kTabs; i < level; i += sizeof kTabs)
        std::memcpy(out + i, &kTabs, sizeof kTabs);
    return out + level;
}

// Markup of a fixed text (ASCII, the same in every output code page).
template <std::size_t size>
std::uint8_t* PutLiteralAt(std::uint8_t* out, const char (&literal)[size]) noexcept {
    std::memcpy(out, literal, size - 1);
    return out + size - 1;
}

std::uint8_t* PutEndTagAt(const TXmlSaver& saver, std::uint8_t* out, std::string_view name) {
    out = TXmlSaver::PutMarkupAt(out, '<');
    out = TXmlSaver::PutMarkupAt(out, '/');
    out = saver.ConvertAt(out, name);
    return TXmlSaver::PutMarkupAt(out, '>');
}

// An element's start tag, and the rest of it when it has no children;
// false, with nothing written, when it goes the general way.
bool WriteElementStraight(TXmlSaver& saver, const TXmlElement& element, std::string_view name,
                          std::int32_t level, bool keep, bool hasChildren) {
    const std::size_t limit = saver.BufferSize();
    const std::size_t lineLevel = keep ? 0 : static_cast<std::size_t>(level);
    if (lineLevel > limit || name.size() > limit)
        return false;
    std::size_t bound = (keep ? 0 : LineStartBound(lineLevel)) + 1 + name.size() * kCharBytes;
    const std::span<const TXmlAttrData> attributes = AttributesOf(element).Items();
    for (const TXmlAttrData& attribute : attributes) {
        const std::size_t nameSize = NameView(attribute.id).size();
        if (nameSize > limit)
            return false;
        bound += 4 + nameSize * kCharBytes + StraightValueBound(saver, attribute.value, limit);
        if (bound > limit)
            return false;
    }
    const rt::Variant& value = element.StoredValue();
    if (hasChildren)
        bound += 1;
    else if (value.IsEmpty())
        bound += 2;
    else
        bound += 4 + StraightValueBound(saver, value, limit) + name.size() * kCharBytes;
    std::uint8_t* out = saver.Room(bound);
    if (!out)
        return false;
    if (!keep)
        out = PutLineStartAt(out, lineLevel);
    out = TXmlSaver::PutMarkupAt(out, '<');
    out = saver.ConvertAt(out, name);
    for (const TXmlAttrData& attribute : attributes) {
        out = TXmlSaver::PutMarkupAt(out, ' ');
        out = saver.ConvertAt(out, NameView(attribute.id));
        out = TXmlSaver::PutMarkupAt(out, '=');
        out = TXmlSaver::PutMarkupAt(out, '"');
        out = PutValueAt(saver, out, attribute.value, TXmlTextKind::Attribute);
        out = TXmlSaver::PutMarkupAt(out, '"');
    }
    if (hasChildren) {
        out = TXmlSaver::PutMarkupAt(out, '>');
    } else if (value.IsEmpty()) {
        out = TXmlSaver::PutMarkupAt(out, '/');
        out = TXmlSaver::PutMarkupAt(out, '>');
    } else {
        out = TXmlSaver::PutMarkupAt(out, '>');
        out = PutValueAt(saver, out, value, TXmlTextKind::Text);
        out = PutEndTagAt(saver, out, name);
    }
    saver.Commit(out);
    return true;
}

// Text between two pieces of fixed markup (a comment, a CDATA section, an
// instruction's data); false, with nothing written, when it might not fit.
template <std::size_t openSize, std::size_t closeSize>
bool WriteEnclosedStraight(TXmlSaver& saver, const char (&open)[openSize], std::string_view text,
                           const char (&close)[closeSize]) {
    if (text.size() > saver.BufferSize())
        return false;
    std::uint8_t* out = saver.Room(openSize + closeSize + text.size() * kCharBytes);
    if (!out)
        return false;
    out = PutLiteralAt(out, open);
    out = saver.ConvertAt(out, text);
    saver.Commit(PutLiteralAt(out, close));
    return true;
}

// A node without children; false when it goes the general way: a text that
// is no 8-bit string or might not fit, a CDATA section the string form
// would cut, an instruction without data (the XML declaration).
bool WriteLeafStraight(TXmlSaver& saver, const IXmlNode& node) {
    switch (ClassOf(node)) {
    case TXmlClass::Text: {
        std::string_view text;
        // Compared as a product: a division per text costs more than the text.
        if (!AsText(node).StringValue(text) || text.size() > saver.BufferSize() ||
            text.size() * saver.MaxEscapedBytes() > saver.BufferSize())
            return false;
        std::uint8_t* const out = saver.Room(text.size() * saver.MaxEscapedBytes());
        saver.Commit(saver.ConvertEscapedAt(out, text));
        return true;
    }
    case TXmlClass::Comment:
        return WriteEnclosedStraight(saver, "<!--", AsCharacterData(node).Text(), "-->");
    case TXmlClass::CDATASection: {
        const std::string_view text = AsCharacterData(node).Text();
        return text.find("]]>") == std::string_view::npos &&
               WriteEnclosedStraight(saver, "<![CDATA[", text, "]]>");
    }
    case TXmlClass::ProcessingInstruction: {
        const TXmlProcessingInstruction& instruction = AsInstruction(node);
        const std::string_view target = NameView(instruction.Target());
        const std::string_view data = instruction.Data();
        if (data.empty() || target.size() > saver.BufferSize() || data.size() > saver.BufferSize())
            return false;
        // As the general way: a blank after the target unless the data
        // keeps the one it was read with.
        std::uint8_t* out = saver.Room(5 + (target.size() + data.size()) * kCharBytes);
        if (!out)
            return false;
        out = PutLiteralAt(out, "<?");
        out = saver.ConvertAt(out, target);
        if (!IsXmlBlank(data.front()))
            out = TXmlSaver::PutMarkupAt(out, ' ');
        out = saver.ConvertAt(out, data);
        saver.Commit(PutLiteralAt(out, "?>"));
        return true;
    }
    default:
        return false;
    }
}

// The end tag of an element with children, on a line of its own when
// `ownLine`; false when it goes the general way.
bool WriteEndTagStraight(TXmlSaver& saver, std::string_view name, std::int32_t level,
                         bool ownLine) {
    const std::size_t limit = saver.BufferSize();
    const auto lineLevel = static_cast<std::size_t>(level);
    if (lineLevel > limit || name.size() > limit)
        return false;
    std::uint8_t* out =
        saver.Room((ownLine ? LineStartBound(lineLevel) : 0) + 3 + name.size() * kCharBytes);
    if (!out)
        return false;
    if (ownLine)
        out = PutLineStartAt(out, lineLevel);
    saver.Commit(PutEndTagAt(saver, out, name));
    return true;
}

// ---- The general way, piece by piece -------------------------------------------

void PutMarkup(TXmlSaver& saver, std::string_view text) {
    saver.PutChars(text.data(), text.size());
}

void PutLineStart(TXmlSaver& saver, std::int32_t level) {
    PutMarkup(saver, "\r\n");
    for (std::int32_t i = 0; i < level; ++i)
        PutMarkup(saver, "\t");
}

// A value of any kind: UTF-16 text goes to the output code page as it is,
// every other kind as its text.
void PutValue(TXmlSaver& saver, const rt::Variant& value, TXmlTextKind kind) {
    if (value.Kind() == rt::VariantKind::String) {
        saver.PutText(value.StringView(), kind);
    } else if (value.Kind() == rt::VariantKind::WideString) {
        saver.PutWideText(value.WideView(), kind);
    } else if (value.IsInteger()) {
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, value.IntegerValue());
        PutMarkup(saver, std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
    } else {
        saver.PutText(ValueToText(value), kind);
    }
}

void PutValue(TXmlSaver& saver, const TXmlAttrValue& value, TXmlTextKind kind) {
    if (value.InHeap())
        saver.PutText(value.StringView(), kind);
    else
        PutValue(saver, value.AsVariant(), kind);
}

void PutAttributes(TXmlSaver& saver, const IXmlNode& node) {
    for (const TXmlAttrData& attribute : AttributesOf(node).Items()) {
        PutMarkup(saver, " ");
        PutMarkup(saver, NameView(attribute.id));
        PutMarkup(saver, "=\"");
        PutValue(saver, attribute.value, TXmlTextKind::Attribute);
        PutMarkup(saver, "\"");
    }
}

void PutEndTag(TXmlSaver& saver, std::string_view name) {
    PutMarkup(saver, "</");
    PutMarkup(saver, name);
    PutMarkup(saver, ">");
}

void PutElement(TXmlSaver& saver, const TXmlElement& element, std::string_view name,
                std::int32_t level, bool keep, bool hasChildren) {
    if (!keep)
        PutLineStart(saver, level);
    PutMarkup(saver, "<");
    PutMarkup(saver, name);
    PutAttributes(saver, element);
    if (hasChildren) {
        PutMarkup(saver, ">");
    } else if (element.StoredValue().IsEmpty()) {
        PutMarkup(saver, "/>");
    } else {
        PutMarkup(saver, ">");
        PutValue(saver, element.StoredValue(), TXmlTextKind::Text);
        PutEndTag(saver, name);
    }
}

// The kinds without children, as the string form writes them.
void PutLeaf(TXmlSaver& saver, const IXmlNode& node) {
    switch (ClassOf(node)) {
    case TXmlClass::Text: {
        std::string_view text;
        if (AsText(node).StringValue(text))
            saver.PutText(text, TXmlTextKind::Text);
        else
            PutValue(saver, AsText(node).Value(), TXmlTextKind::Text);
        break;
    }
    case TXmlClass::CDATASection: {
        // Cut after the first "]" of each "]]>", as the string form does.
        std::string_view text = AsCharacterData(node).Text();
        for (;;) {
            PutMarkup(saver, "<![CDATA[");
            const std::size_t end = text.find("]]>");
            if (end == std::string_view::npos) {
                PutMarkup(saver, text);
                PutMarkup(saver, "]]>");
                break;
            }
            PutMarkup(saver, text.substr(0, end + 1));
            PutMarkup(saver, "]]>");
            text.remove_prefix(end + 1);
        }
        break;
    }
    case TXmlClass::Comment:
        PutMarkup(saver, "<!--");
        PutMarkup(saver, AsCharacterData(node).Text());
        PutMarkup(saver, "-->");
        break;
    case TXmlClass::ProcessingInstruction: {
        const TXmlProcessingInstruction& instruction = AsInstruction(node);
        PutMarkup(saver, "<?");
        PutMarkup(saver, NameView(instruction.Target()));
        if (const std::string_view data = instruction.Data(); !data.empty()) {
            if (!IsXmlBlank(data.front()))
                PutMarkup(saver, " ");
            PutMarkup(saver, data);
        } else {
            PutAttributes(saver, node);
        }
        PutMarkup(saver, "?>");
        break;
    }
    default:
        break;
    }
}

// An element's name is looked up once, for its start and end tags.
struct TWriteFrame {
    const IXmlNode* node;
    std::int32_t next;
    std::int32_t level;
    bool keep;
    std::string_view name;
};

// Unlike the string form, the streamed form decides the end tag's line by
// the children alone (it cannot look back at text already flushed), and
// writes an element holding the empty string as a start and an end tag.
void WriteMarkup(const IXmlNode& root, TXmlSaver& saver) {
    std::vector<TWriteFrame> open;
    auto visit = [&](const IXmlNode& node, std::int32_t level, bool keep) {
        if (IsDocument(node)) {
            open.push_back({&node, 0, 0, AsDocument(node).GetKeepWhitespace(), {}});
            return;
        }
        if (IsElement(node)) {
            const TXmlElement& element = AsElement(node);
            const std::string_view name = NameView(element.NameId());
            const bool hasChildren = ChildCount(element) > 0;
            if (hasChildren)
                open.push_back({&node, 0, level, keep, name});
            if (!WriteElementStraight(saver, element, name, level, keep, hasChildren))
                PutElement(saver, element, name, level, keep, hasChildren);
        } else if (!WriteLeafStraight(saver, node)) {
            PutLeaf(saver, node);
        }
    };

    visit(root, NestingDepth(root), KeepsWhitespace(root));
    while (!open.empty()) {
        TWriteFrame& top = open.back();
        if (const IXmlNode* child = NextChild(top)) {
            visit(*child, ChildLevel(top), top.keep); // may move the frames: `top` goes stale
            continue;
        }
        if (IsElement(*top.node)) {
            // An element frame exists only while the element has children.
            const TXmlChildren children = ChildrenOf(*top.node);
            const bool ownLine =
                (children.ItemCount() > 1 || IsElement(*children.Item(0))) && !top.keep;
            if (!WriteEndTagStraight(saver, top.name, top.level, ownLine)) {
                if (ownLine)
                    PutLineStart(saver, top.level);
                PutEndTag(saver, top.name);
            }
        }
        open.pop_back();
    }
}

// ---- Documents without a declaration -------------------------------------------

bool IsAscii(std::string_view text) noexcept {
    std::size_t at = 0;
    for (; text.size() - at >= 8; at += 8)
        if (LoadWord(text.data() + at) & 0x8080808080808080u)
            return false;
    for (; at < text.size(); ++at)
        if (static_cast<unsigned char>(text[at]) >= 0x80)
            return false;
    return true;
}

bool IsAsciiValue(const rt::Variant& value) {
    switch (value.Kind()) {
    case rt::VariantKind::String:
        return IsAscii(value.StringView());
    case rt::VariantKind::WideString:
        for (const char16_t unit : value.WideView())
            if (unit >= 0x80)
                return false;
        return true;
    default:
        return value.IsEmpty() || value.IsInteger() || IsAscii(ValueToText(value));
    }
}

bool IsAsciiValue(const TXmlAttrValue& value) {
    return value.InHeap() ? IsAscii(value.StringView()) : IsAsciiValue(value.AsVariant());
}

bool IsAsciiNode(const IXmlNode& node) {
    for (const TXmlAttrData& attribute : AttributesOf(node).Items())
        if (!IsAscii(NameView(attribute.id)) || !IsAsciiValue(attribute.value))
            return false;
    switch (ClassOf(node)) {
    case TXmlClass::Element:
        return IsAscii(NameView(AsElement(node).NameId())) &&
               IsAsciiValue(AsElement(node).StoredValue());
    case TXmlClass::Text: {
        std::string_view text;
        return AsText(node).StringValue(text) ? IsAscii(text) : IsAsciiValue(AsText(node).Value());
    }
    case TXmlClass::CDATASection:
    case TXmlClass::Comment:
        return IsAscii(AsCharacterData(node).Text());
    case TXmlClass::ProcessingInstruction:
        return IsAscii(NameView(AsInstruction(node).Target())) &&
               IsAscii(AsInstruction(node).Data());
    default:
        return true;
    }
}

// Whether every name and text of the document is ASCII: then its bytes are
// the same read as UTF-8 or as any code page, declaration or not.
bool IsAsciiDocument(const IXmlDocument& document) {
    std::vector<const IXmlNode*> pending{&document};
    while (!pending.empty()) {
        const IXmlNode* node = pending.back();
        pending.pop_back();
        if (!IsDocument(*node) && !IsAsciiNode(*node))
            return false;
        for (const IXmlNode* child : ChildrenOf(*node))
            pending.push_back(child);
    }
    return true;
}

} // namespace

std::string EscapeMarkup(std::string text) {
    if (FindSpecial(text) == text.size())
        return text;
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 8);
    AppendEscaped(escaped, text);
    return escaped;
}

std::string IXmlNode::MarkupText() const {
    std::string out;
    AppendMarkup(out, *this, NestingDepth(*this), KeepsWhitespace(*this));
    return out;
}

std::string IXmlNodeList::MarkupText() const {
    std::string out;
    // Level and layout mode come from the way up, which siblings share:
    // looked up once per parent, not once per item.
    const IXmlNode* lastParent = nullptr;
    std::int32_t level = 0;
    bool keep = false;
    for (const IXmlNode* item : ListOf(*this).Items()) {
        if (IsDocument(*item)) {
            // A document lays itself out by its own flag, from level 0.
            AppendMarkup(out, *item, 0, false);
            continue;
        }
        if (ParentOf(*item) == nullptr || ParentOf(*item) != lastParent) {
            lastParent = ParentOf(*item);
            level = NestingDepth(*item);
            keep = KeepsWhitespace(*item);
        }
        AppendMarkup(out, *item, level, keep);
    }
    return out;
}

namespace {

// The output encoding is the declaration's. A document without one is read
// back byte for byte as characters of the reader's code page, so one that
// holds a character beyond ASCII is written behind a declaration of UTF-8
// (made for the save only: the document is not changed), and reads back as
// it was.
void BeginDocument(const IXmlDocument& document, TXmlSaver& saver) {
    TXmlNameTable& names = TableOf(document);
    const IXmlNode* declaration = FindChildById(document, names.XmlId());
    if (!declaration) {
        if (!IsAsciiDocument(document))
            PutMarkup(saver, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        return;
    }
    // The declaration's encoding decides before the first byte, so that an
    // unknown one leaves the destination untouched.
    {
        if (const TXmlAttrData* encoding = AttributesOf(*declaration).Find(names.EncodingId())) {
            // The same text the declaration itself is written with.
            const std::string name = ValueToText(encoding->value.Get());
            if (!name.empty()) {
                const std::uint16_t codePage = CodePageOfEncoding(name);
                if (codePage == 0)
                    rt::Raise<rt::Exception>("Encoding \"%s\" is not supported by VidozaDUR",
                                             {name});
                saver.SetOutputCodePage(codePage);
            }
        }
    }
}

} // namespace

void IXmlDocument::WriteToStream(rt::TStream& stream) const {
    // Appended to memory, the bytes are written in place.
    auto* memory = dynamic_cast<rt::TMemoryStream*>(&stream);
    if (memory && memory->Position() == memory->Size()) {
        TXmlMemSaver saver(*memory);
        BeginDocument(*this, saver);
        WriteMarkup(*this, saver);
        return; // the saver keeps what is left as it goes
    }
    TXmlStmSaver saver(stream);
    BeginDocument(*this, saver);
    WriteMarkup(*this, saver);
    // Flushed here rather than by the saver's destructor, which cannot
    // report a failed write.
    saver.Flush();
}

void IXmlDocument::WriteToFile(std::string_view path) const {
    rt::TFileStream file = rt::TFileStream::Create(std::string(path));
    WriteToStream(file);
    // Some file systems report a failed write only when the file is closed;
    // the destructor could not raise it.
    file.Close();
}

} // namespace ruz
