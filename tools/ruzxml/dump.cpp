#include "tools/ruzxml/dump.h"

#include "tools/ruzxml/dump_escape.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ruzxml {
namespace {

// Collects lines and hands them to the stream in large pieces, so that a
// listing of any size needs neither one write per line nor all of it in
// memory.
class LineSink {
public:
    explicit LineSink(rt::TStream& out) : out_(out) {}

    /// A new line indented to `level`; finish it with EndLine.
    std::string& BeginLine(std::size_t level) {
        buffer_.append(2 * level, ' ');
        return buffer_;
    }
    void EndLine() {
        buffer_ += '\n';
        if (buffer_.size() >= kFlushSize)
            Flush();
    }
    void Flush() {
        out_.WriteBuffer(buffer_.data(), buffer_.size());
        buffer_.clear();
    }

private:
    static constexpr std::size_t kFlushSize = 64 * 1024;
    rt::TStream& out_;
    std::string buffer_;
};

// CDATA sections and comments give their text as stored only while the
// document keeps whitespace; the listing must show it untrimmed whatever
// the document was loaded with, and leave the flag as it found it.
class KeepWhitespaceWhileListing {
public:
    explicit KeepWhitespaceWhileListing(ruz::IXmlDocument& document)
        : document_(document), saved_(document.GetKeepWhitespace()) {
        document_.SetKeepWhitespace(true);
    }
    ~KeepWhitespaceWhileListing() { document_.SetKeepWhitespace(saved_); }
    KeepWhitespaceWhileListing(const KeepWhitespaceWhileListing&) = delete;
    KeepWhitespaceWhileListing& operator=(const KeepWhitespaceWhileListing&) = delete;

private:
    ruz::IXmlDocument& document_;
    bool saved_;
};

void AppendKindAndValue(std::string& line, std::int32_t kind, const rt::Variant& value) {
    line += std::to_string(kind);
    line += ' ';
    AppendQuoted(line, ruz::ValueToText(value));
}

void WriteNodeLine(LineSink& sink, std::size_t level, ruz::IXmlNode& node, bool hasChildren) {
    std::string& line = sink.BeginLine(level);
    const ruz::XmlNodeKind kind = node.NodeKind();
    switch (kind) {
    case ruz::kElementNode:
        line += "element ";
        AppendName(line, node.NameText());
        if (!hasChildren) {
            const rt::Variant value = node.ReadNodeValue();
            if (!value.IsEmpty()) {
                line += " = ";
                AppendKindAndValue(line, value.KindCode(), value);
            }
        }
        break;
    case ruz::kTextNode:
        line += "text ";
        AppendKindAndValue(line, node.ValueKind(), node.ReadNodeValue());
        break;
    case ruz::kCDATASectionNode:
        line += "cdata ";
        AppendQuoted(line, node.ReadText());
        break;
    case ruz::kCommentNode:
        line += "comment ";
        AppendQuoted(line, node.ReadText());
        break;
    case ruz::kInstructionNode:
        line += "pi ";
        AppendName(line, node.NameText());
        line += ' ';
        AppendQuoted(line, node.ReadText());
        break;
    default:
        // No load makes other kinds; a tree built by hand might hold one.
        line += "node " + std::to_string(static_cast<int>(kind)) + ' ';
        AppendName(line, node.NameText());
        break;
    }
    sink.EndLine();
}

void WriteAttributeLines(LineSink& sink, std::size_t level, ruz::IXmlNode& node) {
    const std::int32_t count = node.AttributeCount();
    for (std::int32_t i = 0; i < count; ++i) {
        const ruz::XmlNameId id = node.AttributeIdAt(i);
        std::string& line = sink.BeginLine(level);
        line += '@';
        AppendName(line, node.AttributeNameAt(i));
        line += ' ';
        AppendKindAndValue(line, node.AttributeKindById(id),
                           node.ReadVariantAttrById(id, rt::Variant()));
        sink.EndLine();
    }
}

// One open child list on the way down the tree.
struct Level {
    ruz::Ref<ruz::IXmlNodeList> children;
    std::int32_t next = 0;
    std::int32_t count = 0;
};

void WriteTree(LineSink& sink, ruz::IXmlDocument& document) {
    WriteAttributeLines(sink, 0, document);
    std::vector<Level> path;
    ruz::Ref<ruz::IXmlNodeList> top = document.ChildList();
    const std::int32_t topCount = top->ItemCount();
    path.push_back({std::move(top), 0, topCount});
    while (!path.empty()) {
        Level& current = path.back();
        if (current.next == current.count) {
            path.pop_back();
            continue;
        }
        ruz::Ref<ruz::IXmlNode> node = current.children->ItemAt(current.next++);
        const std::size_t level = path.size() - 1;
        ruz::Ref<ruz::IXmlNodeList> children = node->ChildList();
        const std::int32_t count = children->ItemCount();
        WriteNodeLine(sink, level, *node, count > 0);
        WriteAttributeLines(sink, level + 1, *node);
        if (count > 0)
            path.push_back({std::move(children), 0, count});
    }
}

} // namespace

void DumpDocument(ruz::IXmlDocument& document, rt::TStream& out) {
    KeepWhitespaceWhileListing keep(document);
    LineSink sink(out);
    try {
        WriteTree(sink, document);
    } catch (...) {
        // The lines before the failure still belong to the listing; when the
        // output itself failed, this second attempt fails too and is dropped.
        try {
            sink.Flush();
        } catch (...) {
        }
        throw;
    }
    sink.Flush();
}

} // namespace ruzxml
