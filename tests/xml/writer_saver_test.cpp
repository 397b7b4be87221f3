// The buffered saver: pieces that always fit, whatever the characters and
// the buffer size, and a failed write that is reported once.
#include "tests/xml/writer_test_util.h"

#include "support/test_support.h"
#include "xml/text/saver.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ruz;
using ruz::test::TRecordingStream;

TEST(XmlSaver, LongTextGoesOutInPiecesOfAThirdOfTheBuffer) {
    TRecordingStream stream;
    TXmlStmSaver saver(stream);
    const std::string text(5000, 'a');
    saver.EmitText(text);
    saver.Flush();
    EXPECT_EQ(stream.Data(), text);
    EXPECT_EQ(stream.Writes(), (std::vector<std::size_t>{1365, 1365, 1365, 905}));
}

// The euro sign needs three bytes in UTF-8, the most any character needs:
// every mix of piece lengths must convert completely and never overrun.
TEST(XmlSaver, WorstCaseCharactersFitAnyBuffer) {
    const std::size_t pieces[] = {1, 1364, 1365, 1366, 7, 4096, 2, 0, 3};
    for (std::size_t bufferSize :
         {std::size_t{0}, std::size_t{3}, std::size_t{10}, TXmlSaver::kDocumentBufferSize}) {
        SCOPED_TRACE(bufferSize);
        TRecordingStream stream;
        std::string expected;
        {
            TXmlStmSaver saver(stream, bufferSize);
            for (std::size_t count : pieces) {
                saver.EmitText(std::string(count, '\x80'));
                for (std::size_t i = 0; i < count; ++i)
                    expected += "\xE2\x82\xAC";
            }
        } // the saver flushes the rest as it goes
        EXPECT_EQ(stream.Data(), expected);
        for (std::size_t written : stream.Writes())
            EXPECT_LE(written, std::max<std::size_t>(bufferSize, 3));
    }
}

// ASCII is copied in runs; a character beyond ASCII at any offset of a run
// must still be converted.
TEST(XmlSaver, Utf8OfMixedText) {
    for (std::size_t at = 0; at < 20; ++at) {
        SCOPED_TRACE(at);
        std::string text(at, 'a');
        text += "\xE9";
        text += std::string(19 - at, 'b');
        text += "\x80\x7F";
        TRecordingStream stream;
        TXmlStmSaver saver(stream);
        saver.EmitText(text);
        saver.Flush();
        EXPECT_EQ(stream.Data(), std::string(at, 'a') + "\xC3\xA9" + std::string(19 - at, 'b') +
                                     "\xE2\x82\xAC\x7F");
    }
}

// Converting in place writes whole words ahead of each character; the room
// promised per character (3 bytes, 6 escaped) must still hold at the end of
// any piece, whatever its last character.
TEST(XmlSaver, InPlaceConversionStaysInItsRoom) {
    TRecordingStream stream;
    TXmlStmSaver saver(stream);
    const std::pair<char, std::string_view> lasts[] = {
        {'a', "a"},      {'\xE9', "\xC3\xA9"}, {'\x80', "\xE2\x82\xAC"},
        {'"', "&quot;"}, {'&', "&amp;"},       {'<', "&lt;"},
        {'>', "&gt;"}};
    for (std::size_t length = 0; length < 20; ++length) {
        for (const auto& [last, escaped] : lasts) {
            SCOPED_TRACE(testing::Message() << length << " " << int(last));
            std::string text, plain, expected;
            for (std::size_t i = 0; i < length; ++i) {
                text += i % 3 == 1 ? '\x80' : 'x';
                expected += i % 3 == 1 ? "\xE2\x82\xAC" : "x";
            }
            plain = expected;
            text += last;
            plain += escaped.front() != '&' ? std::string(escaped) : std::string(1, last);
            expected += escaped;
            for (const bool escape : {false, true}) {
                const std::size_t room = text.size() * (escape ? 6 : 3);
                std::vector<std::uint8_t> buffer(room + 16, 0xEE);
                std::uint8_t* const end = escape ? saver.ConvertEscapedAt(buffer.data(), text)
                                                 : saver.ConvertAt(buffer.data(), text);
                EXPECT_EQ(std::string(buffer.data(), end), escape ? expected : plain);
                EXPECT_EQ(std::count(buffer.begin() + std::ptrdiff_t(room), buffer.end(), 0xEE),
                          16);
            }
        }
    }
}

// The same from UTF-8: characters of two to four bytes are stored as words
// of four, and a malformed byte is "?"; neither may pass the room.
TEST(XmlSaver, InPlaceConversionFromUtf8StaysInItsRoom) {
    const vela::test::ScopedCodePage utf8(65001);
    TRecordingStream stream;
    TXmlStmSaver saver(stream);
    const std::pair<std::string_view, std::string_view> lasts[] = {
        {"a", "a"},
        {"\xC3\xA9", "\xC3\xA9"},
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xE2\x82", "??"},
        {"\x80", "?"},
        {"\"", "&quot;"},
        {"\n", "&#10;"}};
    for (std::size_t length = 0; length < 20; ++length) {
        for (const auto& [last, written] : lasts) {
            SCOPED_TRACE(testing::Message() << length << " " << testing::PrintToString(last));
            std::string text, expected;
            for (std::size_t i = 0; i < length; ++i) {
                text += i % 3 == 1 ? "\xC3\xA9" : "x";
                expected += i % 3 == 1 ? "\xC3\xA9" : "x";
            }
            text += last;
            const bool entity = written.front() == '&';
            for (const TXmlTextKind kind :
                 {TXmlTextKind::Markup, TXmlTextKind::Text, TXmlTextKind::Attribute}) {
                const bool escaped = kind != TXmlTextKind::Markup;
                std::string want = expected;
                if (!entity)
                    want += written;
                else if (!escaped || (last == "\n" && kind == TXmlTextKind::Text))
                    want += last;
                else
                    want += written;
                const std::size_t room = text.size() * (escaped ? 6 : 3);
                std::vector<std::uint8_t> buffer(room + 16, 0xEE);
                std::uint8_t* const end = escaped
                                              ? saver.ConvertEscapedAt(buffer.data(), text, kind)
                                              : saver.ConvertAt(buffer.data(), text);
                EXPECT_EQ(std::string(buffer.data(), end), want);
                EXPECT_EQ(std::count(buffer.begin() + std::ptrdiff_t(room), buffer.end(), 0xEE),
                          16);
            }
        }
    }
}

// `text` converted as `kind` gives `want`, and nothing is written beyond the
// room the saver asks for (three bytes a character, six escaped).
void ExpectConvertedInItsRoom(const TXmlStmSaver& saver, const std::string& text, TXmlTextKind kind,
                              const std::string& want) {
    const bool escaped = kind != TXmlTextKind::Markup;
    const std::size_t room = text.size() * (escaped ? 6 : 3);
    std::vector<std::uint8_t> buffer(room + 16, 0xEE);
    std::uint8_t* const end = escaped ? saver.ConvertEscapedAt(buffer.data(), text, kind)
                                      : saver.ConvertAt(buffer.data(), text);
    EXPECT_EQ(std::string(buffer.data(), end), want);
    EXPECT_EQ(std::count(buffer.begin() + std::ptrdiff_t(room), buffer.end(), 0xEE), 16);
}

// UTF-8 goes out sixteen bytes at a time, checked by the shape of its
// sequences: every sequence, well-formed or not, must come out the same
// wherever a block or the end of the text cuts it, in every kind of text.
TEST(XmlSaver, Utf8SequencesAnywhereInABlock) {
    const vela::test::ScopedCodePage utf8(65001);
    TRecordingStream stream;
    TXmlStmSaver saver(stream);
    const std::pair<std::string_view, std::string_view> sequences[] = {
        {"\xC3\xA9", "\xC3\xA9"},
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"\xE0\xA4\x85", "\xE0\xA4\x85"}, // E0 and ED take a narrower second byte
        {"\xED\x9F\xBF", "\xED\x9F\xBF"},
        {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"\x80", "?"},
        {"\xC3", "?"},
        {"\xC0\xAF", "??"}, // overlong
        {"\xC1\xBF", "??"},
        {"\xE0\x9F\xBF", "???"},
        {"\xF0\x8F\xBF\xBF", "????"},
        {"\xED\xA0\x80", "???"},      // a surrogate
        {"\xF4\x90\x80\x80", "????"}, // beyond U+10FFFF
        {"\xF5\x80\x80\x80", "????"},
        {"\xFF", "?"},
        {"\xE2\x82", "??"}, // cut short
        {"\xF0\x9F\x98", "???"},
        {"\xE2\x82\xAC\xAC", "\xE2\x82\xAC?"},
        {"\xC3\xE2\x82\xAC", "?\xE2\x82\xAC"},
    };
    for (const auto& [bytes, written] : sequences) {
        for (std::size_t at = 0; at <= 40; ++at) {
            for (const std::size_t after : {0, 1, 7, 20}) {
                SCOPED_TRACE(testing::Message()
                             << testing::PrintToString(bytes) << " " << at << " " << after);
                const std::string text =
                    std::string(at, 'x') + std::string(bytes) + std::string(after, 'y');
                const std::string want =
                    std::string(at, 'x') + std::string(written) + std::string(after, 'y');
                for (const TXmlTextKind kind :
                     {TXmlTextKind::Markup, TXmlTextKind::Text, TXmlTextKind::Attribute})
                    ExpectConvertedInItsRoom(saver, text, kind, want);
            }
        }
    }
}

// A byte to escape stops a block at any of its positions, between
// characters of one to three bytes.
TEST(XmlSaver, Utf8EscapesAtEveryPosition) {
    const vela::test::ScopedCodePage utf8(65001);
    TRecordingStream stream;
    TXmlStmSaver saver(stream);
    struct TSpecial {
        char c;
        std::string_view text;
        std::string_view attribute;
    };
    const TSpecial specials[] = {
        {'&', "&amp;", "&amp;"},   {'<', "&lt;", "&lt;"}, {'>', "&gt;", "&gt;"},
        {'"', "&quot;", "&quot;"}, {'\'', "'", "'"},      {'\t', "\t", "&#9;"},
        {'\n', "\n", "&#10;"},     {'\r', "\r", "&#13;"},
    };
    const std::string_view characters[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "b", "\xC3\xB6"};
    for (const TSpecial& special : specials) {
        for (std::size_t before = 0; before <= 24; ++before) {
            for (const std::size_t after : {0, 1, 5, 12}) {
                SCOPED_TRACE(testing::Message() << int(special.c) << " " << before << " " << after);
                std::string head, tail;
                for (std::size_t i = 0; i < before; ++i)
                    head += characters[i % std::size(characters)];
                for (std::size_t i = 0; i < after; ++i)
                    tail += characters[(i + 2) % std::size(characters)];
                const std::string text = head + special.c + tail;
                for (const TXmlTextKind kind :
                     {TXmlTextKind::Markup, TXmlTextKind::Text, TXmlTextKind::Attribute}) {
                    const std::string want =
                        head +
                        (kind == TXmlTextKind::Markup ? std::string(1, special.c)
                         : kind == TXmlTextKind::Text ? std::string(special.text)
                                                      : std::string(special.attribute)) +
                        tail;
                    ExpectConvertedInItsRoom(saver, text, kind, want);
                }
            }
        }
    }
}

TEST(XmlSaver, SingleByteOutputCodePage) {
    TRecordingStream stream;
    TXmlStmSaver saver(stream);
    EXPECT_EQ(saver.OutputCodePage(), 65001);
    saver.SetOutputCodePage(1251);
    saver.EmitText("a\x80\xE9");
    saver.Flush();
    EXPECT_EQ(stream.Data(), "a\x88?");
    EXPECT_THROW_MSG(saver.SetOutputCodePage(437), rt::EConvertError,
                     "Code page 437 is not supported");
    EXPECT_EQ(saver.OutputCodePage(), 1251);
}

TEST(XmlSaver, AFailedWriteIsNotRepeatedWhenTheSaverGoes) {
    TRecordingStream stream(2);
    {
        TXmlStmSaver saver(stream);
        saver.EmitText("abcdef");
        EXPECT_THROW_MSG(saver.Flush(), rt::EWriteError, "Stream write error");
        EXPECT_EQ(saver.WritePosition(), 0u);
        EXPECT_EQ(saver.FreeSpace(), saver.BufferSize());
    }
    EXPECT_EQ(stream.Data(), "ab");
    EXPECT_EQ(stream.Writes(), (std::vector<std::size_t>{6, 4}));
}

} // namespace
