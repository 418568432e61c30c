// Fixed-point, trigonometric, square-root, distance and random helpers against hand-computed raw values.
#include "engine/core/Math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

// Feeds tables of raw integers to the math helpers and compares exact results, so that any change
// of rounding, wrapping or table contents shows. Fixed-point values have 16 fraction bits, which
// makes 0x10000 equal to 1.0, and a full turn is 256 angle steps. The multiplication, division and
// arctangent tests share one case type of two arguments and a result. Only the random helper
// depends on state, so its test sets the global index before each call.
struct Case2
{
    int32_t a, b, expected;
};

TEST(MathTest, FixedMulTruncatesTowardZero)
{
    // A plain arithmetic shift would round down instead: the raw product -1 would give -1, not 0,
    // and -4.5 would give -5, not -4.
    const Case2 cases[] = {
        {0x18000, -0x20000, -0x30000}, // 1.5 * -2.0
        {-1, 1, 0},                    // -1/65536 * 1/65536 rounds toward zero
        {0x10000, 0x10000, 0x10000},
        {0x8000, 0x8000, 0x4000},
        {-0x8000, -0x8000, 0x4000},
        {3, 0x18000, 4}, // 3 * 1.5 = 4.5 raw, truncated
        {-3, 0x18000, -4},
        {0x7FFF0000, 0x20000, -0x20000}, // 32767 * 2 wraps: the high bits are lost
    };
    for (const Case2& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.a << " * " << c.b);
        EXPECT_EQ(Math_FixedMul(c.a, c.b), c.expected);
    }
}

TEST(MathTest, FixedDivUsesTwoFractionSteps)
{
    // The whole part comes first, then two fraction digits of 8 bits. For 1.0 / 3.0 the whole part
    // is 0, then 0x1000000 / 0x30000 is 85 with 0x10000 left, and the same step gives 85 again:
    // 0x5555. Negative results are cut toward zero.
    const Case2 cases[] = {
        {0x10000, 0x30000, 0x5555},        {-0x10000, 0x20000, -0x8000}, {0x10000, -0x30000, -0x5555},
        {0x50000, 0x20000, 0x28000},       {0x30000, 0x1000000, 0x300}, // large divisor: f1 = r / (B >> 8)
        {0x7FFFFFFF, 0x1800000, 0x555555}, // 85 r 0x7FFFFF; f1 = 85 r 0x7FFF; f2 = 0x7FFF / 0x180 = 85
    };
    for (const Case2& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.a << " / " << c.b);
        EXPECT_EQ(Math_FixedDiv(c.a, c.b), c.expected);
    }
}

TEST(MathTest, SineTableRepeatsItsQuarterEnds)
{
    // The sine is negative in the first half turn and peaks at 65535, not 65536. The second
    // quarter reads the first one backwards, so 63 and 64 give the same value and both 127 and 128
    // give 0. Angles outside 0..255 wrap, so -64 acts as 192.
    const std::pair<int32_t, int32_t> sines[] = {
        {0, 0},       {21, -32767}, {63, -65535}, {64, -65535}, {127, 0}, {128, 0},
        {149, 32767}, {191, 65535}, {192, 65535}, {255, 0},     {256, 0}, {-64, 65535},
    };
    for (auto [angle, expected] : sines) {
        SCOPED_TRACE(angle);
        EXPECT_EQ(Math_Sin(angle), expected);
    }
    // These match the sine a quarter turn earlier: 128 - 64 = 64 gives -65535.
    const std::pair<int32_t, int32_t> cosines[] = {{0, 65535}, {64, 0}, {128, -65535}, {192, 0}, {320, 0}};
    for (auto [angle, expected] : cosines) {
        SCOPED_TRACE(angle);
        EXPECT_EQ(Math_Cos(angle), expected);
    }
}

TEST(MathTest, SinFixedBringsAnglesIntoRange)
{
    const std::pair<int32_t, int32_t> cases[] = {
        {64 << 16, -65535},  {(64 << 16) + 0xFFFF, -65535}, // the fraction is dropped
        {-0x400000, 65535},                                 // -64.0 is 192.0
        {0xFF8000, 0},                                      // 255.5 becomes a little below 0
        {0xFE8000, 1633},                                   // 254.5: table entry 1
        {0x1800000, 0},                                     // 384.0 is 128.0
        {0x1400000, -65535},                                // 320.0 is 64.0
    };
    for (auto [angle, expected] : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << angle);
        EXPECT_EQ(Math_SinFixed(angle), expected);
    }
    // The sign is opposite to that of Math_Cos(0), so the two cosines cannot be exchanged for one
    // another.
    EXPECT_EQ(Math_CosFixed(0), -65535);
    EXPECT_EQ(Math_CosFixed(64 << 16), 0);
}

TEST(MathTest, SquareRootsRoundDown)
{
    // Argument and result are both fixed-point: the root of 4.0 is 2.0. Math_Sqrt below works on
    // plain integers.
    EXPECT_EQ(Math_SqrtFixed(0x40000), 0x20000u);
    EXPECT_EQ(Math_SqrtFixed(0x20000), 92681u); // sqrt(2) * 65536 = 92681.9
    EXPECT_EQ(Math_SqrtFixed(0x10000), 0x10000u);
    EXPECT_EQ(Math_Sqrt(17), 4u);
    EXPECT_EQ(Math_Sqrt(16), 4u);
    EXPECT_EQ(Math_Sqrt(0), 0u);
    EXPECT_EQ(Math_Sqrt(0xFFFFFFFFu), 65535u);
}

TEST(MathTest, Distances)
{
    // The longer side plus half the shorter: 10 + 4 / 2 = 12, where the true length is about 10.8.
    EXPECT_EQ(Math_Distance(0, 0, 10, 4), 12);
    EXPECT_EQ(Math_Distance(0, 0, 4, 10), 12);
    EXPECT_EQ(Math_Distance(0, 0, -3, -3), 4); // equal: dy + dx / 2, halves rounded down
    EXPECT_EQ(Math_Distance(7, 7, 7, 7), 0);
    // A triangle with sides 3, 4 and 5, whose root comes out exactly.
    EXPECT_EQ(Math_DistanceExact(0, 0, 0x30000, 0x40000), 0x50000);
    EXPECT_EQ(Math_DistanceExact(0x10000, 0x10000, 0x10000, 0x10000), 0);
}

TEST(MathTest, Atan2IsLinearPerOctant)
{
    // Angle 0 points along the positive second argument, and 64 along the positive first. Within
    // an octant the angle follows the ratio directly, so a ratio of 0.5 gives 16, where a true
    // arctangent gives about 18.9. Two zeros give 0 and must not cause a division by zero.
    const Case2 cases[] = {
        {0, 0, 0},
        {1, 0, 64 << 16},
        {0, -1, 128 << 16},
        {0, 1, 0},
        {-1, 0, 192 << 16},
        {1, 1, 32 << 16},
        {1, -1, 96 << 16},
        {-1, -1, 160 << 16},
        {-1, 1, 224 << 16},
        {0x10000, 0x20000, 16 << 16}, // 32 * 0.5
        {0x20000, 0x10000, 48 << 16}, // 32 * (2 - 0.5)
    };
    for (const Case2& c : cases) {
        SCOPED_TRACE(testing::Message() << "atan2(" << c.a << ", " << c.b << ")");
        EXPECT_EQ(Math_Atan2(c.a, c.b), c.expected);
    }
}

TEST(MathTest, RandomTableIsThePermutation)
{
    // A sorted copy that reads 0 to 255 proves that no value is missing or repeated. Sorting hides
    // the order, so a few entries of the table itself are checked afterwards.
    std::array<uint8_t, 256> sorted;
    std::copy(std::begin(gRandomTable), std::end(gRandomTable), sorted.begin());
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(sorted[i], i);
    }
    EXPECT_EQ(gRandomTable[0], 0x35);
    EXPECT_EQ(gRandomTable[72], 0xFF);
    EXPECT_EQ(gRandomTable[150], 0x00);
    EXPECT_EQ(gRandomTable[255], 0x90);
}

TEST(MathTest, RandomConsumesOneOrTwoIndexSteps)
{
    // The result is the lower bound plus the drawn value modulo the size of the range. Ranges of
    // up to 256 values use one table entry. Wider ones repeat that entry in both bytes, so 0x35
    // becomes 0x3535 = 13621, and 13621 mod 1000 is 621; the index still moves by two. It wraps at
    // 256, which takes 255 to 1.
    struct Case
    {
        uint8_t index;
        int16_t lo, hi;
        int32_t expected;
        uint8_t indexAfter;
    } cases[] = {
        {0, 5, 5, 5, 0},                             // equal bounds: the index does not move
        {0, 0, 9, 3, 1},                             // 0x35 mod 10
        {0, 10, 0, 9, 1},                            // bounds in either order: 0x35 mod 11
        {0, 0, 999, 621, 2},                         // 0x35 * 257 = 13621
        {255, 0, 255, 0x90, 0}, {255, 0, 999, 8, 1}, // 0x90 * 257 = 37008; the index wraps
        {0, -10, -5, -5, 1},                         // 53 mod 6 = 5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << int(c.index) << " range " << c.lo << ".." << c.hi);
        gRandomIndex = c.index;
        EXPECT_EQ(Math_Random(c.lo, c.hi), c.expected);
        EXPECT_EQ(gRandomIndex, c.indexAfter);
    }
}

} // namespace
