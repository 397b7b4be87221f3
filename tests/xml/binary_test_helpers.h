// Helpers of the binary-form tests: bytes written as hexadecimal text, a
// document that holds every node kind and value kind, and byte pairs at the
// edges of a block.
#pragma once

#include "tests/xml/xml_test_helpers.h"
#include "xml/binary/io.h"

#include "xml/binary/io.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace ruz::test {

/// Calls `check(bytes)` for every pair of bytes, the first from `firstFrom`
/// up, at the start of a block, straddling its end and ending it, each cut
/// right after or completed by the continuation bytes a three- or four-byte
/// sequence wants; stops at the first failure.
template <class Check>
void ForEachPairAtBlockEdges(int firstFrom, Check check) {
    for (std::size_t before : {0, 14, 15})
        for (std::string_view tail : {"", "\x80", "\x80\x80"})
            for (int first = firstFrom; first < 256; ++first)
                for (int second = 0; second < 256; ++second) {
                    std::string bytes(before, 'a');
                    bytes += static_cast<char>(first);
                    bytes += static_cast<char>(second);
                    bytes += tail;
                    check(bytes);
                    if (testing::Test::HasFailure())
                        return;
                }
}

/// "3C 20 62" -> the bytes 0x3C 0x20 0x62 (blanks between bytes optional).
inline std::string Hex(std::string_view text) {
    std::string bytes;
    int high = -1;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            continue;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<char>(high << 4 | digit));
            high = -1;
        }
    }
    return bytes;
}

/// The bytes as "3C 20 62", for readable failure output.
inline std::string ToHex(std::string_view bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char b : bytes) {
        if (!text.empty())
            text += ' ';
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

/// The signature and the options word of an image with these options.
inline std::string Header(std::int32_t options = 0) {
    std::string header(kBinarySignature);
    for (int i = 0; i < 4; ++i)
        header += static_cast<char>(static_cast<std::uint32_t>(options) >> (8 * i) & 0xFF);
    return header;
}

/// What a writer of these options wrote after the header.
template <class Write>
std::string Written(Write write, std::int32_t options = 0) {
    TStrXmlWriter writer(options);
    write(writer);
    return writer.Finish().substr(Header().size());
}

/// A string reader over the header and `body`; `keep` must outlive it.
inline TStrXmlReader ReaderOf(const std::string& body, std::string& keep,
                              std::int32_t options = 0) {
    keep = Header(options) + body;
    return TStrXmlReader(keep);
}

inline double DoubleOfBits(std::uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline float FloatOfBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

/// A value as its kind code and its bytes, so that two values compare by
/// their exact bits (NaN included).
inline std::string BitsOf(const rt::Variant& value) {
    std::string bits = std::to_string(value.KindCode()) + ":";
    switch (value.Kind()) {
    case rt::VariantKind::String:
        bits += value.StringView();
        break;
    case rt::VariantKind::WideString: {
        const std::u16string_view wide = value.WideView();
        bits.append(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
        break;
    }
    case rt::VariantKind::ByteArray: {
        const auto bytes = value.BytesView();
        bits.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        break;
    }
    default: {
        const auto bytes = value.ScalarBytes();
        bits.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    }
    return ToHex(bits);
}

/// A document with every node kind, attributes of several value kinds,
/// non-ASCII text and names, an element holding a stored value and nesting.
inline Ref<IXmlDocument> RichDocument() {
    Ref<IXmlDocument> doc = NewXmlDocument();
    Ref<IXmlElement> root = doc->InitDocument("", "windows-1252", "root");
    doc->AttachChildBefore(doc->MakeCommentNode(" before the root "), root);
    root->WriteStringAttr("name", "caf\xE9");
    root->WriteIntAttr("count", -12345);
    root->WriteFloatAttr("ratio", 0.1);
    root->WriteBoolAttr("flag", true);
    root->WriteVariantAttr("wide", rt::Variant::WideString(u"\u0416\U0001F600"));
    root->WriteVariantAttr("nothing", rt::Variant::Null());
    Ref<IXmlElement> item = root->AddElement("item");
    item->AddTextNode("text with \x80 euro");
    item->AddCDATASection("a]]>b");
    item->AddElement("empty");
    Ref<IXmlElement> valued = item->AddElement("valued");
    valued->WriteNodeValue(rt::Variant::Int64(1234567890123LL));
    item->AddInstruction("do", "this and that");
    Ref<IXmlElement> deep = item->AddElement("l1")->AddElement("l2")->AddElement("\xE9l\xE8ve");
    deep->WriteVariantAttr("bytes", rt::Variant::Bytes(std::vector<std::uint8_t>{0, 1, 0xFF}));
    deep->AddTextNode("leaf");
    root->AddCommentNode("the end");
    return doc;
}

} // namespace ruz::test
