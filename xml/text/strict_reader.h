// Internal: the lexical rules that a strict load adds to the lenient ones.
// Names follow XML's Name production, only XML's four blanks separate
// markup, every character must be one that XML allows, character data holds
// no "]]>", comments no "--", and the XML declaration has XML's form.
//
// Pieces are read with the source's own operations and checked whole once
// read, so a fault is reported at the character after the piece (the current
// one), through the source like every parse error.
#pragma once

#include "xml/text/source.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ruz {

class TXmlStrictReader {
public:
    /// Reads from `source`, whose converted text is in the process code page.
    explicit TXmlStrictReader(TXmlSource& source);

    /// Skips XML's blanks; true when there was one. Any other character
    /// below 32 standing there fails.
    bool SkipBlanks();
    /// Whether Cur may start a name, as far as one character tells: an ASCII
    /// letter, "_" or ":", or any character beyond ASCII (its code point is
    /// checked with the rest of the name).
    [[nodiscard]] bool CanStartName() const noexcept;
    /// A name by XML's rules; Cur ends on the first character after it.
    std::string_view ReadName();
    /// A name token (Nmtoken): name characters, any of which may come first.
    std::string_view ReadNameToken();

    /// Character data from Cur up to the next "<" or the end, references
    /// resolved as the lenient reader resolves them. At document level only
    /// blanks may stand there.
    std::string_view ReadTextRun(bool documentLevel);
    /// With Cur at the opening quote: the value, references resolved; Cur
    /// ends after the closing quote. `hadReference` tells whether the value
    /// was written with one.
    std::string_view ReadQuoted(char quote, bool& hadReference);

    /// Fails unless every character of `text` is one that XML allows.
    void CheckChars(std::string_view text) const;
    /// A comment's text: no "--", no "-" at its end.
    void CheckComment(std::string_view text) const;
    /// An instruction's data, as read right after its target: a blank must
    /// separate them.
    void CheckInstructionData(std::string_view data) const;

    /// An instruction's target: "xml" in any letter case is reserved, and
    /// "xml" itself is the XML declaration, which only `declarationHere`
    /// allows (the very start of the input).
    void CheckTarget(std::string_view target, bool declarationHere) const;

    /// One attribute of an XML declaration, as read.
    struct DeclarationPart {
        std::string_view name;
        std::string_view value;
    };
    /// The attributes of the XML declaration, in the order written: version,
    /// then optionally encoding, then optionally standalone, each of its form.
    /// `hadReference`: a value was written with a reference, which the
    /// declaration's literals do not take.
    void CheckDeclaration(std::span<const DeclarationPart> parts, bool hadReference) const;

    /// Fails for the character `c` (a code point, or kNotUtf8).
    [[noreturn]] void FailChar(char32_t c) const;

private:
    /// The code page of the characters read last.
    [[nodiscard]] std::uint16_t PieceCodePage() const noexcept;
    std::string_view ReadNameChars(bool token);
    void CheckName(std::string_view name, bool token) const;
    std::string_view ReadDocumentLevelText();

    TXmlSource& source_;
    const std::uint16_t processCodePage_;
    std::string text_; // the text run or value being put together
};

} // namespace ruz
