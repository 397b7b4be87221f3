// Text XML through both loads, ReadFromString and ReadFromStream, with
// whitespace dropped and kept, and with both element events set. The two
// loads of one input must agree, in the nodes they build and in the error
// they raise, and the events must pair up as the elements nest. A load
// without events, which reads the usual tags and texts by pointer, must
// agree with them the same way. A strict load of the same text only adds
// rejections: where both load, they build the same nodes.
#include "fuzz/targets/fuzz_check.h"
#include "fuzz/targets/fuzz_targets.h"
#include "fuzz/targets/xml_tree.h"
#include "ruzAzuruz/exception.h"
#include "ruzAzuruz/ruzAzuruz.h"
#include "ruzAzuruz/stream.h"

#include <vector>

namespace vela::fuzz {
namespace {

// Follows the events of one load. Elements are kept by reference, as a client
// may keep them, and let go only after the document.
struct EventLog {
    std::vector<ruz::Ref<ruz::IXmlNode>> open;
    std::vector<ruz::Ref<ruz::IXmlNode>> kept;
    std::size_t opened = 0, closed = 0;
    std::string fault;

    static void Opened(void* context, ruz::IXmlNodeList& sender, ruz::IXmlNode& element) {
        auto& log = *static_cast<EventLog*>(context);
        ++log.opened;
        log.CheckLastItem(sender, element, "opened");
        log.open.emplace_back(&element);
        log.kept.emplace_back(&element);
    }
    static void Closed(void* context, ruz::IXmlNodeList& sender, ruz::IXmlNode& element) {
        auto& log = *static_cast<EventLog*>(context);
        ++log.closed;
        log.CheckLastItem(sender, element, "closed");
        if (log.open.empty() || log.open.back().get() != &element)
            log.Fault("closed an element that is not the innermost open one");
        else
            log.open.pop_back();
    }

    void CheckLastItem(ruz::IXmlNodeList& sender, ruz::IXmlNode& element, const char* event) {
        const std::int32_t count = sender.ItemCount();
        if (element.NodeKind() != ruz::kElementNode)
            Fault(std::string(event) + " a node that is no element");
        else if (count == 0 || sender.ItemAt(count - 1).get() != &element)
            Fault(std::string(event) + " an element that is not the last of its list");
    }
    void Fault(const std::string& what) {
        if (fault.empty())
            fault = what;
    }
};

struct Load {
    ruz::Ref<ruz::IXmlDocument> document;
    std::string error; ///< empty when the load succeeded
};

void Watch(ruz::IXmlDocument& document, EventLog& log) {
    document.SetOnElementOpened({&EventLog::Opened, &log});
    document.SetOnElementClosed({&EventLog::Closed, &log});
}

void CheckEvents(const EventLog& log, const Load& load, std::string_view how) {
    VELA_FUZZ_CHECK(log.fault.empty(), std::string(how) + ": " + log.fault);
    if (load.error.empty())
        VELA_FUZZ_CHECK(log.open.empty() && log.opened == log.closed,
                        std::string(how) + ": " + std::to_string(log.opened) + " opened, " +
                            std::to_string(log.closed) + " closed");
}

template <class Reader>
Load LoadWith(bool keepWhitespace, EventLog& log, std::string_view how, Reader read) {
    Load load{ruz::NewXmlDocument(), {}};
    load.document->SetKeepWhitespace(keepWhitespace);
    Watch(*load.document, log);
    try {
        read(*load.document);
    } catch (const rt::Exception& error) {
        load.error = std::string(error.ClassName()) + ": " + error.Message();
    }
    CheckEvents(log, load, how);
    return load;
}

// Without whitespace keeping no text node is empty or starts or ends with a
// blank or control character.
void CheckTrimmed(ruz::IXmlNode& root) {
    std::vector<ruz::Ref<ruz::IXmlNode>> pending{ruz::Ref<ruz::IXmlNode>(&root)};
    while (!pending.empty()) {
        const ruz::Ref<ruz::IXmlNode> node = std::move(pending.back());
        pending.pop_back();
        if (node->NodeKind() == ruz::kTextNode) {
            const std::string text = node->ReadText();
            VELA_FUZZ_CHECK(!text.empty() && static_cast<unsigned char>(text.front()) > 32 &&
                                static_cast<unsigned char>(text.back()) > 32,
                            "untrimmed text [" + text + "] at " + node->PathText());
        }
        const ruz::Ref<ruz::IXmlNodeList> children = node->ChildList();
        for (std::int32_t i = children->ItemCount() - 1; i >= 0; --i)
            pending.push_back(children->ItemAt(i));
    }
}

bool StartsWithByteOrderMark(std::string_view input) {
    return input.starts_with("\xEF\xBB\xBF") || input.starts_with("\xFF\xFE") ||
           input.starts_with("\xFE\xFF") || input.starts_with(std::string_view("\0\0\xFE\xFF", 4));
}

} // namespace

void FuzzXmlText(std::string_view input) {
    // Text that starts with the binary signature loads as the binary form,
    // whose target covers it (its trees hold what text cannot, such as
    // attributes of the document itself, which a copy does not take).
    if (input.size() > 14 && input.starts_with("< binary-xml >"))
        return;
    for (const bool keepWhitespace : {false, true}) {
        EventLog stringLog, streamLog;
        const Load fromString =
            LoadWith(keepWhitespace, stringLog, "string",
                     [&](ruz::IXmlDocument& document) { document.ReadFromString(input); });
        const Load fromStream =
            LoadWith(keepWhitespace, streamLog, "stream", [&](ruz::IXmlDocument& document) {
                rt::TViewStream stream(input);
                document.ReadFromStream(stream);
            });
        if (!keepWhitespace)
            CheckTrimmed(*fromString.document);
        Load inPlace{ruz::NewXmlDocument(), {}};
        inPlace.document->SetKeepWhitespace(keepWhitespace);
        try {
            inPlace.document->ReadFromString(input);
        } catch (const rt::Exception& error) {
            inPlace.error = std::string(error.ClassName()) + ": " + error.Message();
        }
        VELA_FUZZ_CHECK(inPlace.error == fromString.error,
                        "without events: " + inPlace.error + "\nwith events: " + fromString.error);
        const std::string inPlaceDifference =
            TreeDifference(*fromString.document, *inPlace.document);
        VELA_FUZZ_CHECK(inPlaceDifference.empty(), "without events: " + inPlaceDifference);
        EventLog strictLog;
        const Load strict =
            LoadWith(keepWhitespace, strictLog, "strict", [&](ruz::IXmlDocument& document) {
                document.SetStrict(true);
                document.ReadFromString(input);
            });
        // A strict load reads a DOCTYPE's internal subset whole, where a
        // lenient one stops at the first ">" and reads the rest as content.
        if (strict.error.empty() && fromString.error.empty() &&
            input.find("<!DOCTYPE") == std::string_view::npos) {
            const std::string strictDifference =
                TreeDifference(*fromString.document, *strict.document);
            VELA_FUZZ_CHECK(strictDifference.empty(), "strict: " + strictDifference);
        }
        // A copied document starts from the default whitespace setting, which
        // changes how its texts read.
        const ruz::Ref<ruz::IXmlNode> copy = fromString.document->Duplicate(true);
        copy->Document()->SetKeepWhitespace(keepWhitespace);
        const std::string copied = TreeDifference(*fromString.document, *copy, false);
        VELA_FUZZ_CHECK(copied.empty(), "deep copy: " + copied);
        // Only the stream load looks for a byte-order mark; otherwise the two
        // read the same characters and must end alike, also half-way.
        if (StartsWithByteOrderMark(input))
            continue;
        VELA_FUZZ_CHECK(fromString.error == fromStream.error,
                        "string: " + fromString.error + "\nstream: " + fromStream.error);
        const std::string difference = TreeDifference(*fromString.document, *fromStream.document);
        VELA_FUZZ_CHECK(difference.empty(), difference);
        VELA_FUZZ_CHECK(stringLog.opened == streamLog.opened &&
                            stringLog.closed == streamLog.closed,
                        "the two loads raised different events");
    }
}

} // namespace vela::fuzz
