// The DOCTYPE of a strict load, read by its grammar and dropped.
#include "xml/text/doctype_reader.h"

#include "xml/text/xml_chars.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ruz {
namespace {

// PubidChar, beyond ASCII letters and digits.
constexpr std::string_view kPublicIdMarks = " \r\n-'()+,./:=?;!*#@$_%";

bool IsPublicIdChar(unsigned char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           (c != 0 && kPublicIdMarks.find(static_cast<char>(c)) != std::string_view::npos);
}

bool IsDigit(unsigned char c, bool hex) noexcept {
    return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

bool MayStartName(unsigned char c) noexcept {
    return c >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

bool MayContinueName(unsigned char c) noexcept {
    return MayStartName(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The references of a literal, as its declaration will give them to a
// processor that expands it: a character reference names a character of
// XML, an entity reference is a name and its ";". The characters of the
// names are the ones a name may hold as far as bytes tell.
bool ReferencesAreWellFormed(std::string_view text) noexcept {
    for (std::size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at)) {
        ++at;
        if (at < text.size() && text[at] == '#') {
            const bool hex = at + 1 < text.size() && text[at + 1] == 'x';
            at += hex ? 2 : 1;
            std::uint32_t value = 0;
            const std::size_t first = at;
            for (; at < text.size() && IsDigit(static_cast<unsigned char>(text[at]), hex); ++at) {
                const auto c = static_cast<unsigned char>(text[at]);
                const std::uint32_t digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
                value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + digit, 0x110000);
            }
            if (at == first || at == text.size() || text[at] != ';' || !IsXmlChar(value))
                return false;
            continue;
        }
        if (at == text.size() || !MayStartName(static_cast<unsigned char>(text[at])))
            return false;
        while (at < text.size() && MayContinueName(static_cast<unsigned char>(text[at])))
            ++at;
        if (at == text.size() || text[at] != ';')
            return false;
    }
    return true;
}

class DoctypeReader {
public:
    DoctypeReader(TXmlSource& source, TXmlStrictReader& strict) noexcept
        : source_(source), strict_(strict) {}

    void Read() {
        RequireBlank();
        strict_.ReadName();
        // A name cannot follow the name without a blank: it would be part
        // of it.
        if (strict_.SkipBlanks() && strict_.CanStartName()) {
            ReadExternalId(false);
            strict_.SkipBlanks();
        }
        if (!source_.AtEnd() && source_.Cur() == '[') {
            source_.NextChar();
            ReadInternalSubset();
            strict_.SkipBlanks();
        }
        FailAtEnd();
        source_.ExpectChar('>');
    }

private:
    // The input ending anywhere in the declaration is the lenient reader's
    // fault too: its message.
    void FailAtEnd() const {
        if (source_.AtEnd())
            source_.Fail("\"%s\" expected at [%d:%d]", ">");
    }

    [[noreturn]] void FailBlank() const {
        source_.Fail("Whitespace expected in the DOCTYPE declaration at [%d:%d]");
    }

    void RequireBlank() {
        FailAtEnd();
        if (!strict_.SkipBlanks())
            FailBlank();
        FailAtEnd();
    }

    // SYSTEM "literal", or PUBLIC "public ID" and then "literal", which a
    // notation may leave out.
    void ReadExternalId(bool notation) {
        const std::string keyword(strict_.ReadName());
        if (keyword != "SYSTEM" && keyword != "PUBLIC")
            source_.Fail("\"SYSTEM\" or \"PUBLIC\" expected in the DOCTYPE declaration at [%d:%d]");
        RequireBlank();
        if (keyword == "PUBLIC") {
            ReadLiteral(true);
            const bool blank = strict_.SkipBlanks();
            FailAtEnd();
            const bool quoted = source_.Cur() == '"' || source_.Cur() == '\'';
            if (notation && !quoted)
                return;
            if (!blank)
                FailBlank();
        }
        ReadLiteral(false);
    }

    void ReadLiteral(bool publicId) {
        const std::string_view text = ReadQuoted();
        if (publicId) {
            for (const char c : text)
                if (!IsPublicIdChar(static_cast<unsigned char>(c)))
                    source_.Fail(
                        "Character \"%s\" is not allowed in a public identifier at [%d:%d]",
                        std::string_view(&c, 1));
        }
    }

    // A quoted literal as written; Cur ends after its closing quote. Kept in
    // a string of its own: taking the quote may refill the buffer it lies in.
    std::string_view ReadQuoted() {
        FailAtEnd();
        const unsigned char quote = source_.Cur();
        if (quote != '"' && quote != '\'')
            source_.Fail("Quoted literal expected in the DOCTYPE declaration at [%d:%d]");
        source_.NextChar();
        literal_ = source_.ReadVerbatimUntil(quote, quote, quote);
        FailAtEnd();
        strict_.CheckChars(literal_);
        source_.NextChar();
        return literal_;
    }

    [[noreturn]] void FailMarkup() const {
        source_.Fail("Markup declaration expected in the internal subset at [%d:%d]");
    }

    // With Cur after "[": through the closing "]".
    void ReadInternalSubset() {
        for (;;) {
            strict_.SkipBlanks();
            FailAtEnd();
            const unsigned char c = source_.Cur();
            if (c == ']') {
                source_.NextChar();
                return;
            }
            if (c == '%') {
                source_.NextChar();
                strict_.ReadName();
                source_.ExpectChar(';');
                continue;
            }
            if (c != '<')
                FailMarkup();
            source_.NextChar();
            FailAtEnd();
            if (source_.Cur() == '?') {
                source_.NextChar();
                strict_.CheckTarget(strict_.ReadName(), false);
                strict_.CheckInstructionData(source_.ReadUntil("?>"));
                continue;
            }
            if (source_.Cur() != '!')
                FailMarkup();
            source_.NextChar();
            FailAtEnd();
            if (source_.Cur() == '-') {
                source_.ExpectText("--");
                strict_.CheckComment(source_.ReadUntil("-->"));
                continue;
            }
            ReadMarkupDeclaration();
        }
    }

    // ---- Markup declarations ---------------------------------------------------
    // Each by its production. Parameter-entity references may stand between
    // declarations of the internal subset, never inside one.

    [[noreturn]] void FailDeclaration() const {
        source_.Fail("Invalid %s declaration at [%d:%d]", keyword_);
    }

    void Expect(unsigned char c) {
        FailAtEnd();
        if (source_.Cur() != c)
            FailDeclaration();
        source_.NextChar();
    }

    bool At(unsigned char c) const noexcept { return !source_.AtEnd() && source_.Cur() == c; }

    // A keyword in upper case (after "#" for those that have one).
    std::string ReadKeyword() {
        FailAtEnd();
        if (!strict_.CanStartName())
            FailDeclaration();
        return std::string(strict_.ReadName());
    }

    // The blanks and the ">" that end a declaration.
    void EndDeclaration() {
        strict_.SkipBlanks();
        Expect('>');
    }

    // With Cur at the keyword after "<!": through its ">".
    void ReadMarkupDeclaration() {
        FailAtEnd();
        if (!strict_.CanStartName())
            FailMarkup();
        keyword_ = strict_.ReadName();
        if (keyword_ == "ELEMENT")
            ReadElementDeclaration();
        else if (keyword_ == "ATTLIST")
            ReadAttributeListDeclaration();
        else if (keyword_ == "ENTITY")
            ReadEntityDeclaration();
        else if (keyword_ == "NOTATION")
            ReadNotationDeclaration();
        else
            FailMarkup();
    }

    void ReadElementDeclaration() {
        RequireBlank();
        strict_.ReadName();
        RequireBlank();
        if (At('('))
            ReadContentModel();
        else if (const std::string kind = ReadKeyword(); kind != "EMPTY" && kind != "ANY")
            FailDeclaration();
        EndDeclaration();
    }

    // "?", "*" or "+" straight after a name or a group.
    void ReadOccurrence() {
        if (At('?') || At('*') || At('+'))
            source_.NextChar();
    }

    // With Cur at "(": mixed content or a model of element names. Groups
    // nest: the open ones wait on a stack of our own.
    void ReadContentModel() {
        source_.NextChar();
        strict_.SkipBlanks();
        if (At('#')) {
            ReadMixedContent();
            return;
        }
        // The separator of each open group: "|", ",", or 0 while it has one
        // item.
        std::vector<char> open{0};
        bool wantItem = true;
        while (!open.empty()) {
            strict_.SkipBlanks();
            FailAtEnd();
            if (wantItem) {
                if (At('(')) {
                    source_.NextChar();
                    open.push_back(0);
                    continue;
                }
                if (!strict_.CanStartName())
                    FailDeclaration();
                strict_.ReadName();
                ReadOccurrence();
                wantItem = false;
            } else if (At('|') || At(',')) {
                const char separator = static_cast<char>(source_.Cur());
                if (open.back() != 0 && open.back() != separator)
                    FailDeclaration();
                open.back() = separator;
                source_.NextChar();
                wantItem = true;
            } else if (At(')')) {
                source_.NextChar();
                open.pop_back();
                ReadOccurrence();
            } else {
                FailDeclaration();
            }
        }
    }

    // With Cur at "#" after "(": "#PCDATA", then names each after "|", then
    // ")*" (or ")" alone when there is none).
    void ReadMixedContent() {
        source_.NextChar();
        if (ReadKeyword() != "PCDATA")
            FailDeclaration();
        bool names = false;
        for (;;) {
            strict_.SkipBlanks();
            if (!At('|'))
                break;
            source_.NextChar();
            strict_.SkipBlanks();
            FailAtEnd();
            strict_.ReadName();
            names = true;
        }
        Expect(')');
        if (names)
            Expect('*');
        else if (At('*'))
            source_.NextChar();
    }

    void ReadAttributeListDeclaration() {
        RequireBlank();
        strict_.ReadName();
        for (;;) {
            const bool blank = strict_.SkipBlanks();
            FailAtEnd();
            if (At('>')) {
                source_.NextChar();
                return;
            }
            if (!blank)
                FailBlank();
            strict_.ReadName();
            RequireBlank();
            ReadAttributeType();
            RequireBlank();
            ReadDefault();
        }
    }

    void ReadAttributeType() {
        if (At('(')) {
            ReadEnumeration(true);
            return;
        }
        const std::string type = ReadKeyword();
        if (type == "NOTATION") {
            RequireBlank();
            if (!At('('))
                FailDeclaration();
            ReadEnumeration(false);
            return;
        }
        for (const std::string_view known :
             {"CDATA", "ID", "IDREF", "IDREFS", "ENTITY", "ENTITIES", "NMTOKEN", "NMTOKENS"})
            if (type == known)
                return;
        FailDeclaration();
    }

    // With Cur at "(": name tokens (or names) separated by "|", then ")".
    void ReadEnumeration(bool tokens) {
        source_.NextChar();
        for (;;) {
            strict_.SkipBlanks();
            FailAtEnd();
            if (tokens)
                strict_.ReadNameToken();
            else
                strict_.ReadName();
            strict_.SkipBlanks();
            if (!At('|'))
                break;
            source_.NextChar();
        }
        Expect(')');
    }

    void ReadDefault() {
        if (At('#')) {
            source_.NextChar();
            const std::string kind = ReadKeyword();
            if (kind == "REQUIRED" || kind == "IMPLIED")
                return;
            if (kind != "FIXED")
                FailDeclaration();
            RequireBlank();
        }
        const std::string_view value = ReadQuoted();
        if (value.find('<') != std::string_view::npos || !ReferencesAreWellFormed(value))
            FailDeclaration();
    }

    void ReadEntityDeclaration() {
        RequireBlank();
        const bool parameter = At('%');
        if (parameter) {
            source_.NextChar();
            RequireBlank();
        }
        strict_.ReadName();
        RequireBlank();
        if (At('"') || At('\'')) {
            // In the internal subset a parameter entity cannot be referred
            // to inside a declaration, its value included.
            const std::string_view value = ReadQuoted();
            if (value.find('%') != std::string_view::npos || !ReferencesAreWellFormed(value))
                FailDeclaration();
        } else {
            ReadExternalId(false);
            if (!parameter && strict_.SkipBlanks() && strict_.CanStartName()) {
                if (strict_.ReadName() != "NDATA")
                    FailDeclaration();
                RequireBlank();
                strict_.ReadName();
            }
        }
        EndDeclaration();
    }

    void ReadNotationDeclaration() {
        RequireBlank();
        strict_.ReadName();
        RequireBlank();
        ReadExternalId(true);
        EndDeclaration();
    }

    TXmlSource& source_;
    TXmlStrictReader& strict_;
    std::string keyword_; // of the markup declaration being read
    std::string literal_; // the last quoted literal read
};

} // namespace

void ReadDoctype(TXmlSource& source, TXmlStrictReader& strict) {
    DoctypeReader(source, strict).Read();
}

} // namespace ruz
