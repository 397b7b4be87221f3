// The block-wise look at a string of the binary form against the
// sequence-by-sequence check it stands in for: every tricky byte at every
// place of a sixteen-byte block, sequences cut by the string's end or by a
// block's, and the bytes beyond the string never taken for its own. The
// reader must read every string the same whether it lies in its window (a
// block at a time) or straddles a buffer (a sequence at a time).
#include "tests/xml/binary_test_helpers.h"
#include "xml/binary/utf8_scan.h"

#include "runtime/codepage.h"
#include "support/test_support.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace ruz;
using ruz::test::ForEachPairAtBlockEdges;
using ruz::test::ToHex;

// What the reader decided before the block-wise look: ASCII up to the end,
// else well-formed exactly when rt::FindIllFormedUtf8 finds no fault.
TUtf8Form Expected(std::string_view bytes) {
    std::size_t ascii = 0;
    while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80)
        ++ascii;
    if (ascii == bytes.size())
        return TUtf8Form::Ascii;
    return ascii + rt::FindIllFormedUtf8(bytes.substr(ascii)) == bytes.size()
               ? TUtf8Form::WellFormed
               : TUtf8Form::Other;
}

// The form of `bytes` with `after` lying beyond its end (read by the blocks,
// never part of the string), and with nothing readable beyond it (the
// sequence-by-sequence path); both must be the expected one.
void ExpectSameForm(std::string_view bytes, std::string_view after) {
    SCOPED_TRACE(ToHex(bytes) + " | " + ToHex(after));
    const TUtf8Form expected = Expected(bytes);
    std::string buffer(bytes);
    buffer += after;
    buffer.append(32, '\x80'); // whole blocks readable whatever the length
    const auto* p = reinterpret_cast<const unsigned char*>(buffer.data());
    EXPECT_EQ(ClassifyUtf8(p, bytes.size(), p + buffer.size()), expected);
    EXPECT_EQ(ClassifyUtf8(p, bytes.size(), p + bytes.size()), expected);
}

// Bytes that start, continue, cut or spoil a sequence, the edges of every
// range DecodeUtf8 tells apart.
const std::vector<unsigned char>& TrickyBytes() {
    static const std::vector<unsigned char> bytes = {
        0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
        0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF8, 0xFF};
    return bytes;
}

TEST(BinaryUtf8Scan, SequencesAtEveryPlaceOfABlock) {
    // Well-formed and ill-formed pieces, each with ASCII before it so that
    // it starts at every byte of the first two blocks and ends at or across
    // every block edge, the string ending right after it or later.
    for (const std::string& piece : vela::test::Utf8EdgePieces())
        for (std::size_t before = 0; before <= 33; ++before)
            for (std::size_t after : {0, 1, 5, 17}) {
                std::string bytes(before, 'a');
                bytes += piece;
                bytes.append(after, 'b');
                // Beyond the string: continuation bytes that would complete
                // a cut sequence, and ASCII.
                ExpectSameForm(bytes, "\xA9\x82\xAC");
                ExpectSameForm(bytes, "zz");
            }
}

TEST(BinaryUtf8Scan, EveryPairOfBytesAtTheEdgesOfABlock) {
    ForEachPairAtBlockEdges(0, [](const std::string& bytes) { ExpectSameForm(bytes, "\x80\x80"); });
}

TEST(BinaryUtf8Scan, RandomStringsOfTrickyBytes) {
    // Strings of up to three blocks drawn from the tricky bytes and from
    // whole sequences, so that most are near-misses of well-formed text.
    std::mt19937 random(20270104);
    const std::vector<unsigned char>& tricky = TrickyBytes();
    const std::vector<std::string> whole = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                            "abcdefgh"};
    for (int round = 0; round < 40000; ++round) {
        std::string bytes;
        std::string after;
        const std::size_t length = random() % 49;
        while (bytes.size() < length) {
            if (random() % 3 == 0)
                bytes += static_cast<char>(tricky[random() % tricky.size()]);
            else
                bytes += whole[random() % whole.size()];
        }
        for (int i = 0; i < 3; ++i)
            after += static_cast<char>(tricky[random() % tricky.size()]);
        ExpectSameForm(bytes, after);
        if (testing::Test::HasFailure())
            return;
    }
}

TEST(BinaryUtf8Scan, StringsReadTheSameInTheWindowAndAcrossBuffers) {
    // The reader of a string gives the same text whether the string lies in
    // its window or is read into its scratch buffer, in both kinds of
    // process code page.
    const std::vector<std::string> texts = {"",
                                            "plain",
                                            "caf\xC3\xA9 \xE2\x82\xAC Stra\xC3\x9F"
                                            "e",
                                            std::string(15, 'a') + "\xC3\xA9",
                                            std::string(15, 'a') + "\xE2\x82\xAC tail",
                                            "\xF0\x9F\x98\x80 and more than sixteen bytes",
                                            "bad \xC3",
                                            std::string(16, 'a') + "\x80",
                                            "\xED\xA0\x80 surrogate",
                                            "\xC0\x80 overlong",
                                            std::string(31, 'x') + "\xE2\x82"};
    for (std::uint16_t codePage : {std::uint16_t{65001}, std::uint16_t{1252}}) {
        vela::test::ScopedCodePage page(codePage);
        for (const std::string& text : texts) {
            SCOPED_TRACE(std::to_string(codePage) + ": " + ToHex(text));
            // Each string framed by others, so that blocks read beyond it.
            std::string body;
            for (const std::string* s : {&text, &texts[2], &text}) {
                body += static_cast<char>(s->size());
                body += *s;
            }
            std::string keep;
            TStrXmlReader inWindow = ruz::test::ReaderOf(body, keep);
            rt::TViewStream stream(std::string_view(keep).substr(kBinarySignature.size()));
            TStmXmlReader acrossBuffers(stream, 3);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(ToHex(inWindow.ReadUtf8Str()), ToHex(acrossBuffers.ReadUtf8Str()));
            EXPECT_EQ(inWindow.BytesLeft(), 0u);
            EXPECT_EQ(acrossBuffers.BytesLeft(), 0u);
        }
    }
}

} // namespace
