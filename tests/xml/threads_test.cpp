// Documents made each with a name table of their own share nothing a thread
// has to wait for: threads that load, build, copy, save and drop theirs all
// at once each get what one thread alone gets. The tsan preset runs this
// under ThreadSanitizer, which fails the run on any race between them.
#include "ruzAzuruz/ruzAzuruz.h"
#include "ruzAzuruz/stream.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ruz;

constexpr int kThreads = 4;
constexpr int kRounds = 16;
constexpr int kRows = 40;
// Enough nodes to outgrow a heap's first chunks into whole regions, which a
// freed document leaves behind for the next heap on any thread.
constexpr int kLargeRows = 20000;

void Check(bool holds, const char* what) {
    if (!holds)
        throw std::runtime_error(what);
}

// Rows marked with the thread's number. The declaration makes the load
// convert the text in blocks.
std::string SourceText(int thread, int rows) {
    const std::string mark = std::to_string(thread);
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<table thread=\"" + mark + "\">";
    for (int i = 0; i < rows; ++i)
        text += "<row k=\"" + mark + "-" + std::to_string(i) + "\">value &amp; " +
                std::to_string(i) + "</row>";
    return text + "</table>";
}

// One round of a thread's work: the saved text of what it built. The last
// document read stays in `kept`, dropping the one the round before kept, so
// that documents are freed amid the next round's work too.
std::string Round(int thread, int rows, Ref<IXmlDocument>& kept) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    doc->ReadFromString(SourceText(thread, rows));
    Ref<IXmlElement> root = doc->DocumentElement();
    Check(root->ReadIntAttr("thread", -1) == thread, "the table's thread");
    Check(root->ChildList()->ItemCount() == rows, "the rows loaded");
    Check(root->FindByPath("row")->ReadStringAttr("k", "") == std::to_string(thread) + "-0",
          "the first row's key");

    // Built on: a name only this thread interns, a typed value.
    Ref<IXmlElement> added = root->AddElement("total" + std::to_string(thread));
    added->WriteIntAttr("rows", rows);
    added->WriteText("built");
    const std::string text = doc->MarkupText();
    // The root, not the document: a copied document leaves the
    // declaration's attributes behind.
    Check(root->Duplicate(true)->MarkupText() == root->MarkupText(), "the deep copy");

    rt::TMemoryStream saved;
    doc->WriteToStream(saved);
    Ref<IXmlDocument> fromText = NewXmlDocument();
    fromText->ReadFromString(saved.Data());
    Check(fromText->MarkupText() == text, "the text read back");
    Ref<IXmlDocument> fromBinary = NewXmlDocument();
    fromBinary->ReadFromString(doc->BinaryImage());
    Check(fromBinary->MarkupText() == text, "the binary image read back");

    // Two documents of one table of the thread's own: a row moves over.
    Ref<IXmlNameTable> table = NewXmlNameTable();
    Ref<IXmlDocument> from = NewXmlDocument(table);
    from->ReadFromString(text);
    Ref<IXmlDocument> to = NewXmlDocument(table);
    Ref<IXmlElement> into = to->InitDocument("", "", "moved");
    Ref<IXmlNode> row = from->DocumentElement()->FindByPath("row");
    static_cast<void>(from->DocumentElement()->DetachChild(row));
    into->AttachChild(row);
    Check(from->DocumentElement()->ChildList()->ItemCount() == rows, "the rows left");
    Check(into->FindByPath("row")->ReadText() == "value & 0", "the row moved");

    kept = fromBinary;
    return text;
}

// What the thread's small rounds saved (the same every round), or what went
// wrong.
void Work(int thread, std::string& outcome) {
    try {
        Ref<IXmlDocument> kept;
        for (int round = 0; round < kRounds; ++round) {
            const bool large = round == kRounds / 2;
            const std::string text = Round(thread, large ? kLargeRows : kRows, kept);
            if (large)
                continue;
            if (outcome.empty())
                outcome = text;
            Check(text == outcome, "a round's text");
        }
    } catch (const std::exception& error) {
        outcome = std::string("failed: ") + error.what();
    }
}

TEST(XmlThreads, DocumentsWithTablesOfTheirOwnWorkOnSeparateThreadsAtOnce) {
    std::vector<std::string> outcomes(kThreads);
    {
        std::vector<std::jthread> threads;
        for (int thread = 0; thread < kThreads; ++thread)
            threads.emplace_back(Work, thread, std::ref(outcomes[thread]));
    }
    for (int thread = 0; thread < kThreads; ++thread) {
        Ref<IXmlDocument> kept;
        EXPECT_EQ(outcomes[thread], Round(thread, kRows, kept)) << "thread " << thread;
    }
}

} // namespace
