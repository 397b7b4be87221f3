// walk FILE [OUT]: lists the elements of an XML document with their
// attributes, counts the root's "walks" attribute up by one and saves the
// document to OUT (without OUT, after the list to standard output). Exit
// code 0 when it did, 1 when it could not, 2 for a wrong command line.
#include <ruzAzuruz/ruzAzuruz.h>

#include <iostream>
#include <string>

namespace {

// Lists the child elements of `node` at `depth`, then theirs one level
// deeper; returns how many it listed.
int Walk(const ruz::IXmlNode& node, int depth) {
    int listed = 0;
    for (const ruz::Ref<ruz::IXmlNode>& child : *node.ChildList()) {
        if (child->NodeKind() != ruz::kElementNode)
            continue; // texts, comments, instructions
        std::cout << std::string(2 * depth, ' ') << child->NameText();
        for (const ruz::XmlAttribute& attribute : child->Attributes())
            std::cout << ' ' << attribute.name << "=\"" << ruz::ValueToText(attribute.value) << '"';
        std::cout << '\n';
        listed += 1 + Walk(*child, depth + 1);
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
        const int elements = Walk(*document, 0);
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
