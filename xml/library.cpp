// The library's free functions and its settings.
#include "ruzAzuruz/xml_library.h"

#include "runtime/codepage.h"
#include "xml/internal/node.h"

#include <atomic>

namespace ruz {
namespace {

// Atomic because a document may be created on any thread.
std::atomic<bool> gDefaultKeepWhitespace{false};

} // namespace

Ref<IXmlNameTable> NewXmlNameTable() {
    return TXmlNameTable::Create();
}

Ref<IXmlDocument> NewXmlDocument(const Ref<IXmlNameTable>& table) {
    return TXmlDocument::Create(table ? &TableOf(*table) : nullptr);
}

std::uint16_t GetProcessCodePage() noexcept {
    return rt::ProcessCodePage();
}

void SetProcessCodePage(std::uint16_t codePage) {
    rt::SetProcessCodePage(codePage);
}

bool GetDefaultKeepWhitespace() noexcept {
    return gDefaultKeepWhitespace.load(std::memory_order_relaxed);
}

void SetDefaultKeepWhitespace(bool keep) noexcept {
    gDefaultKeepWhitespace.store(keep, std::memory_order_relaxed);
}

} // namespace ruz
