// The document model at scale: a tree of a million elements with two
// attributes each (a root, 1,000 groups of 1,000 items), built through the
// public interfaces, searched by name and by path, duplicated and freed; and
// the sizes that must not turn quadratic (a million distinct names, 100,000
// attributes on one element, a million children of one node).
//
// Memory is counted by replacing the global allocation functions: every
// block carries its size in front, so the bytes alive at any moment are
// known, and "bytes per node" is what a built tree holds divided by its nodes.
#include "ruzAzuruz/ruzAzuruz.h"
#include "xml/internal/node.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

// The sum of the sizes asked for, without the headers or the heap's own overhead. Relaxed order is
// enough, since the number guards no other data.
std::atomic<std::int64_t> gLiveBytes{0};

// A whole unit of the strictest basic alignment, though only a size_t is stored in it: the address
// after the header must be as well aligned as the one malloc gave.
constexpr std::size_t kHeader = alignof(std::max_align_t);

// Returns null on failure and leaves it to the operators to throw or pass it on. A size of 0 still
// gets its own block, because of the header.
void* Allocate(std::size_t size) {
    void* block = std::malloc(size + kHeader);
    if (!block)
        return nullptr;
    *static_cast<std::size_t*>(block) = size;
    gLiveBytes.fetch_add(static_cast<std::int64_t>(size), std::memory_order_relaxed);
    return static_cast<char*>(block) + kHeader;
}

// Takes only addresses that Allocate returned, since it steps back to the header to find the size
// and the start of the block. Null is accepted, as delete requires.
void Free(void* memory) noexcept {
    if (!memory)
        return;
    void* block = static_cast<char*>(memory) - kHeader;
    gLiveBytes.fetch_sub(static_cast<std::int64_t>(*static_cast<std::size_t*>(block)),
                         std::memory_order_relaxed);
    std::free(block);
}

} // namespace

// This and the forms below must be replaced together: a block with a header given to plain free,
// or one without a header given to Free, would corrupt the heap.
void* operator new(std::size_t size) {
    if (void* memory = Allocate(size))
        return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
// The nothrow forms hand the null of a failed Allocate straight to the caller.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete(void* memory) noexcept {
    Free(memory);
}
void operator delete[](void* memory) noexcept {
    Free(memory);
}
// The size passed in is not needed, as the header already holds it.
void operator delete(void* memory, std::size_t) noexcept {
    Free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    Free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    Free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    Free(memory);
}

namespace {

using namespace ruz;

// "g12" and the like; built by appending, which GCC 12 does not mistake for
// an overlapping copy as it does with operator+ at -O3.
std::string Numbered(const char* prefix, int number) {
    std::string name(prefix);
    name += std::to_string(number);
    return name;
}

constexpr int kGroups = 1000;
constexpr int kItems = 1000;
// The root, the groups and the items: 1 + 1,000 + 1,000,000 = 1,001,001 elements. Attributes are
// not counted as nodes.
constexpr int kNodes = 1 + kGroups + kGroups * kItems;

// The ids of all names of the tree, looked up once so that the building loops neither format nor
// look up a name. The position is the number in the name: items[12] is the id of "i12". The ids
// are to be used with the table they came from.
struct Names {
    std::vector<XmlNameId> groups;
    std::vector<XmlNameId> items;
    XmlNameId code;
    XmlNameId label;

    explicit Names(IXmlNameTable& table) {
        for (int i = 0; i < kGroups; ++i)
            groups.push_back(table.NameToId(Numbered("g", i)));
        for (int i = 0; i < kItems; ++i)
            items.push_back(table.NameToId(Numbered("i", i)));
        code = table.NameToId("code");
        label = table.NameToId("label");
    }
};

// The tree as a client builds it; every element gets two attributes.
Ref<IXmlDocument> BuildTree() {
    Ref<IXmlDocument> doc = NewXmlDocument();
    // Taken from the table of this very document, whose elements are then made by these ids.
    Names names(*doc->NodeNameTable());
    Ref<IXmlElement> root = doc->InitDocument("", "", "root");
    root->WriteIntAttrById(names.code, 0);
    root->WriteStringAttrById(names.label, "root");
    for (int g = 0; g < kGroups; ++g) {
        Ref<IXmlElement> group = root->AddElementById(names.groups[g]);
        group->WriteIntAttrById(names.code, g);
        group->WriteStringAttrById(names.label, "group");
        for (int i = 0; i < kItems; ++i) {
            // Every group uses the same 1,000 item names, so a million items add no more names
            // than one group does.
            Ref<IXmlElement> item = group->AddElementById(names.items[i]);
            item->WriteIntAttrById(names.code, i);
            item->WriteStringAttrById(names.label, "item");
        }
    }
    return doc;
}

void BM_BuildTree(benchmark::State& state) {
    double bytesPerNode = 0;
    for (auto _ : state) {
        // The difference across BuildTree is what the document keeps, its name table included. The
        // vectors in Names are already freed when the function returns and do not count.
        const std::int64_t before = gLiveBytes.load();
        Ref<IXmlDocument> doc = BuildTree();
        bytesPerNode = static_cast<double>(gLiveBytes.load() - before) / kNodes;
        // Only building is timed; BM_FreeTree measures the release.
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_node"] = bytesPerNode;
    state.counters["sizeof_element"] = sizeof(TXmlElement);
    state.counters["sizeof_text"] = sizeof(TXmlText);
    state.counters["nodes"] = kNodes;
}
BENCHMARK(BM_BuildTree)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FreeTree(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Ref<IXmlDocument> doc = BuildTree();
        state.ResumeTiming();
        doc.reset();
    }
    // All bytes alive in the process after the last tree is gone, including what the benchmark
    // library itself holds, and not a difference from an earlier reading.
    state.counters["leftover_bytes"] = static_cast<double>(gLiveBytes.load());
}
BENCHMARK(BM_FreeTree)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DuplicateTree(benchmark::State& state) {
    // One source tree serves all passes, and each copy is released while the clock is stopped.
    Ref<IXmlDocument> doc = BuildTree();
    for (auto _ : state) {
        Ref<IXmlNode> copy = doc->Duplicate(true);
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DuplicateTree)->Unit(benchmark::kMillisecond)->Iterations(3);

// The shared tree of the look-up benchmarks.
Ref<IXmlElement>& SharedRoot() {
    // Built on the first call and kept until the process ends. The callers ask for it before their
    // loops, so the build is not timed, but its bytes stay in gLiveBytes from then on.
    static Ref<IXmlDocument> doc = BuildTree();
    static Ref<IXmlElement> root = doc->DocumentElement();
    return root;
}

void BM_ChildByName(benchmark::State& state) {
    Ref<IXmlElement> root = SharedRoot();
    int g = 0;
    for (auto _ : state) {
        // Spread over the whole list: on average half of it is scanned.
        benchmark::DoNotOptimize(root->GetChildStrict(Numbered("g", g)));
        // 7 and 1,000 have no common factor, so all groups are visited before one repeats: 0, 7,
        // and so on to 994, then 1. Making the name is part of the time.
        g = (g + 7) % kGroups;
    }
}
BENCHMARK(BM_ChildByName);

void BM_ChildById(benchmark::State& state) {
    Ref<IXmlElement> root = SharedRoot();
    // The last group added. Its id is found before the loop, so only the search among the children
    // is timed, without the name look-up.
    XmlNameId last = root->NodeNameTable()->NameToId("g999");
    for (auto _ : state)
        benchmark::DoNotOptimize(root->GetChildStrictById(last));
}
BENCHMARK(BM_ChildById);

// The last item of the last group. The parts of the path are separated by one backslash, doubled
// here for the C++ literal.
void BM_FindByPath(benchmark::State& state) {
    Ref<IXmlElement> root = SharedRoot();
    for (auto _ : state)
        benchmark::DoNotOptimize(root->FindByPath("g999\\i999"));
}
BENCHMARK(BM_FindByPath);

void BM_FindAllByPath(benchmark::State& state) {
    Ref<IXmlElement> root = SharedRoot();
    // Exactly one item fits this path, from the middle of both levels, as group names are distinct
    // and so are the item names within a group.
    for (auto _ : state)
        benchmark::DoNotOptimize(root->FindAllByPath("g500\\i500"));
}
BENCHMARK(BM_FindAllByPath);

void BM_InternDistinctNames(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    // Made beforehand, so that formatting the names is not part of the time.
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(Numbered("name", i));
    for (auto _ : state) {
        // A new table for each pass, or from the second pass on the names would be found instead
        // of added.
        Ref<IXmlNameTable> table = NewXmlNameTable();
        for (const std::string& name : names)
            benchmark::DoNotOptimize(table->NameToId(name));
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_InternDistinctNames)
    ->Arg(10000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_ManyAttributes(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    Ref<IXmlDocument> doc = NewXmlDocument();
    std::vector<XmlNameId> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(doc->NodeNameTable()->NameToId(Numbered("a", i)));
    for (auto _ : state) {
        // A new element each pass, so every write adds an attribute; the ids are made only once.
        // From 1,000 to 100,000 attributes the time should grow about 100 times, where a scan of
        // the list at every access would make it about 10,000 times.
        Ref<IXmlElement> element = doc->MakeElement("e");
        for (int i = 0; i < count; ++i)
            element->WriteIntAttrById(ids[i], i);
        for (int i = 0; i < count; ++i)
            benchmark::DoNotOptimize(element->ReadIntAttrById(ids[i], 0));
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ManyAttributes)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ManyChildren(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Ref<IXmlDocument> doc = NewXmlDocument();
        Ref<IXmlElement> root = doc->AddElement("root");
        XmlNameId id = doc->NodeNameTable()->NameToId("c");
        for (int i = 0; i < count; ++i)
            root->AddElementById(id);
        // Asked of a root with a million empty children, so no text is found among them. Releasing
        // the document at the end of the pass is timed too.
        benchmark::DoNotOptimize(root->ReadText());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ManyChildren)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A single chain, each element the only child of the one above. Work that called itself once per
// level would need a million nested calls here, so this exercises path, copy and release at a
// depth that could exhaust the stack.
void BM_DeepTree(benchmark::State& state) {
    const auto depth = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Ref<IXmlDocument> doc = NewXmlDocument();
        Ref<IXmlNode> node = doc->AddElement("root");
        // Starts at 1 because the root is the first level: a depth of 1,000,000 is the root and
        // 999,999 elements below it.
        for (int i = 1; i < depth; ++i)
            node = node->AddElement("d");
        benchmark::DoNotOptimize(node->PathText());
        Ref<IXmlNode> copy = doc->Duplicate(true);
        // The reference to the deepest node goes first, so that it does not keep a part of the
        // tree in use when the document is released. The copy is freed at the end of the pass,
        // also within the time.
        node.reset();
        doc.reset();
    }
}
BENCHMARK(BM_DeepTree)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
