// Text XML in: markup into nodes, one open element at a time on a stack of
// our own. A strict load runs the same parser with XML's well-formedness
// rules added where the lenient one reads a piece; the lenient parser is
// compiled without them.
#include "xml/text/parser.h"

#include "runtime/format.h"
#include "runtime/inline_resource.h"
#include "ruzAzuruz/exception.h"
#include "xml/text/byte_words.h"
#include "xml/text/doctype_reader.h"
#include "xml/text/encodings.h"
#include "xml/text/strict_reader.h"

#include <array>
#include <cstdint>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ruz {
namespace {

// An element whose content is being read. Its parent holds it; while event
// handlers run, the parser holds it and the list it is in too, so that a
// handler that detaches the element, or drops its parent, cannot pull the
// node out from under the parser. Without handlers nothing else can touch
// the tree during the load, and the counts stay as they are.
struct OpenElement {
    TXmlElement* element;
    XmlNameId name;     // as read; its end tag must repeat it
    TXmlNodeList* list; // with handlers: the list that received it
    Ref<TXmlElement> keepElement;
    Ref<TXmlNodeList> keepList;
};

std::string_view TrimBlanks(std::string_view text) noexcept {
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// What a strict load knows beyond the lenient one: its reader of pieces, and
// where the document stands.
struct StrictState {
    explicit StrictState(TXmlSource& source) : reader(source) {}

    TXmlStrictReader reader;
    bool atStart = true; // nothing read yet: where the XML declaration may stand
    bool rootSeen = false;
    bool doctypeSeen = false;
    bool valueHadReference = false;               // in the start tag or declaration being read
    std::unordered_set<XmlNameId> attributeNames; // of a long start tag
};

struct NoStrictState {
    explicit NoStrictState(TXmlSource&) noexcept {}
};

template <bool Strict>
class ContentParser {
public:
    ContentParser(TXmlSource& source, TXmlNameTable& names, const TXmlParseOptions& options,
                  TXmlElementEvent opened, TXmlElementEvent closed)
        : source_(source), names_(names), keepWhitespace_(options.keepWhitespace),
          byteOrderMark_(options.byteOrderMark), opened_(opened), closed_(closed),
          events_(opened.IsSet() || closed.IsSet()), strict_(source) {
        open_.reserve(8);
        attributes_.reserve(8);
    }

    void Run(IXmlNode& root) {
        IXmlNode* owner = &root;
        for (;;) {
            if (!source_.AtEnd()) {
                ReadText(*owner);
                if (source_.Cur() != '<')
                    continue;
                if (!source_.NextChar()) {
                    if constexpr (Strict)
                        if (open_.empty())
                            source_.Fail("Markup expected after \"<\" at [%d:%d]");
                    continue;
                }
                if (source_.Cur() != '/') {
                    ReadMarkup(owner);
                    continue;
                }
            }
            // An end tag has begun, or the input is exhausted: either ends
            // the innermost open element, or the whole content at the top.
            if (open_.empty()) {
                if constexpr (Strict)
                    EndDocument();
                return;
            }
            Close(open_.back());
            open_.pop_back();
            owner = open_.empty() ? &root : open_.back().element;
        }
    }

private:
    // A document's names repeat: a few dozen distinct ones make up most of a
    // large document, so the last name seen in each of a few slots (picked
    // by length, end and middle characters, which keeps names such as "name"
    // and "note" apart) is tried before the table's hashing and probing.
    // Event handlers could clear the table's names meanwhile: with handlers,
    // every name goes to the table. Made in line at each use: it runs for
    // every name of a document, and a call costs as much as the look.
    [[gnu::always_inline]] XmlNameId Intern(std::string_view name) {
        if (events_ || name.empty())
            return names_.NameToId(name);
        const auto at = [&name](std::size_t i) { return static_cast<unsigned char>(name[i]); };
        const std::size_t slot =
            (name.size() + at(0) * 7u + at(name.size() - 1) + at(name.size() / 2) * 9u) %
            recent_.size();
        XmlNameId& recent = recent_[slot];
        if (!recent || !SameChars(recent->View(), name))
            recent = names_.NameToId(name);
        return recent;
    }

    // Takes over the reference to the node, which was just made. Most
    // elements of a data document hold a single text, which needs no list.
    void Append(IXmlNode& owner, Ref<IXmlNode>&& node) { AppendMadeChild(owner, std::move(node)); }

    void ReadText(IXmlNode& owner) {
        if constexpr (!Strict)
            if (!events_ && ReadUsualText(owner))
                return;
        std::string_view run;
        if constexpr (Strict) {
            run = strict_.reader.ReadTextRun(open_.empty());
            strict_.atStart = strict_.atStart && run.empty();
        } else {
            run = source_.ReadTextRun();
        }
        if (!keepWhitespace_)
            run = TrimBlanks(run);
        if (run.empty())
            return;
        Append(owner, TXmlText::CreateString(&names_, run));
    }

    // The lenient reading of character data by pointer, for a run whose "<"
    // is in the buffer and whose references have the common forms (they are
    // resolved aside); true when it was read. The blanks it starts with are
    // skipped either way: the reading piece by piece trims them too. As for
    // tags, only without handlers.
    bool ReadUsualText(IXmlNode& owner) {
        if (source_.AtEnd() || source_.Cur() == '<')
            return true;
        const unsigned char* const end = source_.BufferEnd();
        const unsigned char* from = source_.Here();
        if (!keepWhitespace_)
            while (from != end && *from <= 32)
                ++from;
        if (from == end)
            return false;
        const unsigned char* stop = FindAnyOf(from, end, '<', '&', '<');
        std::string_view text;
        if (stop != end && *stop == '&') {
            stop = FindAnyOf(stop, end, '<', '<', '<');
            resolved_.Clear();
            if (stop == end || !source_.AppendResolved(from, stop, resolved_)) {
                source_.MoveTo(from);
                return false;
            }
            text = resolved_.View();
        } else if (stop != end) {
            text = View(from, stop);
        } else {
            source_.MoveTo(from);
            return false;
        }
        if (!keepWhitespace_)
            text = TrimBlanks(text);
        if (!text.empty())
            Append(owner, TXmlText::CreateString(&names_, text));
        source_.MoveTo(stop);
        return true;
    }

    // With Cur at the character after "<"; an element whose content follows
    // becomes the new owner.
    void ReadMarkup(IXmlNode*& owner) {
        switch (source_.Cur()) {
        case '?':
            ReadInstruction(*owner);
            break;
        case '!':
            ReadDeclaration(*owner);
            break;
        default:
            if (ReadStartTag(*owner))
                owner = open_.back().element;
        }
        if constexpr (Strict)
            strict_.atStart = false;
    }

    // True when the element has content to read, pushed on the open stack.
    bool ReadStartTag(IXmlNode& owner) {
        if constexpr (Strict) {
            if (open_.empty()) {
                if (strict_.rootSeen)
                    source_.Fail("Only one root element is allowed at [%d:%d]");
                strict_.rootSeen = true;
            }
        } else {
            if (!events_)
                if (const TagRead read = ReadUsualStartTag(owner); read != TagRead::Unusual)
                    return read == TagRead::Opened;
        }
        const XmlNameId name = Intern(ReadName());
        if (source_.AtEnd())
            throw rt::Exception("Incomplete definition of the element");
        const unsigned char c = source_.Cur();
        if (c > 32 && c != '/' && c != '>')
            throw rt::Exception("Invalid symbol in the name of the element");
        Ref<TXmlElement> made = TXmlElement::Create(&names_, name);
        TXmlElement* const element = made.get();
        Append(owner, std::move(made));
        // Handlers are told the list the element is in: with them, every
        // parent has one.
        TXmlNodeList* list = nullptr;
        Ref<TXmlElement> keepElement;
        Ref<TXmlNodeList> keepList;
        if (events_) {
            list = &ObtainChildren(owner);
            keepElement = Ref<TXmlElement>(element);
            keepList = Ref<TXmlNodeList>(list);
        }
        ReadAttributes(*element);
        if (events_)
            opened_(*list, *element);
        if (source_.Cur() == '/') {
            source_.ExpectText("/>");
            if (events_)
                closed_(*list, *element);
            return false;
        }
        source_.ExpectChar('>');
        open_.push_back({element, name, list, std::move(keepElement), std::move(keepList)});
        return true;
    }

    // The lenient reading of a start tag by pointer, for as far as it has its
    // usual form: a name, then attributes written name="value" (or with
    // single quotes) without references, then ">" or "/>", all in the buffer
    // with a character after it. Each piece is read before anything is made;
    // where the form ends, the reading goes on piece by piece from the start
    // of the piece that broke it, which gives the same tree, names and
    // errors as reading the whole tag that way.
    enum class TagRead { Unusual, Opened, Empty };
    TagRead ReadUsualStartTag(IXmlNode& owner) {
        const TXmlCharClasses& classes = source_.Classes();
        const unsigned char* const end = source_.BufferEnd();
        const unsigned char* p = source_.Here();
        if (!classes.Is(*p, TXmlCharClasses::kNameStart))
            return TagRead::Unusual;
        const unsigned char* const tagEnd = SkipNameChars(classes, p + 1, end);
        if (tagEnd == end || (*tagEnd > 32 && *tagEnd != '/' && *tagEnd != '>'))
            return TagRead::Unusual;
        const std::string_view tag = View(p, tagEnd);
        resolved_.Clear();
        // Where the reading piece by piece would go on: behind the name or
        // the last attribute read.
        const unsigned char* resume = tagEnd;
        std::size_t count = 0;
        TagRead read = TagRead::Unusual;
        for (p = tagEnd;;) {
            while (p != end && *p <= 32)
                ++p;
            if (p == end)
                break;
            if (!classes.Is(*p, TXmlCharClasses::kNameStart)) {
                if (*p == '>' && p + 1 != end) {
                    read = TagRead::Opened;
                    resume = p + 1;
                } else if (*p == '/' && end - p > 2 && p[1] == '>') {
                    read = TagRead::Empty;
                    resume = p + 2;
                }
                break;
            }
            if (count == kUsualAttributes)
                break;
            const unsigned char* const nameEnd = SkipNameChars(classes, p + 1, end);
            if (end - nameEnd < 3 || nameEnd[0] != '=' || (nameEnd[1] != '"' && nameEnd[1] != '\''))
                break;
            const unsigned char* const value = nameEnd + 2;
            const unsigned char* quote = FindAnyOf(value, end, nameEnd[1], '&', '<');
            const bool references = quote != end && *quote == '&';
            if (references)
                quote = FindAnyOf(quote, end, nameEnd[1], '<', '<');
            if (quote == end || *quote != nameEnd[1] || quote + 1 == end)
                break;
            UsualAttribute& attribute = usual_[count];
            if (references) {
                // References of the common forms are resolved aside.
                attribute.resolvedFrom = resolved_.View().size();
                if (!source_.AppendResolved(value, quote, resolved_))
                    break;
                attribute.resolvedLength = resolved_.View().size() - attribute.resolvedFrom;
            } else {
                attribute.resolvedFrom = kNotResolved;
                attribute.value = View(value, quote);
            }
            attribute.name = View(p, nameEnd);
            ++count;
            p = resume = quote + 1;
        }

        const XmlNameId name = Intern(tag);
        Ref<TXmlElement> made = TXmlElement::Create(&names_, name);
        TXmlElement* const element = made.get();
        Append(owner, std::move(made));
        if (count != 0)
            MakeUsualAttributes(*element, count);
        source_.MoveTo(resume);
        if (read == TagRead::Unusual) {
            // The rest of the tag, as ReadStartTag reads it.
            ReadAttributes(*element);
            if (source_.Cur() == '/') {
                source_.ExpectText("/>");
                return TagRead::Empty;
            }
            source_.ExpectChar('>');
            read = TagRead::Opened;
        }
        if (read == TagRead::Opened)
            open_.push_back({element, name, nullptr, {}, {}});
        return read;
    }

    // The attributes ReadUsualStartTag found, as StoreAttributes stores them.
    void MakeUsualAttributes(IXmlNode& node, std::size_t count) {
        std::array<XmlNameId, kUsualAttributes> ids;
        bool distinct = true;
        for (std::size_t i = 0; i < count; ++i) {
            ids[i] = Intern(usual_[i].name);
            for (std::size_t j = 0; j < i; ++j)
                distinct = distinct && ids[j] != ids[i];
        }
        TXmlHeap& heap = HeapOf(node);
        TXmlAttrStore attributes = AttributesOf(node);
        attributes.Reserve(static_cast<std::int32_t>(count));
        for (std::size_t i = 0; i < count; ++i) {
            const UsualAttribute& usual = usual_[i];
            const std::string_view text =
                usual.resolvedFrom == kNotResolved
                    ? usual.value
                    : resolved_.View().substr(usual.resolvedFrom, usual.resolvedLength);
            if (distinct)
                attributes.AppendNewText(ids[i], text);
            else
                attributes.Set(ids[i], TXmlAttrValue::OfText(heap, text)); // a later one replaces
        }
    }

    static std::string_view View(const unsigned char* from, const unsigned char* to) noexcept {
        return {reinterpret_cast<const char*>(from), static_cast<std::size_t>(to - from)};
    }

    // With Cur at the "/" of the end tag (or at the end of the input, which
    // fails here).
    void Close(const OpenElement& open) {
        if constexpr (!Strict) {
            // The usual end tag, "</name>" with a character after it, by pointer.
            const std::string_view name = NameView(open.name);
            const unsigned char* const p = source_.Here();
            if (!source_.AtEnd() &&
                static_cast<std::size_t>(source_.BufferEnd() - p) > name.size() + 2 &&
                p[name.size() + 1] == '>' &&
                SameChars(reinterpret_cast<const char*>(p + 1), name.data(), name.size())) {
                source_.MoveTo(p + name.size() + 2);
                Closed(open);
                return;
            }
        }
        source_.ExpectChar('/');
        if constexpr (Strict)
            ReadEndTagName(open.name);
        else
            source_.ExpectText(NameView(open.name));
        SkipBlanks();
        source_.ExpectChar('>');
        Closed(open);
    }

    void Closed(const OpenElement& open) {
        // The children are complete: no slack is kept for more.
        if (TXmlNodeList* children = ChildListOf(*open.element))
            children->ShrinkToFit();
        if (events_)
            closed_(*open.list, *open.element);
    }

    // The end tag's name read whole, so that a mismatch is named as one.
    void ReadEndTagName(XmlNameId expected) {
        // No name at all: the lenient reader's expectation fails.
        if (!strict_.reader.CanStartName())
            source_.ExpectText(NameView(expected));
        const std::string_view name = strict_.reader.ReadName();
        if (!SameChars(name, NameView(expected)))
            source_.Fail("End tag \"%s\" does not match start tag \"%s\" at [%d:%d]", name,
                         NameView(expected));
    }

    // The lexical pieces by the rules of the load.
    bool SkipBlanks() {
        if constexpr (Strict) {
            return strict_.reader.SkipBlanks();
        } else {
            source_.SkipBlanks();
            return true;
        }
    }
    bool CanStartName() const noexcept {
        if constexpr (Strict)
            return strict_.reader.CanStartName();
        else
            return source_.CanStartName();
    }
    std::string_view ReadName() {
        if constexpr (Strict)
            return strict_.reader.ReadName();
        else
            return source_.ReadName();
    }
    std::string_view ReadQuoted(char quote) {
        if constexpr (Strict)
            return strict_.reader.ReadQuoted(quote, strict_.valueHadReference);
        else
            return source_.ReadQuoted(quote);
    }

    void ReadAttributes(IXmlNode& node) {
        attributes_.clear(); // a failed start tag may have left some
        if constexpr (Strict) {
            strict_.attributeNames.clear();
            strict_.valueHadReference = false;
        }
        bool blank = SkipBlanks();
        // An attribute belongs to the node once its value is read, and a
        // failed load takes nothing back: the ones read before an error are
        // stored on the way out. Only the failure pays for it.
        try {
            while (CanStartName()) {
                if constexpr (Strict)
                    if (!blank)
                        source_.Fail("Whitespace expected between attributes at [%d:%d]");
                // Interned before the value is read: the value's token reuses
                // the storage the name is in.
                const XmlNameId name = Intern(ReadName());
                if constexpr (Strict)
                    if (Repeated(name))
                        source_.Fail("Attribute \"%s\" is repeated at [%d:%d]", NameView(name));
                if (!source_.TakeEqualsBeforeQuote()) {
                    SkipBlanks();
                    source_.ExpectChar('=');
                    SkipBlanks();
                    if (source_.AtEnd())
                        source_.Fail("The value of the attribute is expected at [%d:%d]");
                }
                const char quote = static_cast<char>(source_.Cur());
                if (quote != '\'' && quote != '"')
                    source_.Fail("Line constant expected at [%d:%d]");
                attributes_.emplace_back(HeapOf(node), name, ReadQuoted(quote));
                blank = SkipBlanks();
            }
        } catch (...) {
            KeepAttributesRead(node);
            throw;
        }
        StoreAttributes(node);
    }

    // The read error is what the caller must see, so one in storing the
    // attributes read before it (memory running out) does not replace it.
    [[gnu::cold, gnu::noinline]] void KeepAttributesRead(IXmlNode& node) noexcept {
        try {
            StoreAttributes(node);
        } catch (...) {
        }
        attributes_.clear();
    }

    [[gnu::always_inline]] void StoreAttributes(IXmlNode& node) {
        // Read first, stored after: the array is made at its final size.
        if (attributes_.empty())
            return;
        AttributesOf(node).Reserve(AttributesOf(node).Count() +
                                   static_cast<std::int32_t>(attributes_.size()));
        if (AttributesOf(node).Count() == 0 && DistinctNames())
            for (PendingAttribute& attribute : attributes_)
                AttributesOf(node).AppendNew(attribute.name, std::move(attribute.value));
        else
            for (PendingAttribute& attribute : attributes_)
                SetAttribute(node, attribute.name,
                             std::move(attribute.value)); // a later one replaces
        attributes_.clear();
    }

    // Whether the start tag names each attribute once, as a tag of a few
    // attributes nearly always does (a long one is not searched here).
    bool DistinctNames() const noexcept {
        if (attributes_.size() > 12)
            return false;
        for (std::size_t i = 1; i < attributes_.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (attributes_[i].name == attributes_[j].name)
                    return false;
        return true;
    }

    // Whether the start tag being read has named the attribute before. A
    // tag of a few attributes is searched; a long one keeps a set, so that no
    // tag costs time by the square of its length.
    bool Repeated(XmlNameId name) {
        constexpr std::size_t kSearched = 16;
        if (attributes_.size() < kSearched) {
            for (const PendingAttribute& attribute : attributes_)
                if (attribute.name == name)
                    return true;
            return false;
        }
        if (strict_.attributeNames.empty())
            for (const PendingAttribute& attribute : attributes_)
                strict_.attributeNames.insert(attribute.name);
        return !strict_.attributeNames.insert(name).second;
    }

    // With Cur at the "?" after "<".
    void ReadInstruction(IXmlNode& owner) {
        source_.NextChar();
        const XmlNameId target = Intern(ReadName());
        if constexpr (Strict)
            strict_.reader.CheckTarget(NameView(target), strict_.atStart);
        Ref<TXmlProcessingInstruction> made =
            TXmlProcessingInstruction::Create(&names_, target, {});
        TXmlProcessingInstruction* const instruction = made.get();
        Append(owner, std::move(made));
        if (target != names_.XmlId()) {
            // Blanks after the target belong to the data.
            const std::string_view data = source_.ReadUntil("?>");
            if constexpr (Strict)
                strict_.reader.CheckInstructionData(data);
            instruction->SetData(data);
            return;
        }
        ReadAttributes(*instruction);
        source_.ExpectText("?>");
        const TXmlAttrData* encoding = AttributesOf(*instruction).Find(names_.EncodingId());
        const std::string_view name = encoding ? encoding->value.StringView() : std::string_view();
        std::uint16_t codePage = kUtf8CodePage;
        if (!name.empty()) {
            codePage = CodePageOfEncoding(name);
            if (codePage == 0)
                rt::Raise<rt::Exception>("Encoding \"%s\" is not supported by VidozaDUR", {name});
        }
        if constexpr (Strict)
            CheckDeclaration(*instruction, name, codePage);
        source_.SetCodePage(codePage);
    }

    // After the lenient reader's checks, so that a fault it finds too keeps
    // its message.
    void CheckDeclaration(const IXmlNode& declaration, std::string_view encoding,
                          std::uint16_t codePage) {
        std::vector<TXmlStrictReader::DeclarationPart> parts;
        for (const TXmlAttrData& attribute : AttributesOf(declaration).Items())
            parts.push_back({NameView(attribute.id), attribute.value.StringView()});
        strict_.reader.CheckDeclaration(parts, strict_.valueHadReference);
        // The byte-order mark has said UTF-8 already.
        if (byteOrderMark_ && !encoding.empty() && codePage != kUtf8CodePage)
            source_.Fail("Encoding \"%s\" contradicts the byte-order mark at [%d:%d]", encoding);
    }

    // With Cur at the "!" after "<": a comment, a CDATA section, or a
    // DOCTYPE, which the lenient reader skips up to its first ">" (an
    // internal subset is not understood there).
    void ReadDeclaration(IXmlNode& owner) {
        if (!source_.NextChar()) {
            if constexpr (Strict)
                if (open_.empty())
                    source_.Fail("Markup expected after \"<!\" at [%d:%d]");
            return;
        }
        if (source_.Cur() == '-') {
            source_.ExpectText("--");
            const std::string_view text = source_.ReadUntil("-->");
            if constexpr (Strict)
                strict_.reader.CheckComment(text);
            Append(owner, TXmlComment::Create(&names_, text));
        } else if (source_.Cur() == '[') {
            source_.ExpectText("[CDATA[");
            if constexpr (Strict)
                if (open_.empty())
                    source_.Fail(
                        "CDATA section is not allowed outside the root element at [%d:%d]");
            const std::string_view text = source_.ReadUntil("]]>");
            if constexpr (Strict)
                strict_.reader.CheckChars(text);
            Append(owner, TXmlCDATASection::Create(&names_, text));
        } else {
            source_.ExpectText("DOCTYPE");
            if constexpr (Strict)
                ReadDoctypeStrictly();
            else
                source_.ReadUntil(">");
        }
    }

    // One DOCTYPE, before the root element, read whole.
    void ReadDoctypeStrictly() {
        if (strict_.rootSeen)
            source_.Fail("DOCTYPE declaration must come before the root element at [%d:%d]");
        if (strict_.doctypeSeen)
            source_.Fail("Only one DOCTYPE declaration is allowed at [%d:%d]");
        strict_.doctypeSeen = true;
        ReadDoctype(source_, strict_.reader);
    }

    // At the end of the input, or at an end tag with no element open.
    void EndDocument() const {
        if (!source_.AtEnd())
            source_.Fail("End tag outside the root element at [%d:%d]");
        if (!strict_.rootSeen)
            source_.Fail("Root element expected at [%d:%d]");
    }

    TXmlSource& source_;
    TXmlNameTable& names_;
    const bool keepWhitespace_;
    const bool byteOrderMark_;
    const TXmlElementEvent opened_;
    const TXmlElementEvent closed_;
    const bool events_;
    // A short document's open elements and start tags fit here.
    rt::TInlineFirstResource<1024> scratch_;
    std::pmr::vector<OpenElement> open_{&scratch_};
    // The start tag being read; each value is made where it is kept, a long
    // one in the heap of the node, which it goes back to unless stored.
    struct PendingAttribute {
        PendingAttribute(TXmlHeap& home, XmlNameId id, std::string_view text)
            : name(id), value(TXmlAttrValue::OfText(home, text)), heap(&home) {}
        PendingAttribute(PendingAttribute&& other) noexcept
            : name(other.name), value(std::move(other.value)), heap(other.heap) {}
        PendingAttribute(const PendingAttribute&) = delete;
        PendingAttribute& operator=(const PendingAttribute&) = delete;
        ~PendingAttribute() { value.Destroy(*heap); }
        XmlNameId name;
        TXmlAttrValue value;
        TXmlHeap* heap;
    };
    std::pmr::vector<PendingAttribute> attributes_{&scratch_};
    std::array<XmlNameId, 64> recent_{};
    // The attributes of a start tag in its usual form, as they lie in the
    // buffer.
    static constexpr std::size_t kUsualAttributes = 16;
    static constexpr std::size_t kNotResolved = SIZE_MAX;
    struct UsualAttribute {
        std::string_view name;
        std::string_view value;   // as it lies in the buffer, unless resolved
        std::size_t resolvedFrom; // where its resolved text lies in resolved_
        std::size_t resolvedLength;
    };
    std::array<UsualAttribute, kUsualAttributes> usual_;
    TXmlToken resolved_;
    [[no_unique_address]] std::conditional_t<Strict, StrictState, NoStrictState> strict_;
};

} // namespace

void ParseContent(TXmlSource& source, IXmlNode& owner, TXmlNameTable& names,
                  const TXmlParseOptions& options, TXmlElementEvent opened,
                  TXmlElementEvent closed) {
    // The heap sizes the last chunks of the load by the input still to come.
    const TXmlLoadGauge gauge{[](const void* reader) noexcept {
                                  return static_cast<const TXmlSource*>(reader)->BytesLeft();
                              },
                              &source, source.InputBytes()};
    const TXmlGaugeScope gauged(HeapOf(owner), gauge);
    if (options.strict)
        ContentParser<true>(source, names, options, opened, closed).Run(owner);
    else
        ContentParser<false>(source, names, options, opened, closed).Run(owner);
}

} // namespace ruz
