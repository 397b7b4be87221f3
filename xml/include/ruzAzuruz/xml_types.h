// Small types shared by the library's interfaces: name ids, node kind codes
// and the element event.
#pragma once

#include <cstdint>

namespace ruz {

class IXmlNodeList;
class IXmlNode;

/// The table's own record of an interned name; clients only hold pointers.
struct TXmlNameEntry;

/// A name interned in a name table. Equal names of one table have equal ids,
/// so names compare by id; the null id is the empty name. An id is only
/// meaningful together with the table that issued it.
using XmlNameId = const TXmlNameEntry*;

/// Node kind codes as NodeKind returns them (the binary form writes them too).
inline constexpr std::int32_t kOtherNode = 0;
inline constexpr std::int32_t kElementNode = 1;
inline constexpr std::int32_t kTextNode = 2;
inline constexpr std::int32_t kCDATASectionNode = 3;
inline constexpr std::int32_t kInstructionNode = 4;
inline constexpr std::int32_t kCommentNode = 5;
inline constexpr std::int32_t kDocumentNode = 6;

/// Value kind code of an 8-bit string, what ValueKind and AttributeKind give
/// for text and for missing values.
inline constexpr std::int32_t kStringValueKind = 256;

/// A notification about an element while a document is read: a function and
/// the client context it is called with. The sender is the child list that
/// has just received the element. Empty while `function` is null.
struct TXmlElementEvent {
    using Function = void (*)(void* context, IXmlNodeList& sender, IXmlNode& element);

    Function function = nullptr;
    void* context = nullptr;

    bool IsSet() const noexcept { return function != nullptr; }
    void operator()(IXmlNodeList& sender, IXmlNode& element) const {
        if (function)
            function(context, sender, element);
    }
};

} // namespace ruz
