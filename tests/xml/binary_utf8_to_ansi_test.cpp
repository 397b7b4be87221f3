// The block-wise reading of a binary string into a single-byte code page
// against the sequence-by-sequence reading it replaced: every byte as a
// lead, sequences cut at every place of a block and by the string's end,
// characters the code page lacks, surrogates and overlong forms, in two
// code pages. Inputs and outputs are allocated to the byte, so that a read
// beyond what may be read or a write beyond the room given is caught by the
// sanitizer builds.
#include "tests/xml/binary_test_helpers.h"
#include "xml/binary/utf8_to_ansi.h"

#include "runtime/codepage.h"
#include "support/test_support.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace ruz;
using ruz::test::ForEachPairAtBlockEdges;
using ruz::test::ToHex;

// The code pages the tests run in: Western and Cyrillic, whose tables
// differ in nearly every byte beyond ASCII.
constexpr std::uint16_t kCodePages[] = {1252, 1251};

// The reader before the block-wise one, a character at a time: ASCII as
// itself, the lead byte giving the length, the continuation bytes required
// but overlong forms and surrogates let through, a code beyond 16 bits as
// "?", anything else making the whole string empty.
std::string Reference(std::string_view bytes) {
    const std::array<char, 0x10000>& ansi = rt::AnsiOfUnits();
    std::string text;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length;
        char32_t code;
        if (lead < 0x80) {
            text += static_cast<char>(lead);
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1Fu;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0Fu;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07u;
        } else {
            return "";
        }
        if (bytes.size() - i < length)
            return "";
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return "";
            code = code << 6 | (next & 0x3Fu);
        }
        text += code > 0xFFFF ? '?' : ansi[code];
        i += length;
    }
    return text;
}

// The conversion of `bytes` with `beyond` readable after them (never part
// of the string), as text; "" when it refuses the bytes. Checks that the
// count it gives says whether the bytes were all ASCII.
std::string Convert(std::string_view bytes, std::string_view beyond) {
    const std::size_t size = bytes.size() + beyond.size();
    auto input = std::make_unique<unsigned char[]>(size == 0 ? 1 : size);
    std::memcpy(input.get(), bytes.data(), bytes.size());
    std::memcpy(input.get() + bytes.size(), beyond.data(), beyond.size());
    auto output = std::make_unique<char[]>(bytes.size() + kUtf8ToAnsiSlack);
    const unsigned char* const first = input.get();
    const std::ptrdiff_t n = Utf8ToAnsiInBlocks(first, first + bytes.size(), first + size,
                                                output.get(), rt::AnsiOfUnits());
    if (n < 0)
        return "";
    bool ascii = true;
    for (char c : bytes)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    EXPECT_EQ(static_cast<std::size_t>(n) == bytes.size(), ascii) << ToHex(bytes);
    return std::string(output.get(), static_cast<std::size_t>(n));
}

// The same text as the reference with nothing, a few bytes, a block and up
// to more than three blocks readable beyond the string: the copy of its
// last bytes, the edges between the ways of reading, and blocks loaded to
// the end. The bytes beyond are continuation bytes that would complete a
// cut sequence.
void ExpectSameText(std::string_view bytes) {
    const std::string expected = Reference(bytes);
    constexpr std::size_t kSlack = kUtf8ToAnsiSlack;
    const std::string beyond(3 * kSlack + 1, '\x80');
    for (std::size_t readable : {std::size_t{0}, std::size_t{3}, kSlack - 1, kSlack, 2 * kSlack,
                                 3 * kSlack - 1, beyond.size()}) {
        const std::string text = Convert(bytes, std::string_view(beyond).substr(0, readable));
        if (text != expected) {
            ADD_FAILURE() << ToHex(bytes) << " with " << readable
                          << " bytes beyond: " << ToHex(text) << ", expected " << ToHex(expected);
            return;
        }
    }
}

TEST(BinaryUtf8ToAnsi, EveryByteAsALeadWithWhatMayFollowIt) {
    // Each byte value followed by nothing, by one to three continuation
    // bytes (the edges of their range), by ASCII or by another lead, at
    // every place of the first two blocks, the string ending there or later.
    const std::vector<std::string> followers = {"",
                                                "\x80",
                                                "\xBF",
                                                "\x80\x80",
                                                "\xA0\xBF",
                                                "\x80\x80\x80",
                                                "\xBF\xBF\xBF",
                                                "a",
                                                "\xC3",
                                                "\x80"
                                                "a"};
    for (std::uint16_t codePage : kCodePages) {
        vela::test::ScopedCodePage page(codePage);
        for (int lead = 0; lead < 256; ++lead)
            for (const std::string& follower : followers)
                for (std::size_t before = 0; before <= 33; ++before)
                    for (std::size_t after : {0, 1, 16}) {
                        std::string bytes(before, 'a');
                        bytes += static_cast<char>(lead);
                        bytes += follower;
                        bytes.append(after, 'z');
                        ExpectSameText(bytes);
                        if (testing::Test::HasFailure())
                            return;
                    }
    }
}

TEST(BinaryUtf8ToAnsi, SequencesCutAndWholeAtEveryPlaceOfABlock) {
    // Whole sequences of every length, surrogates, overlong forms, each cut
    // after every byte, and characters beyond 16 bits, starting at every byte
    // of the first two blocks so that each straddles every block edge.
    const std::vector<std::string> sequences = {
        "\xC3\xA9",         "\xE2\x82\xAC",     "\xD0\x96",         "\xE4\xB8\xAD",
        "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", "\xF7\xBF\xBF\xBF", "\xED\xA0\x80",
        "\xED\xBF\xBF",     "\xC0\x80",         "\xC1\xBF",         "\xE0\x80\x80",
        "\xE0\x9F\xBF",     "\xF0\x80\x80\x80", "\xF0\x8F\xBF\xBF", "\xEF\xBF\xBF"};
    for (std::uint16_t codePage : kCodePages) {
        vela::test::ScopedCodePage page(codePage);
        for (const std::string& sequence : sequences)
            for (std::size_t cut = 1; cut <= sequence.size(); ++cut)
                for (std::size_t before = 0; before <= 33; ++before)
                    for (std::string_view after : {"", "b", "\xC3\xA9", "bbbbbbbbbbbbbbbbb"}) {
                        std::string bytes(before, 'a');
                        bytes += sequence.substr(0, cut);
                        bytes += after;
                        ExpectSameText(bytes);
                        if (testing::Test::HasFailure())
                            return;
                    }
    }
}

TEST(BinaryUtf8ToAnsi, EveryPairOfBytesAtTheEdgesOfABlock) {
    for (std::uint16_t codePage : kCodePages) {
        vela::test::ScopedCodePage page(codePage);
        ForEachPairAtBlockEdges(0x80, [](const std::string& bytes) { ExpectSameText(bytes); });
    }
}

TEST(BinaryUtf8ToAnsi, CharactersOfEachCodePageAndTheOnesItLacks) {
    // The bytes each code page gives, "?" for what it lacks, and the
    // surrogates and overlong forms the lax reading lets through, each in
    // a run of characters long enough to take several blocks.
    struct Case {
        std::uint16_t codePage;
        std::string_view utf8;
        std::string_view expected;
    };
    const Case cases[] = {
        {1252,
         "caf\xC3\xA9 \xE2\x82\xAC Stra\xC3\x9F"
         "e \xE2\x80\x93 \xE2\x80\x9Cq\xE2\x80\x9D",
         "caf\xE9 \x80 Stra\xDF"
         "e \x96 \x93q\x94"},
        {1252, "\xC4\x80 \xE4\xB8\xAD \xD0\x96 \xF0\x9F\x98\x80 \xEF\xBF\xBF", "? ? ? ? ?"},
        {1252, "\xC5\x92\xC5\x93\xC5\xB8\xC6\x92", "\x8C\x9C\x9F\x83"},
        {1251, "\xD0\x96\xD0\x81\xD1\x8F \xE2\x82\xAC \xE2\x84\x96", "\xC6\xA8\xFF \x88 \xB9"},
        {1251, "caf\xC3\xA9 \xC3\x9F \xE4\xB8\xAD \xF0\x9F\x98\x80", "caf? ? ? ?"},
        // A surrogate, written alone or as two halves, is a unit no code
        // page holds; an overlong form reads as the character it spells.
        {1252, "\xED\xA0\x80\xED\xB0\x80|\xED\xBF\xBF", "??|?"},
        {1252, "\xC0\x80|\xC1\xBF|\xE0\x81\x81|\xF0\x80\x81\x81",
         std::string_view("\0|\x7F|A|A", 7)},
        {1251, "\xE0\x90\x96\xF0\x80\x90\x96", "\xC6\xC6"},
        // Not UTF-8 at all: the whole string reads as empty.
        {1252, "caf\xC3\xA9 \xC3", ""},
        {1251, "\xD0\x96\x80", ""},
        {1252, "\xF8\x80\x80\x80\x80", ""},
    };
    for (const Case& c : cases) {
        vela::test::ScopedCodePage page(c.codePage);
        SCOPED_TRACE(std::to_string(c.codePage) + ": " + ToHex(c.utf8));
        EXPECT_EQ(ToHex(Reference(c.utf8)), ToHex(c.expected));
        for (std::size_t before : {0, 7, 15, 31}) {
            const std::string bytes = std::string(before, 'a') + std::string(c.utf8);
            const std::string expected = c.expected.empty()
                                             ? std::string()
                                             : std::string(before, 'a') + std::string(c.expected);
            EXPECT_EQ(ToHex(Convert(bytes, "")), ToHex(expected));
            EXPECT_EQ(ToHex(Convert(bytes, std::string(40, 'x'))), ToHex(expected));
        }
    }
}

TEST(BinaryUtf8ToAnsi, RandomStringsOfTrickyBytes) {
    // Strings of up to four blocks, mostly whole sequences with ASCII runs
    // between them and now and then a byte that cuts or spoils one.
    std::mt19937 random(20270104);
    const std::vector<unsigned char> tricky = {0x00, 0x41, 0x7F, 0x80, 0x9F, 0xA0,
                                               0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0,
                                               0xED, 0xEF, 0xF0, 0xF4, 0xF7, 0xF8};
    const std::vector<std::string> whole = {
        "\xC3\xA9",     "\xE2\x82\xAC", "\xD0\x96", "\xF0\x9F\x98\x80",
        "\xED\xA0\x80", "abc",          "defghijk", " "};
    for (std::uint16_t codePage : kCodePages) {
        vela::test::ScopedCodePage page(codePage);
        for (int round = 0; round < 20000; ++round) {
            std::string bytes;
            const std::size_t length = random() % 65;
            while (bytes.size() < length) {
                if (random() % 16 == 0)
                    bytes += static_cast<char>(tricky[random() % tricky.size()]);
                else
                    bytes += whole[random() % whole.size()];
            }
            ExpectSameText(bytes);
            if (testing::Test::HasFailure())
                return;
        }
    }
}

TEST(BinaryUtf8ToAnsi, TheReadersGiveTheSameTextAnywhereInTheImage) {
    // Each string first, between others and last in the image (where nothing
    // lies beyond it), read from the window and from a stream through a
    // buffer of a few bytes, and read as a value; ASCII and the rest alike.
    const std::vector<std::string> texts = {
        "plain ascii",
        std::string(40, 'a'),
        "\xE2\x82\xAC M\xC3\xBCller \xC3\xA9",
        std::string(15, 'a') + "\xC3\xA9",
        std::string(30, 'b') + "\xE2\x82\xAC",
        "\xD0\x96\xD0\x81 \xE4\xB8\xAD \xF0\x9F\x98\x80",
        "\xED\xA0\x80 \xC0\x80",
        "cut at the end \xE2\x82",
        std::string(17, 'c') + "\x80",
        std::string(200, 'd') + "\xC3\x9F" + std::string(100, 'e'),
    };
    for (std::uint16_t codePage : kCodePages) {
        vela::test::ScopedCodePage page(codePage);
        for (const std::string& text : texts) {
            SCOPED_TRACE(std::to_string(codePage) + ": " + ToHex(text));
            const std::string expected = ToHex(Reference(text));
            std::string body;
            auto add = [&body](const std::string& s) {
                // A packed length of two bytes, whatever the size.
                body += static_cast<char>(0x80 | s.size() >> 8);
                body += static_cast<char>(s.size() & 0xFF);
                body += s;
            };
            add(text);
            add(texts[2]);
            add(text);
            std::string keep;
            TStrXmlReader inWindow = ruz::test::ReaderOf(body, keep);
            rt::TViewStream stream(std::string_view(keep).substr(kBinarySignature.size()));
            TStmXmlReader acrossBuffers(stream, 5);
            for (const std::string* s : {&text, &texts[2], &text}) {
                EXPECT_EQ(ToHex(inWindow.ReadUtf8Str()), ToHex(Reference(*s)));
                EXPECT_EQ(ToHex(acrossBuffers.ReadUtf8Str()), ToHex(Reference(*s)));
            }
            EXPECT_EQ(inWindow.BytesLeft(), 0u);
            EXPECT_EQ(acrossBuffers.BytesLeft(), 0u);
            // As the last value of an image: kind, one-byte length, bytes.
            if (text.size() < 0x80) {
                std::string valueKeep;
                TStrXmlReader values = ruz::test::ReaderOf(
                    std::string("\x81\x00", 2) + static_cast<char>(text.size()) + text, valueKeep);
                rt::Variant value;
                std::string_view read;
                ASSERT_TRUE(values.ReadValueOrText(value, read));
                EXPECT_EQ(ToHex(read), expected);
            }
        }
    }
}

} // namespace
