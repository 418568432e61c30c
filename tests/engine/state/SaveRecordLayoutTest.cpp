// Save records by named layout: each field lands at its offset in little-endian order, a nested layout at its
// own offset, the bytes between fields keep what the buffer held, and reading gives back what was written with
// signed fields sign-extended.
#include "engine/state/SaveRecordLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Inner
{
    int16_t a = 0;
    uint8_t b = 0;

    static constexpr auto Fields() { return RecordFields(RecordField{&Inner::a, 0}, RecordField{&Inner::b, 3}); }
};

struct Outer
{
    uint16_t type = 0;
    int32_t id = 0;
    Inner inner;
    std::array<int16_t, 2> pair = {};
    uint8_t last = 0;

    static constexpr auto Fields()
    {
        return RecordFields(RecordField{&Outer::type, 0}, RecordField{&Outer::id, 4}, RecordField{&Outer::inner, 8},
                            RecordField{&Outer::pair, 12}, RecordField{&Outer::last, 17});
    }
};

static_assert(SaveLayout_Size<Inner>() == 4);
static_assert(SaveLayout_Size<Outer>() == 18);
static_assert(RecordLayout_Offset(&Outer::pair) == 12);

TEST(SaveRecordLayoutTest, FieldsLandAtTheirOffsetsAndGapsKeepTheirBytes)
{
    Outer o;
    o.type = 0xBEEF;
    o.id = -2;
    o.inner.a = -3;
    o.inner.b = 0x7F;
    o.pair = {0x0102, -1};
    o.last = 0x80;
    std::vector<uint8_t> b(20, 0xA5);
    SaveLayout_Write(o, b.data());
    const std::vector<uint8_t> want = {0xEF, 0xBE, 0xA5, 0xA5, 0xFE, 0xFF, 0xFF, 0xFF, 0xFD, 0xFF,
                                       0xA5, 0x7F, 0x02, 0x01, 0xFF, 0xFF, 0xA5, 0x80, 0xA5, 0xA5};
    EXPECT_EQ(b, want);

    const Outer back = SaveLayout_Read<Outer>(b.data());
    EXPECT_EQ(back.type, 0xBEEF);
    EXPECT_EQ(back.id, -2);
    EXPECT_EQ(back.inner.a, -3) << "a signed word comes back negative";
    EXPECT_EQ(back.inner.b, 0x7F);
    EXPECT_EQ(back.pair[0], 0x0102);
    EXPECT_EQ(back.pair[1], -1);
    EXPECT_EQ(back.last, 0x80);
}

TEST(SaveRecordLayoutTest, UnsignedFieldsReadWithoutSign)
{
    const std::vector<uint8_t> b(20, 0xFF);
    const Outer back = SaveLayout_Read<Outer>(b.data());
    EXPECT_EQ(back.type, 0xFFFF);
    EXPECT_EQ(back.inner.b, 0xFF);
    EXPECT_EQ(back.last, 0xFF);
    EXPECT_EQ(back.id, -1);
    EXPECT_EQ(back.inner.a, -1);
}

} // namespace
