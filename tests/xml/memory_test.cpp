// What the library holds for a host that runs for hours: a kept object pins
// the memory around itself and no more, reloads of any shape stay flat, and
// little is left once nothing of the library is alive. Measured with the
// library's own counters of the chunks its heaps hold and the regions it
// keeps for later documents.
#include "tests/xml/xml_test_helpers.h"

#include <gtest/gtest.h>

#include "xml/internal/heap.h"

#include <functional>
#include <string>

namespace {

using namespace ruz;

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Several tens of megabytes of nodes: many regions of the heap.
const std::string& LargeDocument() {
    static const std::string markup = [] {
        std::string text = "<r>";
        for (int i = 0; i < 150000; ++i)
            text += "<e n='" + std::to_string(i) + "' s='a value longer than fourteen'>text " +
                    std::to_string(i) + " beyond fourteen bytes<!--c--><v/></e>";
        return text + "</r>";
    }();
    return markup;
}

struct Keeper {
    const char* what;
    // Returns what the host keeps of the loaded document.
    std::function<Ref<IXmlBase>(const Ref<IXmlDocument>&)> keep;
};

TEST(XmlMemory, AKeptObjectPinsOnlyTheMemoryAroundIt) {
    const Keeper keepers[] = {
        {"a text node",
         [](const Ref<IXmlDocument>& doc) -> Ref<IXmlBase> {
             return doc->DocumentElement()->ChildList()->ItemAt(7)->ChildList()->ItemAt(0);
         }},
        {"an element's child list",
         [](const Ref<IXmlDocument>& doc) -> Ref<IXmlBase> {
             return doc->DocumentElement()->ChildList()->ItemAt(90000)->ChildList();
         }},
        {"a selection",
         [](const Ref<IXmlDocument>& doc) -> Ref<IXmlBase> {
             return doc->DocumentElement()->ChildList()->ItemAt(12)->FindAllByPath("v");
         }},
        {"another document on the table",
         [](const Ref<IXmlDocument>& doc) -> Ref<IXmlBase> {
             Ref<IXmlDocument> other = NewXmlDocument(doc->NodeNameTable());
             other->ReadFromString("<other><e n='1'>kept</e></other>");
             return other;
         }},
        {"the name table",
         [](const Ref<IXmlDocument>& doc) -> Ref<IXmlBase> { return doc->NodeNameTable(); }},
    };
    const std::size_t before = XmlHeapBytes();
    for (const Keeper& keeper : keepers) {
        SCOPED_TRACE(keeper.what);
        Ref<IXmlBase> kept;
        {
            Ref<IXmlDocument> doc = NewXmlDocument();
            doc->ReadFromString(LargeDocument());
            ASSERT_GT(XmlHeapBytes() - before, 40 * kMiB);
            kept = keeper.keep(doc);
        }
        EXPECT_LE(XmlHeapBytes() - before, 8 * kMiB);
        EXPECT_LE(XmlCachedBytes(), GetXmlMemoryCache());
        kept = nullptr;
        EXPECT_EQ(XmlHeapBytes(), before);
    }
}

TEST(XmlMemory, ClearingADocumentGivesBackItsChunks) {
    Ref<IXmlDocument> doc = NewXmlDocument();
    const std::size_t before = XmlHeapBytes();
    doc->ReadFromString(LargeDocument());
    doc->DocumentElement()->ChildList()->ItemAt(3)->WriteText("changed");
    doc->ClearChildren();
    // The document node itself lives on, in the first chunk.
    EXPECT_LE(XmlHeapBytes() - before, 8 * kMiB);
}

// A document of `count` elements whose texts are `length` bytes long.
std::string TextsOf(int count, std::size_t length) {
    std::string markup = "<r>";
    const std::string text(length, 'x');
    for (int i = 0; i < count; ++i)
        markup += "<e>" + text + "</e>";
    return markup + "</r>";
}

TEST(XmlMemory, ReloadsOfGrowingShapesStayFlat) {
    // Each load frees blocks of sizes the next one never asks for again.
    Ref<IXmlDocument> doc = NewXmlDocument();
    const std::size_t before = XmlHeapBytes();
    std::size_t largest = 0;
    for (std::size_t length = 16; length <= 976; length += 40) {
        doc->ReadFromString(TextsOf(5000, length));
        largest = std::max(largest, XmlHeapBytes() - before);
    }
    // About twice the largest tree while it runs: the largest alone holds
    // what its own fresh heap holds.
    std::size_t alone;
    {
        Ref<IXmlDocument> fresh = NewXmlDocument();
        const std::size_t start = XmlHeapBytes();
        fresh->ReadFromString(TextsOf(5000, 976));
        alone = XmlHeapBytes() - start;
    }
    EXPECT_LE(largest, 2 * alone + 2 * kMiB);
    doc->ReadFromString("<x/>");
    EXPECT_LE(XmlHeapBytes() - before, 16 * kMiB);
}

TEST(XmlMemory, ALoadEndsNearTheEndOfItsLastChunk) {
    // Trees of a few regions, ending anywhere in the last one: the chunks a
    // load takes last are sized to the input still to come, so what is left
    // unused is a fraction of the tree, not most of a region.
    for (int count = 4000; count <= 28000; count += 3000) {
        SCOPED_TRACE(count);
        Ref<TXmlNameTable> table = TXmlNameTable::Create();
        Ref<IXmlDocument> doc = NewXmlDocument(table);
        std::string markup = "<r>";
        for (int i = 0; i < count; ++i)
            markup += "<e n='" + std::to_string(i) +
                      "' s='a value longer than fourteen'>a text beyond fourteen bytes<v/></e>";
        doc->ReadFromString(markup + "</r>");
        const TXmlHeap& heap = table->HeapState();
        EXPECT_LE(heap.UncarvedBytes(), 512 * 1024 + heap.HeldBytes() / 8);
    }
}

TEST(XmlMemory, LittleIsKeptOnceNothingIsAlive) {
    const std::size_t limit = GetXmlMemoryCache();
    EXPECT_EQ(limit, 16 * kMiB);
    {
        Ref<IXmlDocument> doc = NewXmlDocument();
        doc->ReadFromString(LargeDocument());
    }
    EXPECT_EQ(XmlHeapBytes(), 0u);
    EXPECT_LE(XmlCachedBytes(), limit);

    // A host that reloads large documents keeps more of them when it asks.
    SetXmlMemoryCache(256 * kMiB);
    {
        Ref<IXmlDocument> doc = NewXmlDocument();
        doc->ReadFromString(LargeDocument());
    }
    EXPECT_GT(XmlCachedBytes(), limit);
    // Lowering the limit gives back the excess; trimming gives back all.
    SetXmlMemoryCache(limit);
    EXPECT_LE(XmlCachedBytes(), limit);
    TrimXmlMemory();
    EXPECT_EQ(XmlCachedBytes(), 0u);
}

// A small document leaves its first chunk and its name table for the next
// one; they count within the same limit as the regions do.
TEST(XmlMemory, WhatASmallDocumentLeavesCountsWithinTheLimit) {
    const auto loadSmall = [] {
        Ref<IXmlDocument> doc = NewXmlDocument();
        doc->ReadFromString("<config><port>80</port></config>");
    };
    const std::size_t limit = GetXmlMemoryCache();
    TrimXmlMemory();
    loadSmall();
    EXPECT_GT(XmlCachedBytes(), 0u);
    EXPECT_LE(XmlCachedBytes(), 16u * 1024);
    SetXmlMemoryCache(0);
    EXPECT_EQ(XmlCachedBytes(), 0u);
    loadSmall();
    EXPECT_EQ(XmlCachedBytes(), 0u);
    SetXmlMemoryCache(limit);
    EXPECT_EQ(XmlHeapBytes(), 0u);
}

#if defined(RUZ_HEAP_POISONS)
// The sanitizer builds run the same heap, with freed and uncarved memory
// poisoned: a use after free or a write past a block is reported.
TEST(XmlMemoryDeathTest, TheSanitizerSeesTheHeap) {
    Ref<TXmlNameTable> table = TXmlNameTable::Create();
    TXmlHeap& heap = table->Heap();
    void* keep = heap.Allocate(32);
    auto* freed = static_cast<char*>(heap.Allocate(32));
    heap.Free(freed, 32);
    EXPECT_DEATH(freed[3] = 'x', "use-after-poison");
    auto* last = static_cast<char*>(heap.Allocate(24)); // the chunk's last carved block
    EXPECT_DEATH(last[24] = 'x', "use-after-poison");
    heap.Free(last, 24);
    heap.Free(keep, 32);
}
#endif

} // namespace
