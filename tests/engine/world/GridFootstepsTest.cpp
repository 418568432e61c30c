// Grid snapping and block helpers at both scales, and the two footstep banks.
#include "engine/world/Footsteps.h"
#include "engine/world/Grid.h"

#include <gtest/gtest.h>

namespace {

TEST(GridTest, SnapXToTheNearestLine)
{
    struct Case
    {
        int32_t scale, x, expected;
    } cases[] = {
        {kScaleFull, 37, 37},   {kScaleFull, 49, 37}, {kScaleFull, 50, 62},
        {kScaleFull, 12, 12},   {kScaleFull, 0, 12}, // the remainder -12 keeps its sign: x - c lands on the line at 12
        {kScaleHalf, 19, 19},   {kScaleHalf, 25, 19}, {kScaleHalf, 26, 32},
        {kScaleHalf, 381, 381}, // 381 is 6 past the camera edge at 375: a line
        {0x4000, 49, 49},       // other scales are left alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << std::hex << c.scale << std::dec << " x " << c.x);
        EXPECT_EQ(Grid_SnapX(c.scale, c.x), c.expected);
    }
}

TEST(GridTest, BlockHelpersPerScale)
{
    EXPECT_EQ(Grid_BlocksPerCamera(kScaleFull), 16);
    EXPECT_EQ(Grid_BlocksPerCamera(kScaleHalf), 30);
    EXPECT_EQ(Grid_BlocksPerCamera(0x4000), 0);
    EXPECT_EQ(Grid_BlockWidth(kScaleFull), 25 << 16);
    EXPECT_EQ(Grid_BlockWidth(kScaleHalf), 13 << 16);
    EXPECT_EQ(Grid_BlockWidth(0), 0);
    EXPECT_EQ(Grid_BlockToX(kScaleFull, 2), 37);
    EXPECT_EQ(Grid_BlockToX(kScaleHalf, 2), 18);
    EXPECT_EQ(Grid_BlockToX(0, 2), 187);
    EXPECT_EQ(Grid_RoundX(kScaleHalf, 14), 10);
    EXPECT_EQ(Grid_RoundX(kScaleHalf, 15), 20);
    EXPECT_EQ(Grid_RoundX(kScaleFull, 29), 20);
    EXPECT_EQ(Grid_RoundX(kScaleFull, 30), 40);
    EXPECT_EQ(Grid_RoundX(1, 33), 33);
    EXPECT_EQ(Grid_ReturnTwo(), 2);
}

TEST(FootstepsTest, FiveStepsPerFrameReadInTheNext)
{
    Footsteps_Flip();
    for (int i = 0; i < 6; ++i) {
        Footsteps_Add(Fx16((100 + i) << 16 | 0x8000), Units(200 + i));
    }
    Footsteps_Flip();
    const FootstepBank& previous = Footsteps_Previous();
    ASSERT_EQ(previous.count, 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(previous.points[i].x, 100 + i); // integer part of the 16.16 x
        EXPECT_EQ(previous.points[i].y, 195 + i); // floor y - 5
    }
    EXPECT_EQ(gFootstepPoints.banks[gFootstepPoints.bank].count, 0);

    // The frame after, the steps are gone and the bank written is emptied again.
    Footsteps_Add(Fx16(Units(1)), Units(10));
    Footsteps_Flip();
    EXPECT_EQ(Footsteps_Previous().count, 1);
    Footsteps_Flip();
    EXPECT_EQ(Footsteps_Previous().count, 0);
    EXPECT_EQ(gFootstepPoints.banks[gFootstepPoints.bank].points[0].x, 0);
}

} // namespace
