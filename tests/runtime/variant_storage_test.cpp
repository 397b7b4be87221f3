#include "runtime/variant.h"

#include "support/test_support.h"

#include <cmath>
#include <cstring>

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
    const std::uint8_t bytes[] = {1, 2, 0, 3};
    EXPECT_EQ(Variant::Bytes(bytes).KindCode(), 8209);
    EXPECT_EQ(Variant::Bytes(bytes).BytesView().size(), 4u);
    EXPECT_EQ(Variant::UInt32(4000000000u).IntegerValue(), 4000000000);
    EXPECT_EQ(sizeof(Variant), 16u);
}

TEST(VariantStorage, CopiesShareTextAndSurviveTheOriginal) {
    Variant copy;
    {
        Variant original(std::string(1000, 'x'));
        copy = original;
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
        ASSERT_EQ(back.ScalarBytes().size(), bytes.size());
        EXPECT_EQ(std::memcmp(back.ScalarBytes().data(), bytes.data(), bytes.size()), 0);
        if (v.IsInteger()) {
            EXPECT_EQ(back.IntegerValue(), v.IntegerValue());
        }
    }
    Variant out;
    EXPECT_FALSE(Variant::FromScalarBytes(VariantKind::String, {}, out));
}

} // namespace
