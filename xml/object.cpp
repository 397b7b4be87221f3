#include "xml/internal/node.h"

namespace ruz {
namespace {

// Nodes whose last reference went, waiting for destruction on this thread.
// Destroying a node releases its children, whose own destruction would
// otherwise run inside it, one stack frame per level of the tree; instead
// they join this queue and the outermost release works through it. A dead
// node's parent link serves as the queue link, so queueing never allocates.
thread_local TXmlNode* tDeadNodes = nullptr;
thread_local bool tDestroying = false;

} // namespace

void TXmlBase::Destroy() const noexcept {
    switch (class_) {
    case TXmlClass::NameTable:
        delete static_cast<const TXmlNameTable*>(this);
        return;
    case TXmlClass::NodeList:
        delete static_cast<const TXmlNodeList*>(this);
        return;
    default:
        break;
    }
    auto* node = const_cast<TXmlNode*>(static_cast<const TXmlNode*>(this));
    node->parent_ = tDeadNodes;
    tDeadNodes = node;
    if (tDestroying)
        return;
    tDestroying = true;
    while (tDeadNodes) {
        TXmlNode* dead = tDeadNodes;
        tDeadNodes = dead->parent_;
        dead->parent_ = nullptr;
        switch (dead->Class()) {
        case TXmlClass::Element:
            delete static_cast<TXmlElement*>(dead);
            break;
        case TXmlClass::Text:
            delete static_cast<TXmlText*>(dead);
            break;
        case TXmlClass::CDATASection:
            delete static_cast<TXmlCDATASection*>(dead);
            break;
        case TXmlClass::Comment:
            delete static_cast<TXmlComment*>(dead);
            break;
        case TXmlClass::ProcessingInstruction:
            delete static_cast<TXmlProcessingInstruction*>(dead);
            break;
        case TXmlClass::Document:
            delete static_cast<TXmlDocument*>(dead);
            break;
        default:
            break;
        }
    }
    tDestroying = false;
}

} // namespace ruz
