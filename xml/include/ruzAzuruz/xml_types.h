// Small types shared by the library's interfaces: name ids, node kind codes,
// the element event and the parse error of text XML.
#pragma once

#include "ruzAzuruz/exception.h"

#include <cstdint>
#include <string>
#include <utility>

namespace ruz {

class IXmlNodeList;
class IXmlNode;

/// The table's own record of an interned name; clients only hold pointers.
struct TXmlNameEntry;

/// A name interned in a name table. Equal names of one table have equal ids,
/// so names compare by id; the null id is the empty name. An id is only
/// meaningful together with the table that issued it.
using XmlNameId = const TXmlNameEntry*;

/// The kind of a node, as NodeKind returns it. The values are the kind
/// codes (the binary form writes them too); static_cast gives the code.
enum class XmlNodeKind : std::int32_t {
    Other = 0,        ///< none of the kinds below (no load makes one)
    Element = 1,      ///< an element
    Text = 2,         ///< character data
    CDATASection = 3, ///< a CDATA section
    Instruction = 4,  ///< a processing instruction, the XML declaration too
    Comment = 5,      ///< a comment
    Document = 6,     ///< a document
};

/// @name The kinds by their earlier names, for code that reads better with them.
///@{
inline constexpr XmlNodeKind kOtherNode = XmlNodeKind::Other;
inline constexpr XmlNodeKind kElementNode = XmlNodeKind::Element;
inline constexpr XmlNodeKind kTextNode = XmlNodeKind::Text;
inline constexpr XmlNodeKind kCDATASectionNode = XmlNodeKind::CDATASection;
inline constexpr XmlNodeKind kInstructionNode = XmlNodeKind::Instruction;
inline constexpr XmlNodeKind kCommentNode = XmlNodeKind::Comment;
inline constexpr XmlNodeKind kDocumentNode = XmlNodeKind::Document;
///@}

/// Value kind code of an 8-bit string, what ValueKind and AttributeKind give
/// for text and for missing values.
inline constexpr std::int32_t kStringValueKind = 256;

/// A notification about an element while a document is read: a function and
/// the client context it is called with. The sender is the child list that
/// has just received the element. Empty while `function` is null.
struct TXmlElementEvent {
    /// What the event calls.
    using Function = void (*)(void* context, IXmlNodeList& sender, IXmlNode& element);

    Function function = nullptr; ///< null while the event is empty
    void* context = nullptr;     ///< handed to `function` as it is

    /// Whether a function is set.
    bool IsSet() const noexcept { return function != nullptr; }
    /// Calls the function with the context; nothing while it is empty.
    void operator()(IXmlNodeList& sender, IXmlNode& element) const {
        if (function)
            function(context, sender, element);
    }
};

/// The error a malformed text XML document raises: the message names the
/// position as "... at [line:column]", and Line() and Column() give it as
/// numbers. The first line is 1; the first character of a line is at column
/// 1, a line feed starts a line at column 0, and a CR is a column of its own.
/// It is an rt::Exception like every error of the library, with the same
/// class name ("Exception"): code that catches rt::Exception and prints
/// ClassName() and Message() sees exactly what it saw before this class
/// existed. Errors of text XML without a position ("Incomplete definition of
/// the element", an unsupported encoding) remain plain rt::Exceptions.
class RUZ_API EXmlParseError : public rt::Exception {
public:
    /// `message` is the whole text, position included.
    EXmlParseError(std::string message, std::int64_t line, std::int64_t column) noexcept
        : rt::Exception(std::move(message)), line_(line), column_(column) {}
    ~EXmlParseError() override;

    /// The line of the position, from 1.
    std::int64_t Line() const noexcept { return line_; }
    /// The column of the position in its line (see above).
    std::int64_t Column() const noexcept { return column_; }

private:
    std::int64_t line_;
    std::int64_t column_;
};

} // namespace ruz
