// walk FILE [OUT]: lists the elements of an XML document with their
// attributes, counts the root's "walks" attribute up by one and saves the
// document to OUT (without OUT, after the list to standard output). Exit
// code 0 when it did, 1 when it could not, 2 for a wrong command line.
#include <ruzAzuruz/ruzAzuruz.h>

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Lists the elements of the document in order, each indented two blanks per
// level and followed by its attributes; returns how many it listed. The
// elements still to list wait on a stack of the program's own rather than on
// the call stack, so that no depth of nesting can overflow it.
int Walk(const ruz::IXmlDocument& document) {
    std::vector<std::pair<ruz::Ref<ruz::IXmlNode>, int>> pending; // element, depth
    auto pushChildren = [&pending](const ruz::IXmlNode& node, int depth) {
        const std::size_t first = pending.size();
        for (const ruz::Ref<ruz::IXmlNode>& child : *node.ChildList())
            if (child->NodeKind() == ruz::kElementNode) // not texts, comments, instructions
                pending.emplace_back(child, depth);
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
    };
    int listed = 0;
    pushChildren(document, 0);
    while (!pending.empty()) {
        const auto [element, depth] = std::move(pending.back());
        pending.pop_back();
        std::cout << std::string(2 * static_cast<std::size_t>(depth), ' ') << element->NameText();
        for (const ruz::XmlAttribute& attribute : element->Attributes())
            std::cout << ' ' << attribute.name << "=\"" << ruz::ValueToText(attribute.value) << '"';
        std::cout << '\n';
        ++listed;
        pushChildren(*element, depth + 1);
    }
    return listed;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::cerr << "Usage: walk FILE [OUT]\n";
        return 2;
    }
    try {
        const ruz::Ref<ruz::IXmlDocument> document = ruz::OpenXmlDocumentFile(argv[1]);
        const ruz::Ref<ruz::IXmlElement> root = document->DocumentElement();
        if (!root) {
            std::cerr << argv[1] << ": no document element\n";
            return 1;
        }
        const int elements = Walk(*document);
        const std::int32_t walks = root->ReadIntAttr("walks", 0) + 1;
        root->WriteIntAttr("walks", walks);
        std::cout << elements << " elements, walk " << walks << '\n';
        if (argc == 3) {
            document->WriteToFile(argv[2]);
        } else {
            rt::TMemoryStream saved;
            document->WriteToStream(saved);
            std::cout << saved.Data();
        }
        return 0;
    } catch (const ruz::EXmlParseError& error) { // malformed text XML: where
        std::cerr << argv[1] << ':' << error.Line() << ':' << error.Column() << ": "
                  << error.Message() << '\n';
        return 1;
    } catch (const rt::Exception& error) { // a missing file, a failed save ...
        std::cerr << argv[1] << ": " << error.ClassName() << ": " << error.Message() << '\n';
        return 1;
    }
}
