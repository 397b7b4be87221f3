/*
 * Checks that a 16-byte tagged value keeps its kind and payload through construction, copying,
 * moving, swapping and a trip through raw bytes. The central line runs between texts of 14 and 15
 * bytes: shorter ones lie inside the object, while a long one sits outside it and is shared by its
 * copies, so many cases come in pairs around that length. HeldInline tells the two forms apart by
 * address, and Describe turns a value into text so that values of different kinds can be compared
 * in one loop.
 */
#include "ruzAzuruz/variant.h"

#include "support/test_support.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using rt::Variant;
using rt::VariantKind;

TEST(VariantStorage, KindsAndPayloads) {
    EXPECT_EQ(Variant().KindCode(), 0);
    EXPECT_EQ(Variant::Null().KindCode(), 1);
    EXPECT_EQ(Variant::Int16(-2).IntegerValue(), -2);
    EXPECT_EQ(Variant(7).KindCode(), 3);
    EXPECT_EQ(Variant(2.5).KindCode(), 5);
    EXPECT_EQ(Variant(true).BooleanRaw(), 0xFFFF);
    EXPECT_EQ(Variant("abc").KindCode(), 256);
    EXPECT_EQ(Variant("abc").StringView(), "abc");
    EXPECT_EQ(Variant::WideString(u"\u0416x").WideView(), u"\u0416x");
    // The zero at index 2 shows that the length is kept apart from the data: a view that stopped
    // at a zero would report 2 bytes, not 4.
    const std::uint8_t bytes[] = {1, 2, 0, 3};
    EXPECT_EQ(Variant::Bytes(bytes).KindCode(), 8209);
    EXPECT_EQ(Variant::Bytes(bytes).BytesView().size(), 4u);
    // Above 2147483647, so the result must be wider than 32 signed bits; read as a signed 32-bit
    // number the same bits would give -294967296.
    EXPECT_EQ(Variant::UInt32(4000000000u).IntegerValue(), 4000000000);
    EXPECT_EQ(sizeof(Variant), 16u);
}

TEST(VariantStorage, CopiesShareTextAndSurviveTheOriginal) {
    Variant copy;
    {
        Variant original(std::string(1000, 'x'));
        copy = original;
        // Equal addresses prove that the long text was shared and not duplicated. The block must
        // then outlive the original, which the check after the inner scope relies on.
        EXPECT_EQ(copy.StringView().data(), original.StringView().data());
    }
    EXPECT_EQ(copy.StringView(), std::string(1000, 'x'));
    Variant moved(std::move(copy));
    EXPECT_TRUE(copy.IsEmpty()); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(moved.StringView().size(), 1000u);
    moved = moved; // self-assignment keeps the value
    EXPECT_EQ(moved.StringView().size(), 1000u);
}

TEST(VariantStorage, ScalarBytesRoundTripExactly) {
    // Values sit where a wrong width or sign would show: 200 read as a signed byte is -56, 60000
    // as a signed 16-bit number is -5536, and -70000 does not fit 16 bits at all. Boolean16(1)
    // holds a raw value other than the 0xFFFF of a plain true.
    const Variant values[] = {Variant::Int8(-1),
                              Variant::UInt8(200),
                              Variant::Int16(-300),
                              Variant::UInt16(60000),
                              Variant(-70000),
                              Variant::UInt32(4000000000u),
                              Variant::Int64(-1),
                              Variant::Float32(1.5f),
                              Variant(std::nan("")),
                              Variant::Currency(12500),
                              Variant::DateTime(45356.5),
                              Variant::Boolean16(1)};
    for (const Variant& v : values) {
        SCOPED_TRACE(v.KindCode());
        auto bytes = v.ScalarBytes();
        ASSERT_FALSE(bytes.empty());
        Variant back;
        ASSERT_TRUE(Variant::FromScalarBytes(v.Kind(), bytes, back));
        EXPECT_EQ(back.KindCode(), v.KindCode());
        // The sizes must agree before the comparison below, since memcmp reads bytes.size() bytes
        // from both sides. Bytes are compared instead of values because a NaN is unequal even to
        // itself.
        ASSERT_EQ(back.ScalarBytes().size(), bytes.size());
        EXPECT_EQ(std::memcmp(back.ScalarBytes().data(), bytes.data(), bytes.size()), 0);
        if (v.IsInteger()) {
            EXPECT_EQ(back.IntegerValue(), v.IntegerValue());
        }
    }
    Variant out;
    // Text is not a scalar kind, so the call reports false instead of building a value.
    EXPECT_FALSE(Variant::FromScalarBytes(VariantKind::String, {}, out));
}

// Whether the text's bytes lie inside the Variant itself (no heap block).
bool HeldInline(const Variant& v) {
    // The range is half open: the first byte of the object counts as inside, the byte just past
    // its 16 does not. The Variant is taken by reference, so the address tested is that of the
    // caller's own object.
    const auto* first = reinterpret_cast<const char*>(&v);
    const char* data = v.StringView().data();
    return data >= first && data < first + sizeof(Variant);
}

// Kind and payload in one comparable text.
std::string Describe(const Variant& v) {
    // The kind code comes first so that equal payloads of different kinds stay distinct. The bytes
    // 0, 255, 7 give "8209:0,255,7,", and an empty String gives just "256:".
    std::string out = std::to_string(v.KindCode()) + ":";
    switch (v.Kind()) {
    case VariantKind::String:
        out += v.StringView();
        break;
    case VariantKind::WideString:
        for (char16_t unit : v.WideView())
            out += std::to_string(unit) + ",";
        break;
    case VariantKind::ByteArray:
        for (std::uint8_t byte : v.BytesView())
            out += std::to_string(byte) + ",";
        break;
    default:
        out += std::to_string(v.IntegerValue());
        break;
    }
    return out;
}

TEST(VariantStorage, TextsUpToFourteenBytesAreHeldInline) {
    const std::string zeros(256, '\0');
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(255 - i); // high bytes first: nothing may read them as a tag
    // Every length, since a short text is copied by words that overlap.
    std::vector<std::string> texts;
    // Start and length both grow with n, so the texts differ in content as well as in size: n = 3
    // takes the bytes 252, 251, 250.
    for (std::size_t n = 0; n <= 15; ++n)
        texts.push_back(bytes.substr(n, n));
    // Texts with embedded zeros are built with an explicit length, because the constructor from a
    // plain literal would stop at the first zero. The zero-filled and high-byte texts come in 14
    // and 15 bytes, one on each side of the inline limit.
    for (const std::string& text :
         {std::string(""), std::string("a"), std::string("\0", 1), std::string("13 bytes long"),
          std::string("14 bytes long."), zeros.substr(0, 14), std::string("\0x\0y\0", 5),
          bytes.substr(0, 14), std::string("15 bytes long.."), zeros.substr(0, 15),
          bytes.substr(0, 15), std::string(16, 'z'), bytes})
        texts.push_back(text);
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.size());
        const bool short_ = text.size() <= 14;
        for (const Variant& v :
             {Variant::String(text), Variant(text), Variant(std::string_view(text))}) {
            EXPECT_EQ(v.Kind(), VariantKind::String);
            EXPECT_EQ(v.KindCode(), 256);
            EXPECT_TRUE(v.IsText());
            EXPECT_FALSE(v.IsEmpty() || v.IsNull() || v.IsNumeric() || v.IsInteger());
            EXPECT_EQ(v.StringView(), text);
            // A String answers the views of other kinds with nothing, so its bytes are not handed
            // out as wide units, a byte array or a scalar.
            EXPECT_TRUE(v.WideView().empty());
            EXPECT_TRUE(v.BytesView().empty());
            EXPECT_TRUE(v.ScalarBytes().empty());
            EXPECT_EQ(HeldInline(v), short_);
        }
    }
}

TEST(VariantStorage, CopiesMovesAndSwapsKeepEveryForm) {
    const std::uint8_t raw[] = {0, 255, 7};
    const std::vector<Variant> values = {Variant(),
                                         Variant::Null(),
                                         Variant::Int64(-5),
                                         Variant(""),
                                         Variant("short"),
                                         Variant(std::string("\0\0fourteen!!\0\0", 14)),
                                         Variant("fifteen bytes!!"),
                                         Variant(std::string(300, 'L')),
                                         Variant::WideString(u"wide"),
                                         Variant::Bytes(raw)};
    // Ten values give 100 ordered pairs, including each value with its equal, so each form is both
    // the old content being replaced and the new content coming in.
    for (const Variant& a : values) {
        for (const Variant& b : values) {
            SCOPED_TRACE(Describe(a) + " <- " + Describe(b));
            Variant target(a);
            target = b;
            EXPECT_EQ(Describe(target), Describe(b));

            Variant source(b);
            // The target gets its first value back, so that the move assignment also replaces each
            // old form and not only an equal of b.
            target = a;
            target = std::move(source);
            EXPECT_EQ(Describe(target), Describe(b));
            EXPECT_TRUE(source.IsEmpty()); // NOLINT(bugprone-use-after-move)

            Variant left(a), right(b);
            left.swap(right);
            EXPECT_EQ(Describe(left), Describe(b));
            EXPECT_EQ(Describe(right), Describe(a));
            right = Variant();
            EXPECT_EQ(Describe(left), Describe(b)); // owns its text, shares nothing with right
        }
    }
}

TEST(VariantStorage, InlineTextsMoveWithTheirVariant) {
    // Nothing is reserved, so the 100 insertions force the storage to move. Texts run from
    // "0-short" to "99-short", 7 or 8 bytes, all inline; an address kept from before a move would
    // point into released storage, which HeldInline would catch.
    std::vector<Variant> grown;
    for (int i = 0; i < 100; ++i) {
        grown.emplace_back(std::to_string(i) + "-short"); // regrowth moves every element
    }
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(grown[static_cast<std::size_t>(i)].StringView(), std::to_string(i) + "-short");
        EXPECT_TRUE(HeldInline(grown[static_cast<std::size_t>(i)]));
    }
    Variant copy;
    {
        Variant original("fourteen bytes");
        copy = original;
        // The opposite of the 1000-byte case: an inline text is copied with its object, so the two
        // addresses must differ.
        EXPECT_NE(copy.StringView().data(), original.StringView().data());
    }
    EXPECT_EQ(copy.StringView(), "fourteen bytes");
    EXPECT_TRUE(HeldInline(copy));
}

TEST(VariantStorage, SelfAssignmentAndSelfSwapKeepTheValue) {
    for (const std::string& text :
         {std::string("short"), std::string(14, 'x'), std::string(40, 'y')}) {
        SCOPED_TRACE(text.size());
        Variant v(text);
        // A second name for the same object, so each operation below has v on both sides.
        // Elsewhere a moved-from Variant ends up empty; here the value must survive, for an inline
        // text of 5 or 14 bytes and for one of 40 held outside.
        Variant& same = v;
        v = same;
        EXPECT_EQ(v.StringView(), text);
        v = std::move(same);
        EXPECT_EQ(v.StringView(), text);
        v.swap(same);
        EXPECT_EQ(v.StringView(), text);
    }
}

TEST(VariantStorage, EveryMakerReportsItsKindCode) {
    const std::uint8_t raw[] = {1};
    const std::pair<Variant, int> cases[] = {{Variant(), 0},
                                             {Variant::Null(), 1},
                                             {Variant::Int16(1), 2},
                                             {Variant(1), 3},
                                             {Variant::Float32(1), 4},
                                             {Variant(1.0), 5},
                                             {Variant::Currency(1), 6},
                                             {Variant::DateTime(1), 7},
                                             {Variant::WideString(u"w"), 8},
                                             {Variant(true), 11},
                                             {Variant::Int8(1), 16},
                                             {Variant::UInt8(1), 17},
                                             {Variant::UInt16(1), 18},
                                             {Variant::UInt32(1), 19},
                                             {Variant::Int64(1), 20},
                                             {Variant(""), 256},
                                             {Variant(std::string(14, '\xFF')), 256},
                                             {Variant(std::string(15, '\xFF')), 256},
                                             {Variant::Bytes(raw), 8209}};
    for (const auto& [value, code] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(value.KindCode(), code);
        // The enumerators carry the codes as their own values, so casting a kind must give the
        // same number as KindCode().
        EXPECT_EQ(static_cast<int>(value.Kind()), code);
        EXPECT_EQ(value.IsEmpty(), code == 0);
        EXPECT_EQ(value.IsNull(), code == 1);
        EXPECT_EQ(value.IsText(), code == 8 || code == 256);
        // Numeric covers two separate ranges, floats and currency included. DateTime (7) and
        // Boolean (11) fall between them and are neither numeric nor text.
        EXPECT_EQ(value.IsNumeric(), (code >= 2 && code <= 6) || (code >= 16 && code <= 20));
    }
}

} // namespace
