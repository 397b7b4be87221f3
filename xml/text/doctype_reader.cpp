// The DOCTYPE of a strict load, read by its grammar and dropped.
#include "xml/text/doctype_reader.h"

#include <string>
#include <string_view>

namespace ruz {
namespace {

// PubidChar, beyond ASCII letters and digits.
constexpr std::string_view kPublicIdMarks = " \r\n-'()+,./:=?;!*#@$_%";

bool IsPublicIdChar(unsigned char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           (c != 0 && kPublicIdMarks.find(static_cast<char>(c)) != std::string_view::npos);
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
            ReadExternalId();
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

    void ReadExternalId() {
        const std::string keyword(strict_.ReadName());
        if (keyword != "SYSTEM" && keyword != "PUBLIC")
            source_.Fail("\"SYSTEM\" or \"PUBLIC\" expected in the DOCTYPE declaration at [%d:%d]");
        RequireBlank();
        if (keyword == "PUBLIC") {
            ReadLiteral(true);
            RequireBlank();
        }
        ReadLiteral(false);
    }

    void ReadLiteral(bool publicId) {
        FailAtEnd();
        const unsigned char quote = source_.Cur();
        if (quote != '"' && quote != '\'')
            source_.Fail("Quoted literal expected in the DOCTYPE declaration at [%d:%d]");
        source_.NextChar();
        const std::string_view text = source_.ReadVerbatimUntil(quote, quote, quote);
        FailAtEnd();
        strict_.CheckChars(text);
        if (publicId) {
            for (const char c : text)
                if (!IsPublicIdChar(static_cast<unsigned char>(c)))
                    source_.Fail(
                        "Character \"%s\" is not allowed in a public identifier at [%d:%d]",
                        std::string_view(&c, 1));
        }
        source_.NextChar();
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

    // With Cur at the keyword after "<!": through its ">".
    void ReadMarkupDeclaration() {
        const std::string keyword(strict_.ReadName());
        if (keyword != "ELEMENT" && keyword != "ATTLIST" && keyword != "ENTITY" &&
            keyword != "NOTATION")
            FailMarkup();
        RequireBlank();
        // Literals are skipped whole: a ">" or "<" in an entity's value
        // belongs to the value.
        for (;;) {
            const std::string_view text = source_.ReadVerbatimUntil('>', '"', '\'');
            FailAtEnd();
            strict_.CheckChars(text);
            if (text.find('<') != std::string_view::npos)
                source_.Fail("Character \"<\" is not allowed in a markup declaration at [%d:%d]");
            const unsigned char c = source_.Cur();
            source_.NextChar();
            if (c == '>')
                return;
            FailAtEnd();
            strict_.CheckChars(source_.ReadVerbatimUntil(c, c, c));
            FailAtEnd();
            source_.NextChar();
        }
    }

    TXmlSource& source_;
    TXmlStrictReader& strict_;
};

} // namespace

void ReadDoctype(TXmlSource& source, TXmlStrictReader& strict) {
    DoctypeReader(source, strict).Read();
}

} // namespace ruz
