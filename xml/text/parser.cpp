// Text XML in: markup into nodes, one open element at a time on a stack of
// our own.
#include "xml/text/parser.h"

#include "runtime/format.h"
#include "ruzAzuruz/exception.h"
#include "xml/text/byte_words.h"
#include "xml/text/encodings.h"

#include <array>
#include <utility>
#include <vector>

namespace ruz {
namespace {

// An element whose content is being read. Its list holds it; while event
// handlers run, the parser holds both too, so that a handler that detaches
// the element, or drops its parent, cannot pull the node out from under the
// parser. Without handlers nothing else can touch the tree during the load,
// and the counts stay as they are.
struct OpenElement {
    TXmlElement* element;
    XmlNameId name;     // as read; its end tag must repeat it
    TXmlNodeList* list; // the list that received it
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

class ContentParser {
public:
    ContentParser(TXmlSource& source, TXmlNameTable& names, bool keepWhitespace,
                  TXmlElementEvent opened, TXmlElementEvent closed) noexcept
        : source_(source), names_(names), keepWhitespace_(keepWhitespace), opened_(opened),
          closed_(closed), events_(opened.IsSet() || closed.IsSet()) {}

    void Run(IXmlNode& root) {
        IXmlNode* owner = &root;
        for (;;) {
            if (!source_.AtEnd()) {
                ReadText(*owner);
                if (source_.Cur() != '<' || !source_.NextChar())
                    continue;
                if (source_.Cur() != '/') {
                    ReadMarkup(owner);
                    continue;
                }
            }
            // An end tag has begun, or the input is exhausted: either ends
            // the innermost open element, or the whole content at the top.
            if (open_.empty())
                return;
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

    // Takes over the reference to the node, which was just made.
    TXmlNodeList& Append(IXmlNode& owner, Ref<IXmlNode>&& node) {
        TXmlNodeList& list = ObtainChildren(owner);
        // Most elements of a data document hold a single text: room for one
        // first, growing by the usual step from there.
        if (list.Capacity() == 0)
            list.Reserve(1);
        list.AppendMade(std::move(node));
        return list;
    }

    void ReadText(IXmlNode& owner) {
        std::string_view run = source_.ReadTextRun();
        if (!keepWhitespace_)
            run = TrimBlanks(run);
        if (run.empty())
            return;
        Append(owner, TXmlText::CreateString(&names_, run));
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
    }

    // True when the element has content to read, pushed on the open stack.
    bool ReadStartTag(IXmlNode& owner) {
        const XmlNameId name = Intern(source_.ReadName());
        if (source_.AtEnd())
            throw rt::Exception("Incomplete definition of the element");
        const unsigned char c = source_.Cur();
        if (c > 32 && c != '/' && c != '>')
            throw rt::Exception("Invalid symbol in the name of the element");
        Ref<TXmlElement> made = TXmlElement::Create(&names_, name);
        TXmlElement* const element = made.get();
        TXmlNodeList* const list = &Append(owner, std::move(made));
        Ref<TXmlElement> keepElement;
        Ref<TXmlNodeList> keepList;
        if (events_) {
            keepElement = Ref<TXmlElement>(element);
            keepList = Ref<TXmlNodeList>(list);
        }
        ReadAttributes(*element);
        opened_(*list, *element);
        if (source_.Cur() == '/') {
            source_.ExpectText("/>");
            closed_(*list, *element);
            return false;
        }
        source_.ExpectChar('>');
        open_.push_back({element, name, list, std::move(keepElement), std::move(keepList)});
        return true;
    }

    // With Cur at the "/" of the end tag (or at the end of the input, which
    // fails here).
    void Close(const OpenElement& open) {
        source_.ExpectChar('/');
        source_.ExpectText(NameView(open.name));
        source_.SkipBlanks();
        source_.ExpectChar('>');
        closed_(*open.list, *open.element);
    }

    void ReadAttributes(IXmlNode& node) {
        attributes_.clear(); // a failed start tag may have left some
        source_.SkipBlanks();
        // An attribute belongs to the node once its value is read, and a
        // failed load takes nothing back: the ones read before an error are
        // stored on the way out. Only the failure pays for it.
        try {
            while (source_.CanStartName()) {
                // Interned before the value is read: the value's token reuses
                // the storage the name is in.
                const XmlNameId name = Intern(source_.ReadName());
                if (!source_.TakeEqualsBeforeQuote()) {
                    source_.SkipBlanks();
                    source_.ExpectChar('=');
                    source_.SkipBlanks();
                    if (source_.AtEnd())
                        source_.Fail("The value of the attribute is expected at [%d:%d]");
                }
                const char quote = static_cast<char>(source_.Cur());
                if (quote != '\'' && quote != '"')
                    source_.Fail("Line constant expected at [%d:%d]");
                attributes_.emplace_back(name, source_.ReadQuoted(quote));
                source_.SkipBlanks();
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
        AttributesOf(node).Reserve(HeapOf(node), static_cast<std::int32_t>(attributes_.size()));
        if (AttributesOf(node).Count() == 0 && DistinctNames())
            for (auto& [name, value] : attributes_)
                AttributesOf(node).AppendNew(name, std::move(value));
        else
            for (auto& [name, value] : attributes_)
                SetAttribute(node, name, std::move(value)); // a later one replaces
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

    // With Cur at the "?" after "<".
    void ReadInstruction(IXmlNode& owner) {
        source_.NextChar();
        const XmlNameId target = Intern(source_.ReadName());
        Ref<TXmlProcessingInstruction> made =
            TXmlProcessingInstruction::Create(&names_, target, {});
        TXmlProcessingInstruction* const instruction = made.get();
        Append(owner, std::move(made));
        if (target != names_.XmlId()) {
            // Blanks after the target belong to the data.
            instruction->SetData(source_.ReadUntil("?>"));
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
        source_.SetCodePage(codePage);
    }

    // With Cur at the "!" after "<": a comment, a CDATA section, or a
    // DOCTYPE, which is skipped up to its first ">" (an internal subset is
    // not understood).
    void ReadDeclaration(IXmlNode& owner) {
        if (!source_.NextChar())
            return;
        if (source_.Cur() == '-') {
            source_.ExpectText("--");
            Append(owner, TXmlComment::Create(&names_, source_.ReadUntil("-->")));
        } else if (source_.Cur() == '[') {
            source_.ExpectText("[CDATA[");
            Append(owner, TXmlCDATASection::Create(&names_, source_.ReadUntil("]]>")));
        } else {
            source_.ExpectText("DOCTYPE");
            source_.ReadUntil(">");
        }
    }

    TXmlSource& source_;
    TXmlNameTable& names_;
    const bool keepWhitespace_;
    const TXmlElementEvent opened_;
    const TXmlElementEvent closed_;
    const bool events_;
    std::vector<OpenElement> open_;
    // The start tag being read; each value is made where it is kept.
    struct PendingAttribute {
        PendingAttribute(XmlNameId id, std::string_view text)
            : name(id), value(rt::Variant::String(text)) {}
        XmlNameId name;
        rt::Variant value;
    };
    std::vector<PendingAttribute> attributes_;
    std::array<XmlNameId, 64> recent_{};
};

} // namespace

void ParseContent(TXmlSource& source, IXmlNode& owner, TXmlNameTable& names, bool keepWhitespace,
                  TXmlElementEvent opened, TXmlElementEvent closed) {
    ContentParser(source, names, keepWhitespace, opened, closed).Run(owner);
}

} // namespace ruz
