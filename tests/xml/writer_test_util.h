// Helpers of the text writer tests: the bytes a document saves to, and
// destinations that record or refuse what they are given.
#pragma once

#include "tests/xml/xml_test_helpers.h"

#include "ruzAzuruz/stream.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace ruz::test {

/// What a save writes first for a document without a declaration that holds
/// a character beyond ASCII.
inline const std::string kUtf8Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

/// What WriteToStream puts into a fresh memory stream.
inline std::string Saved(const Ref<IXmlDocument>& doc) {
    rt::TMemoryStream stream;
    doc->WriteToStream(stream);
    return stream.DataString();
}

/// A destination that keeps what it takes, in the pieces it was offered, and
/// takes no more than `capacity` bytes in all (a full disk).
class TRecordingStream final : public rt::TStream {
public:
    explicit TRecordingStream(std::size_t capacity = static_cast<std::size_t>(-1))
        : capacity_(capacity) {}

    std::int64_t Size() override { return static_cast<std::int64_t>(data_.size()); }
    std::int64_t Position() override { return static_cast<std::int64_t>(data_.size()); }
    std::int64_t Seek(std::int64_t, rt::SeekOrigin) override { return Position(); }
    std::size_t Read(void*, std::size_t) override { return 0; }
    std::size_t Write(const void* buffer, std::size_t count) override {
        writes_.push_back(count);
        const std::size_t taken = std::min(count, capacity_ - data_.size());
        data_.append(static_cast<const char*>(buffer), taken);
        return taken;
    }

    const std::string& Data() const noexcept { return data_; }
    /// The size of every Write call, in order.
    const std::vector<std::size_t>& Writes() const noexcept { return writes_; }

private:
    std::size_t capacity_;
    std::string data_;
    std::vector<std::size_t> writes_;
};

} // namespace ruz::test
