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

// The position of the first character that needs escaping, or the size of
// the text when none does. Text is mostly free of them: eight bytes are
// ruled out at a time, and only a word that holds one is looked at byte by
// byte.
std::size_t FindSpecial(std::string_view text) noexcept {
    const char* const chars = text.data();
    const std::size_t size = text.size();
    std::size_t at = 0;
    for (; size - at >= 8; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, chars + at, 8);
        if (HasSpecialByte(word))
            break;
    }
    for (; at < size; ++at)
        if (!kMarkupEntity[static_cast<unsigned char>(chars[at])].empty())
            return at;
    return size;
}

// Copies the runs between special characters whole, each special character
// as its entity.
void AppendEscaped(std::string& out, std::string_view text) {
    for (std::size_t at = FindSpecial(text); at < text.size(); at = FindSpecial(text)) {
        out.append(text.data(), at);
        out += kMarkupEntity[static_cast<unsigned char>(text[at])];
        text.remove_prefix(at + 1);
    }
    out += text;
}

// The escaped text of a value; 8-bit strings, by far the most common, are
// read in place instead of being copied first.
// Integers, the next most common, are formatted in place: their digits and
// sign need no escaping.
void AppendValueText(std::string& out, const rt::Variant& value) {
    if (value.Kind() == rt::VariantKind::String) {
        AppendEscaped(out, value.StringView());
    } else if (value.IsInteger()) {
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, value.IntegerValue());
        out.append(digits, written.ptr);
    } else {
        AppendEscaped(out, ValueToText(value));
    }
}

// ---- Pieces of markup ---------------------------------------------------------

void AppendAttributeList(std::string& out, const IXmlNode& node) {
    for (const TXmlAttrData& attribute : AttributesOf(node).Items()) {
        out += ' ';
        out += NameView(attribute.id);
        out += "=\"";
        AppendValueText(out, attribute.value);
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
    const TXmlNodeList* children = ChildrenOf(*frame.node);
    if (!children || frame.next >= children->ItemCount())
        return nullptr;
    return children->Item(frame.next++);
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

// The text of a text node holding an 8-bit string without a character to
// escape, which is its own markup; empty for anything else.
std::string_view PlainText(const IXmlNode& node) noexcept {
    if (ClassOf(node) != TXmlClass::Text)
        return {};
    std::string_view text;
    if (!AsText(node).StringValue(text))
        return {};
    return FindSpecial(text) == text.size() ? text : std::string_view();
}

// ---- Streamed form ------------------------------------------------------------

// Most nodes are written straight into the saver's buffer: a node's worst
// case is known from its sizes before a byte is written, so the buffer is
// asked for that much room once and every piece is converted (and escaped)
// where it goes. A node that might not fit the buffer whole, or holds a
// value of another kind than a string or an integer, goes the general way:
// its markup is collected in a piece, which the saver converts in parts.

constexpr std::size_t kCharBytes = TXmlSaver::kMaxCharBytes;
constexpr std::size_t kIntegerBytes = 24 * kCharBytes;

// The most bytes a value written straight takes, or more than `limit` when
// it is not written straight.
std::size_t StraightValueBound(const rt::Variant& value, std::size_t limit) noexcept {
    if (value.Kind() == rt::VariantKind::String) {
        const std::size_t size = value.StringView().size();
        return size <= limit ? size * TXmlSaver::kMaxEscapedBytes : limit + 1;
    }
    return value.IsInteger() ? kIntegerBytes : limit + 1;
}

// A value StraightValueBound accepted.
std::uint8_t* PutValueAt(const TXmlSaver& saver, std::uint8_t* out, const rt::Variant& value) {
    if (value.Kind() == rt::VariantKind::String)
        return saver.ConvertEscapedAt(out, value.StringView());
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value.IntegerValue());
    return saver.ConvertAt(
        out, std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
}

std::uint8_t* PutLineStartAt(const TXmlSaver& saver, std::uint8_t* out, std::size_t level) {
    out = saver.PutMarkupAt(out, '\r');
    out = saver.PutMarkupAt(out, '\n');
    for (std::size_t i = 0; i < level; ++i)
        out = saver.PutMarkupAt(out, '\t');
    return out;
}

std::uint8_t* PutEndTagAt(const TXmlSaver& saver, std::uint8_t* out, std::string_view name) {
    out = saver.PutMarkupAt(out, '<');
    out = saver.PutMarkupAt(out, '/');
    out = saver.ConvertAt(out, name);
    return saver.PutMarkupAt(out, '>');
}

// An element's start tag, and the rest of it when it has no children;
// false, with nothing written, when it goes the general way.
bool WriteElementStraight(TXmlSaver& saver, const TXmlElement& element, std::int32_t level,
                          bool keep, bool hasChildren) {
    const std::size_t limit = saver.BufferSize();
    const std::size_t lineLevel = keep ? 0 : static_cast<std::size_t>(level);
    const std::string_view name = NameView(element.NameId());
    if (lineLevel > limit || name.size() > limit)
        return false;
    std::size_t bound = (keep ? 0 : 2 + lineLevel) + 1 + name.size() * kCharBytes;
    const std::span<const TXmlAttrData> attributes = AttributesOf(element).Items();
    for (const TXmlAttrData& attribute : attributes) {
        const std::size_t nameSize = NameView(attribute.id).size();
        if (nameSize > limit)
            return false;
        bound += 4 + nameSize * kCharBytes + StraightValueBound(attribute.value, limit);
        if (bound > limit)
            return false;
    }
    const rt::Variant& value = element.StoredValue();
    if (hasChildren)
        bound += 1;
    else if (value.IsEmpty())
        bound += 2;
    else
        bound += 4 + StraightValueBound(value, limit) + name.size() * kCharBytes;
    std::uint8_t* out = saver.Room(bound);
    if (!out)
        return false;
    if (!keep)
        out = PutLineStartAt(saver, out, lineLevel);
    out = saver.PutMarkupAt(out, '<');
    out = saver.ConvertAt(out, name);
    for (const TXmlAttrData& attribute : attributes) {
        out = saver.PutMarkupAt(out, ' ');
        out = saver.ConvertAt(out, NameView(attribute.id));
        out = saver.PutMarkupAt(out, '=');
        out = saver.PutMarkupAt(out, '"');
        out = PutValueAt(saver, out, attribute.value);
        out = saver.PutMarkupAt(out, '"');
    }
    if (hasChildren) {
        out = saver.PutMarkupAt(out, '>');
    } else if (value.IsEmpty()) {
        out = saver.PutMarkupAt(out, '/');
        out = saver.PutMarkupAt(out, '>');
    } else {
        out = saver.PutMarkupAt(out, '>');
        out = PutValueAt(saver, out, value);
        out = PutEndTagAt(saver, out, name);
    }
    saver.Commit(out);
    return true;
}

// A text node holding an 8-bit string, escaped; false when it goes the
// general way.
bool WriteTextStraight(TXmlSaver& saver, const IXmlNode& node) {
    std::string_view text;
    if (ClassOf(node) != TXmlClass::Text || !AsText(node).StringValue(text) ||
        text.size() > saver.BufferSize() / TXmlSaver::kMaxEscapedBytes)
        return false;
    std::uint8_t* const out = saver.Room(text.size() * TXmlSaver::kMaxEscapedBytes);
    saver.Commit(saver.ConvertEscapedAt(out, text));
    return true;
}

// The end tag of an element with children, on a line of its own when
// `ownLine`; false when it goes the general way.
bool WriteEndTagStraight(TXmlSaver& saver, const TXmlElement& element, std::int32_t level,
                         bool ownLine) {
    const std::size_t limit = saver.BufferSize();
    const auto lineLevel = static_cast<std::size_t>(level);
    const std::string_view name = NameView(element.NameId());
    if (lineLevel > limit || name.size() > limit)
        return false;
    std::uint8_t* out = saver.Room((ownLine ? 2 + lineLevel : 0) + 3 + name.size() * kCharBytes);
    if (!out)
        return false;
    if (ownLine)
        out = PutLineStartAt(saver, out, lineLevel);
    saver.Commit(PutEndTagAt(saver, out, name));
    return true;
}

struct TWriteFrame {
    const IXmlNode* node;
    std::int32_t next;
    std::int32_t level;
    bool keep;
};

// Unlike the string form, the streamed form decides the end tag's line by
// the children alone (it cannot look back at text already flushed), and
// writes an element holding the empty string as a start and an end tag.
void WriteMarkup(const IXmlNode& root, TXmlSaver& saver) {
    std::vector<TWriteFrame> open;
    std::string piece; // reused for every piece: no allocation per node
    auto visit = [&](const IXmlNode& node, std::int32_t level, bool keep) {
        if (IsDocument(node)) {
            open.push_back({&node, 0, 0, AsDocument(node).GetKeepWhitespace()});
            return;
        }
        if (IsElement(node)) {
            const TXmlElement& element = AsElement(node);
            const bool hasChildren = ChildCount(element) > 0;
            if (hasChildren)
                open.push_back({&node, 0, level, keep});
            if (WriteElementStraight(saver, element, level, keep, hasChildren))
                return;
            piece.clear();
            AppendStartTag(piece, element, level, keep);
            if (hasChildren) {
                piece += '>';
            } else if (element.StoredValue().IsEmpty()) {
                piece += "/>";
            } else {
                piece += '>';
                AppendValueText(piece, element.StoredValue());
                AppendEndTag(piece, element);
            }
        } else if (WriteTextStraight(saver, node)) {
            return;
        } else if (const std::string_view text = PlainText(node); !text.empty()) {
            // Text that needs no escaping is its own piece: not copied first.
            saver.EmitText(text);
            return;
        } else {
            piece.clear();
            AppendLeafMarkup(piece, node);
        }
        saver.EmitText(piece);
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
            const TXmlNodeList& children = *ChildrenOf(*top.node);
            const bool ownLine =
                (children.ItemCount() > 1 || IsElement(*children.Item(0))) && !top.keep;
            const TXmlElement& element = AsElement(*top.node);
            if (!WriteEndTagStraight(saver, element, top.level, ownLine)) {
                piece.clear();
                if (ownLine)
                    AppendLineStart(piece, top.level);
                AppendEndTag(piece, element);
                saver.EmitText(piece);
            }
        }
        open.pop_back();
    }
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

// The output encoding is the declaration's.
void SetOutputEncoding(const IXmlDocument& document, TXmlSaver& saver) {
    TXmlNameTable& names = TableOf(document);
    // The declaration's encoding decides before the first byte, so that an
    // unknown one leaves the destination untouched.
    if (const IXmlNode* declaration = FindChildById(document, names.XmlId())) {
        if (const TXmlAttrData* encoding = AttributesOf(*declaration).Find(names.EncodingId())) {
            // The same text the declaration itself is written with.
            const std::string name = ValueToText(encoding->value);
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
        SetOutputEncoding(*this, saver);
        WriteMarkup(*this, saver);
        return; // the saver keeps what is left as it goes
    }
    TXmlStmSaver saver(stream);
    SetOutputEncoding(*this, saver);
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
