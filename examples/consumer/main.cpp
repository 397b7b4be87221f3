// rootname FILE: prints the name of the document element of an XML file
// (text or binary form). Exit code 0 when it did, 1 when the file does not
// load or has no element, 2 without a file.
#include <ruzAzuruz/ruzAzuruz.h>

#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "Usage: rootname FILE\n";
        return 2;
    }
    try {
        ruz::Ref<ruz::IXmlDocument> document = ruz::OpenXmlDocumentFile(argv[1]);
        ruz::Ref<ruz::IXmlElement> root = document->DocumentElement();
        if (!root) {
            std::cerr << argv[1] << ": no document element\n";
            return 1;
        }
        std::cout << root->NameText() << '\n';
        return 0;
    } catch (const rt::Exception& error) {
        std::cerr << argv[1] << ": " << error.ClassName() << ": " << error.Message() << '\n';
        return 1;
    }
}
