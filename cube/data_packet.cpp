#include "cube/data_packet.h"

#include "runtime/codepage.h"
#include "runtime/utf8.h"

#include <array>
#include <charconv>

namespace vela {
namespace {

// The two blanks after the declaration are part of the format the host
// expects; it is the only white space between markup.
constexpr std::string_view kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>  "
                                   "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
constexpr std::string_view kMetadataEnd = "</FIELDS><PARAMS/></METADATA><ROWDATA>";
constexpr std::string_view kTail = "</ROWDATA></DATAPACKET>";

// What each process-code-page byte of an attribute value becomes: its UTF-8
// form, or an escape. The escaped characters are all ASCII and no UTF-8 form
// of a non-ASCII character contains an ASCII byte, so escaping before the
// conversion gives the same bytes as escaping after it.
// With UTF-8 as the process code page every byte beyond ASCII is copied as
// it is (the text is made well-formed first).
struct ValueBytes {
    std::array<std::string_view, 256> of{};
    /// True for bytes copied as they are (ASCII that needs no escape).
    std::array<bool, 256> plain{};

    explicit ValueBytes(bool utf8) {
        for (int b = 0; b < 256; ++b) {
            plain[b] = b < 128 || utf8;
            if (!plain[b])
                of[b] = rt::AnsiCharToUtf8(static_cast<unsigned char>(b));
        }
        auto escape = [this](unsigned char b, std::string_view text) {
            of[b] = text;
            plain[b] = false;
        };
        escape('<', "&lt;");
        escape('>', "&gt;");
        escape('&', "&amp;");
        escape('\'', "&apos;");
        escape('"', "&quot;");
        // The host reads these three back as characters only when they are
        // references; a literal one would be normalised to a blank.
        escape('\r', "&#013;");
        escape('\n', "&#010;");
        escape('\t', "&#009;");
        escape('\\', "&#092;");
    }
};

// The program sets its code page before its first packet.
const ValueBytes& Bytes() {
    if (rt::ProcessCodePageIsUtf8()) {
        static const ValueBytes utf8(true);
        return utf8;
    }
    static const ValueBytes ansi(false);
    return ansi;
}

bool IsNameStart(char32_t u) noexcept {
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' ||
           (u >= 0xC0 && u <= 0xD6) || (u >= 0xD8 && u <= 0xF6) || (u >= 0xF8 && u <= 0x2FF) ||
           (u >= 0x370 && u <= 0x37D) || (u >= 0x37F && u <= 0x1FFF) || u == 0x200C ||
           u == 0x200D || (u >= 0x2070 && u <= 0x218F) || (u >= 0x2C00 && u <= 0x2FEF) ||
           (u >= 0x3001 && u <= 0xD7FF) || (u >= 0xF900 && u <= 0xFDCF) ||
           (u >= 0xFDF0 && u <= 0xFFFD) || (u >= 0x10000 && u <= 0xEFFFF);
}

bool IsNameChar(char32_t u) noexcept {
    return IsNameStart(u) || u == '-' || u == '.' || (u >= '0' && u <= '9') || u == 0xB7 ||
           (u >= 0x300 && u <= 0x36F) || u == 0x203F || u == 0x2040;
}

} // namespace

std::string WrittenFieldName(std::string_view name) {
    std::string written(name);
    for (char& c : written)
        switch (c) {
        case ' ':
        case '!':
        case '#':
        case '$':
        case '%':
        case '(':
        case ')':
        case '*':
        case '?':
            c = '_';
            break;
        default:
            break;
        }
    return written;
}

bool IsWritableFieldName(std::string_view writtenName) noexcept {
    if (writtenName.empty())
        return false;
    if (rt::ProcessCodePageIsUtf8()) {
        for (std::size_t i = 0; i < writtenName.size();) {
            const rt::Utf8Char c = rt::DecodeUtf8(writtenName, i);
            if (c.length == 0 || (i == 0 ? !IsNameStart(c.code) : !IsNameChar(c.code)))
                return false;
            i += c.length;
        }
        return true;
    }
    const auto& table = *rt::SingleByteTable(rt::ProcessCodePage());
    for (std::size_t i = 0; i < writtenName.size(); ++i) {
        char16_t u = table[static_cast<unsigned char>(writtenName[i])];
        if (i == 0 ? !IsNameStart(u) : !IsNameChar(u))
            return false;
    }
    return true;
}

TDataPacketBuilder::TDataPacketBuilder(std::string& out) : out_(out) {
    out_.assign(kHead);
}

void TDataPacketBuilder::IntegerField(std::string_view name) {
    Field(name, "i4", -1);
}

void TDataPacketBuilder::StringField(std::string_view name, std::int32_t width) {
    Field(name, "string", width);
}

void TDataPacketBuilder::Field(std::string_view name, std::string_view type, std::int32_t width) {
    std::string written = WrittenFieldName(name);
    out_ += "<FIELD";
    // The unchanged name is kept only when the written one differs from it.
    if (written != name) {
        out_ += " fieldname=\"";
        AppendEscaped(name);
        out_ += '"';
    }
    out_ += " attrname=\"";
    AppendEscaped(written);
    out_ += "\" fieldtype=\"";
    out_ += type;
    out_ += '"';
    if (width >= 0) {
        out_ += " WIDTH=\"";
        char digits[16];
        auto end = std::to_chars(digits, digits + sizeof digits, width).ptr;
        out_.append(digits, end);
        out_ += '"';
    }
    out_ += "/>";

    std::string prefix(1, ' ');
    prefix += rt::AnsiToUtf8(written);
    prefix += "=\"";
    // A cell takes its attribute prefix, at most 11 characters of a number or
    // the text (3 bytes per character covers every non-escaped one), and '"'.
    rowEstimate_ += prefix.size() + (width >= 0 ? static_cast<std::size_t>(width) * 3 : 11) + 1;
    cellPrefixes_.push_back(std::move(prefix));
}

void TDataPacketBuilder::BeginRows(std::size_t rows) {
    out_ += kMetadataEnd;
    const std::size_t rowMarkup = 6; // "<ROW" and "/>"
    out_.reserve(out_.size() + rows * (rowEstimate_ + rowMarkup) + kTail.size());
}

void TDataPacketBuilder::BeginRow() {
    out_ += "<ROW";
}

void TDataPacketBuilder::IntegerCell(std::size_t field, std::int32_t value) {
    out_ += cellPrefixes_[field];
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out_.append(digits, end);
    out_ += '"';
}

void TDataPacketBuilder::TextCell(std::size_t field, std::string_view text) {
    out_ += cellPrefixes_[field];
    AppendEscaped(text);
    out_ += '"';
}

void TDataPacketBuilder::EndRow() {
    out_ += "/>";
}

void TDataPacketBuilder::Finish() {
    out_ += kTail;
}

void TDataPacketBuilder::AppendEscaped(std::string_view text) {
    std::string wellFormed;
    if (rt::ProcessCodePageIsUtf8() && rt::FindIllFormedUtf8(text) != text.size()) {
        wellFormed = rt::AnsiToUtf8(text);
        text = wellFormed;
    }
    const ValueBytes& bytes = Bytes();
    std::size_t run = 0; // start of the current run of plain bytes
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (bytes.plain[b])
            continue;
        out_.append(text.data() + run, i - run);
        out_ += bytes.of[b];
        run = i + 1;
    }
    out_.append(text.data() + run, text.size() - run);
}

} // namespace vela
