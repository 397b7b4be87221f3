// Destruction of the library's objects: a tree of any depth is freed in
// constant stack, and a run of frees ends by giving memory back.
#include "xml/internal/node.h"

#include <type_traits>

namespace ruz {
namespace {

// Nodes whose last reference went, waiting for destruction on this thread.
// Destroying a node releases its children, whose own destruction would
// otherwise run inside it, one stack frame per level of the tree; instead
// they join this queue and the outermost release works through it. A dead
// node's parent link serves as the queue link, so queueing never allocates.
thread_local IXmlNode* tDeadNodes = nullptr;
thread_local bool tDestroying = false;

} // namespace

void IXmlBase::Destroy() const noexcept {
    // Runs the node's destructor and frees its block. The destructor may
    // release the table, never the heap: the node's own block keeps the heap
    // alive until it is freed here.
    const auto destroyNode = [](IXmlNode* dead) noexcept {
        TXmlHeap& heap = HeapOf(*dead);
        const auto destroy = [&heap](auto* doomed) {
            using T = std::remove_pointer_t<decltype(doomed)>;
            doomed->~T();
            heap.Free(doomed, sizeof(T));
        };
        switch (ClassOf(*dead)) {
        case TXmlClass::Element:
            destroy(static_cast<TXmlElement*>(dead));
            break;
        case TXmlClass::Text:
            destroy(static_cast<TXmlText*>(dead));
            break;
        case TXmlClass::CDATASection:
            destroy(static_cast<TXmlCDATASection*>(dead));
            break;
        case TXmlClass::Comment:
            destroy(static_cast<TXmlComment*>(dead));
            break;
        case TXmlClass::ProcessingInstruction:
            destroy(static_cast<TXmlProcessingInstruction*>(dead));
            break;
        case TXmlClass::Document:
            destroy(static_cast<TXmlDocument*>(dead));
            break;
        default:
            break;
        }
    };
    // Destroys the queued nodes and those their destruction queues, until
    // none is left.
    const auto drainQueue = [&destroyNode]() noexcept {
        while (tDeadNodes) {
            IXmlNode* dead = tDeadNodes;
            tDeadNodes = ParentOf(*dead);
            // The next node is read as soon as this one is done: ask for it now.
            if (tDeadNodes)
                __builtin_prefetch(tDeadNodes);
            TXmlNodeState::Parent(*dead) = nullptr;
            destroyNode(dead);
        }
    };

    switch (TXmlObjects::Class(*this)) {
    case TXmlClass::NameTable:
        TXmlNameTable::Retire(const_cast<TXmlNameTable*>(static_cast<const TXmlNameTable*>(this)));
        return;
    case TXmlClass::NodeList: {
        auto* list = const_cast<TXmlNodeList*>(static_cast<const TXmlNodeList*>(this));
        TXmlHeap* heap = list->Heap();
        // Outside a run, the nodes the list releases wait in the queue until
        // it is gone: the last of them must not free its tree whole while the
        // list, which may live in the same heap, is still being taken apart.
        const bool starts = !tDestroying;
        if (starts) {
            if (heap)
                heap->Pin();
            tDestroying = true;
        }
        list->~TXmlNodeList();
        if (heap)
            heap->Free(list, sizeof(TXmlNodeList));
        else
            ::operator delete(list);
        if (starts) {
            drainQueue();
            tDestroying = false;
            if (heap)
                heap->Unpin();
        }
        return;
    }
    default:
        break;
    }
    auto* node = const_cast<IXmlNode*>(static_cast<const IXmlNode*>(this));
    // A node without children releases no node as it goes: it needs no
    // place in the queue (most nodes of a freed tree are such leaves).
    if (tDestroying && !TXmlNodeState::Children(*node)) {
        destroyNode(node);
        return;
    }
    if (!tDestroying) {
        TXmlHeap& heap = HeapOf(*node);
        // The last reference to a root, and nothing of the heap held from
        // outside its trees: this tree is all the heap holds. The root goes
        // as a node (a document's handlers are the client's), everything
        // below it with the chunks.
        if (heap.FreesWhole()) {
            heap.Pin();
            TXmlNodeState::Children(*node) = nullptr;
            TXmlNodeState::Attributes(*node) = nullptr;
            destroyNode(node);
            heap.DropWhole();
            return;
        }
    }
    TXmlNodeState::Parent(*node) = tDeadNodes;
    tDeadNodes = node;
    if (tDestroying)
        return;
    // The heap outlives the run, which ends by giving back what it freed.
    TXmlHeap& heap = HeapOf(*node);
    heap.Pin();
    tDestroying = true;
    drainQueue();
    tDestroying = false;
    heap.Unpin();
}

} // namespace ruz
