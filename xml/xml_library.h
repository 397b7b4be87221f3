// The library's free functions: new objects, the file shortcut and the one
// library-wide setting.
#pragma once

#include "xml/xml_interfaces.h"

#include <string>

namespace ruz {

/// A new, empty name table of 499 buckets holding the six fixed names.
Ref<IXmlNameTable> NewXmlNameTable();
/// A new, empty document; without a table it gets a new one of its own.
/// KeepWhitespace starts from the default below, the events empty.
Ref<IXmlDocument> NewXmlDocument(const Ref<IXmlNameTable>& table = nullptr);
/// A new document with a table of its own, read from the file (text or
/// binary XML). Raises what ReadFromFile raises.
Ref<IXmlDocument> OpenXmlDocumentFile(const std::string& path);

/// What new documents take as KeepWhitespace, and what nodes outside any
/// document follow. False at program start; the library never changes it.
bool GetDefaultKeepWhitespace() noexcept;
void SetDefaultKeepWhitespace(bool keep) noexcept;

/// Gives back to the system the memory the library keeps from freed
/// documents to make the next ones faster (at most 128 MiB; on Linux the
/// system may also reclaim it by itself when memory runs short).
void TrimXmlMemory() noexcept;

} // namespace ruz
