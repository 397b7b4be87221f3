// The library's free functions: new objects, the file shortcut and the
// library-wide settings.
#pragma once

#include "ruzAzuruz/xml_interfaces.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ruz {

/// A new, empty name table of 499 buckets holding the six fixed names.
[[nodiscard]] RUZ_API Ref<IXmlNameTable> NewXmlNameTable();
/// A new, empty document; without a table it gets a new one of its own.
/// KeepWhitespace starts from the default below, the events empty.
[[nodiscard]] RUZ_API Ref<IXmlDocument> NewXmlDocument(const Ref<IXmlNameTable>& table = nullptr);
/// A new document with a table of its own, read from the file (text or
/// binary XML). Raises what ReadFromFile raises.
[[nodiscard]] RUZ_API Ref<IXmlDocument> OpenXmlDocumentFile(std::string_view path);

/// What new documents take as KeepWhitespace, and what nodes outside any
/// document follow. False at program start; the library never changes it.
RUZ_API bool GetDefaultKeepWhitespace() noexcept;
/// Sets what GetDefaultKeepWhitespace gives.
RUZ_API void SetDefaultKeepWhitespace(bool keep) noexcept;

/// The code page of every 8-bit string the library takes and gives: names,
/// texts, values, paths, messages. 65001 is UTF-8, and then any character
/// is held as it is; the others are the single-byte code pages of the
/// encoding table (1250 to 1258, 28591 to 28605, 20866, 21866), which hold
/// what they can: a character one lacks reads as "?", and is written back
/// as "?" or, in text and values, as a character reference. Unless set,
/// UTF-8 on Linux; on Windows the system's ANSI code page (UTF-8 when the
/// system uses it), Windows-1252 when it is none of those.
RUZ_API std::uint16_t GetProcessCodePage() noexcept;
/// Sets what GetProcessCodePage gives. Meant for the start of a program,
/// before the first document: strings already held keep their bytes, which
/// the new code page would read as other characters. Raises rt::EConvertError
/// "Code page %d is not supported" for a number not listed above.
RUZ_API void SetProcessCodePage(std::uint16_t codePage);

/// Gives back to the system the memory the library keeps from freed
/// documents to make the next ones faster (see below; on Linux the system
/// may also reclaim it by itself when memory runs short).
RUZ_API void TrimXmlMemory() noexcept;
/// The most memory the library keeps from freed documents for the next ones:
/// 16 MiB unless set. A host that reloads documents larger than that may
/// raise it to load them faster; lowering it gives back the excess at once.
/// Whatever is set, a live node pins only the memory around it.
RUZ_API void SetXmlMemoryCache(std::size_t bytes) noexcept;
/// What SetXmlMemoryCache set (16 MiB unless set).
RUZ_API std::size_t GetXmlMemoryCache() noexcept;

} // namespace ruz
