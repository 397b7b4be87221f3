// The lexical rules of strict loads, over the lenient reader's pieces.
#include "xml/text/strict_reader.h"

#include "runtime/codepage.h"
#include "runtime/format.h"
#include "xml/text/xml_chars.h"

#include <array>

namespace ruz {
namespace {

bool IsAsciiLetter(unsigned char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsAsciiDigit(unsigned char c) noexcept {
    return c >= '0' && c <= '9';
}

// What may stand in a name as far as one byte tells: every byte beyond ASCII
// is taken, and the name's code points decide. A byte beyond ASCII cannot
// follow a name in any well-formed markup, so taking it loses no other reading.
bool MayContinueName(unsigned char c) noexcept {
    return c >= 0x80 || IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_' || c == ':' || c == '-' ||
           c == '.';
}

// EncName: a Latin letter, then Latin letters, digits, ".", "_" and "-".
bool IsEncodingName(std::string_view name) noexcept {
    if (name.empty() || !IsAsciiLetter(static_cast<unsigned char>(name[0])))
        return false;
    for (const char ch : name.substr(1)) {
        const auto c = static_cast<unsigned char>(ch);
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '.' && c != '_' && c != '-')
            return false;
    }
    return true;
}

// VersionNum: "1." and at least one digit.
bool IsVersion(std::string_view version) noexcept {
    if (version.size() < 3 || !version.starts_with("1."))
        return false;
    for (const char c : version.substr(2))
        if (!IsAsciiDigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

} // namespace

TXmlStrictReader::TXmlStrictReader(TXmlSource& source)
    : source_(source), processCodePage_(TextCodePage()) {}

std::uint16_t TXmlStrictReader::PieceCodePage() const noexcept {
    // Until a declaration names the encoding the input is read raw, each byte
    // one character. XML knows no raw text: a document that declares no
    // encoding (and has no UTF-16 mark, which the load refuses) is UTF-8, so
    // that is what its characters are checked as. Only the declaration
    // itself, which is ASCII, and the character after it are read raw in a
    // document that has one.
    return source_.CodePage() == 0 ? rt::CodePageUtf8 : processCodePage_;
}

bool TXmlStrictReader::SkipBlanks() {
    bool skipped = false;
    while (!source_.AtEnd() && IsXmlBlank(source_.Cur())) {
        source_.NextChar();
        skipped = true;
    }
    // The lenient reader takes every control character for a blank; none of
    // the others is a character of XML at all.
    if (!source_.AtEnd() && source_.Cur() < 0x20)
        FailChar(source_.Cur());
    return skipped;
}

bool TXmlStrictReader::CanStartName() const noexcept {
    const unsigned char c = source_.Cur();
    return !source_.AtEnd() && (c >= 0x80 || IsAsciiLetter(c) || c == '_' || c == ':');
}

std::string_view TXmlStrictReader::ReadName() {
    return ReadNameChars(false);
}

std::string_view TXmlStrictReader::ReadNameToken() {
    return ReadNameChars(true);
}

std::string_view TXmlStrictReader::ReadNameChars(bool token) {
    const bool canStart =
        token ? !source_.AtEnd() && MayContinueName(source_.Cur()) : CanStartName();
    if (!canStart)
        source_.Fail("Name must start with letter or \"_\" at [%d:%d]");
    source_.BeginToken();
    do
        source_.AddChar(static_cast<char>(source_.Cur()));
    while (source_.NextChar() && MayContinueName(source_.Cur()));
    const std::string_view name = source_.EndToken();
    CheckName(name, token);
    return name;
}

void TXmlStrictReader::CheckName(std::string_view name, bool token) const {
    TXmlCodePoints points(name, PieceCodePage());
    bool first = !token;
    while (!points.AtEnd()) {
        const char32_t c = points.Next();
        if (c == kNotUtf8)
            FailChar(c);
        if (!(first ? IsXmlNameStartChar(c) : IsXmlNameChar(c)))
            source_.Fail("Invalid character in the name \"%s\" at [%d:%d]", name);
        first = false;
    }
}

std::string_view TXmlStrictReader::ReadTextRun(bool documentLevel) {
    if (documentLevel)
        return ReadDocumentLevelText();
    text_.clear();
    for (;;) {
        // Checked as written: "]]&gt;" is allowed, and a reference's
        // character is checked by its number.
        const std::string_view piece = source_.ReadVerbatimUntil('<', '&', '&');
        CheckChars(piece);
        if (piece.find("]]>") != std::string_view::npos)
            source_.Fail("\"]]>\" is not allowed in character data at [%d:%d]");
        text_.append(piece);
        if (source_.AtEnd() || source_.Cur() != '&')
            return text_;
        text_.append(source_.ReadReference(true));
    }
}

std::string_view TXmlStrictReader::ReadDocumentLevelText() {
    text_.clear();
    while (!source_.AtEnd() && source_.Cur() != '<') {
        const unsigned char c = source_.Cur();
        if (!IsXmlBlank(c)) {
            if (c < 0x20)
                FailChar(c);
            source_.Fail("Text is not allowed outside the root element at [%d:%d]");
        }
        text_.push_back(static_cast<char>(c));
        source_.NextChar();
    }
    return text_;
}

std::string_view TXmlStrictReader::ReadQuoted(char quote, bool& hadReference) {
    const auto q = static_cast<unsigned char>(quote);
    text_.clear();
    source_.NextChar();
    for (;;) {
        const std::string_view piece = source_.ReadVerbatimUntil(q, '&', '<');
        CheckChars(piece);
        text_.append(piece);
        // The lenient reader's faults, with its messages.
        if (source_.AtEnd())
            source_.Fail("\"%s\" expected at [%d:%d]", std::string_view(&quote, 1));
        if (source_.Cur() == q)
            break;
        if (source_.Cur() == '<')
            source_.Fail("Character \"<\" cannot be used in the values of attributes at [%d:%d]");
        hadReference = true;
        text_.append(source_.ReadReference(true));
    }
    source_.NextChar();
    return text_;
}

void TXmlStrictReader::CheckChars(std::string_view text) const {
    TXmlCodePoints points(text, PieceCodePage());
    while (!points.AtEnd())
        if (const char32_t c = points.Next(); !IsXmlChar(c))
            FailChar(c);
}

void TXmlStrictReader::CheckComment(std::string_view text) const {
    CheckChars(text);
    if (text.find("--") != std::string_view::npos)
        source_.Fail("Comment must not contain \"--\" at [%d:%d]");
    if (text.ends_with('-'))
        source_.Fail("Comment must not end with \"-\" at [%d:%d]");
}

void TXmlStrictReader::CheckInstructionData(std::string_view data) const {
    CheckChars(data);
    if (!data.empty() && !IsXmlBlank(static_cast<unsigned char>(data.front())))
        source_.Fail("Whitespace expected after the processing instruction target at [%d:%d]");
}

void TXmlStrictReader::CheckTarget(std::string_view target, bool declarationHere) const {
    if (target.size() != 3 || (target[0] | 0x20) != 'x' || (target[1] | 0x20) != 'm' ||
        (target[2] | 0x20) != 'l')
        return;
    if (target != "xml")
        source_.Fail("Processing instruction target \"%s\" is reserved at [%d:%d]", target);
    if (!declarationHere)
        source_.Fail("XML declaration is only allowed at the start of the input at [%d:%d]");
}

void TXmlStrictReader::CheckDeclaration(std::span<const DeclarationPart> parts,
                                        bool hadReference) const {
    static constexpr std::array<std::string_view, 3> kOrder{"version", "encoding", "standalone"};
    if (parts.empty() || parts.front().name != kOrder[0])
        source_.Fail("XML declaration must begin with its version at [%d:%d]");
    if (hadReference)
        source_.Fail("References are not allowed in the XML declaration at [%d:%d]");
    std::size_t next = 0;
    for (const DeclarationPart& part : parts) {
        std::size_t k = 0;
        while (k < kOrder.size() && kOrder[k] != part.name)
            ++k;
        if (k == kOrder.size())
            source_.Fail("Attribute \"%s\" is not allowed in the XML declaration at [%d:%d]",
                         part.name);
        if (k < next)
            source_.Fail("Attribute \"%s\" is out of order in the XML declaration at [%d:%d]",
                         part.name);
        next = k + 1;
        if (k == 0 && !IsVersion(part.value))
            source_.Fail("Invalid version \"%s\" in the XML declaration at [%d:%d]", part.value);
        if (k == 1 && !IsEncodingName(part.value))
            source_.Fail("Invalid encoding name \"%s\" in the XML declaration at [%d:%d]",
                         part.value);
        if (k == 2 && part.value != "yes" && part.value != "no")
            source_.Fail("Invalid standalone value \"%s\" in the XML declaration at [%d:%d]",
                         part.value);
    }
}

void TXmlStrictReader::FailChar(char32_t c) const {
    if (c == kNotUtf8)
        source_.Fail("Malformed UTF-8 at [%d:%d]");
    source_.Fail("Character U+%s is not allowed in XML at [%d:%d]",
                 rt::Format("%.4x", {static_cast<unsigned>(c)}));
}

} // namespace ruz
