// The program on the sample world, headless, with the real hero: running jumps over the tunnel's and the
// gallery's gaps. A jump that falls short of the far side is caught by its lip before the deadly drop below, Up
// climbs him out onto a step of his walk, and a longer one lands him on the far floor.
#include "engine/world/MapManager.h"
#include "engine/world/Grid.h"
#include "hero/Kiv.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleGeometry.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using namespace sample;

struct GapCase
{
    const char* name;
    int16_t camera;
    int floorY;
    int startX;   // he stands here, then runs left
    int takeOffX; // Space tapped once he has run this far
    bool caught;  // caught by the far lip (else he lands on the far floor)
    int farLipX;  // where he hangs, and stands once he has climbed out
};

void PrintTo(const GapCase& c, std::ostream* os)
{
    *os << c.name;
}

class SampleGapRunTest : public SampleProgramTest, public ::testing::WithParamInterface<GapCase>
{
protected:
    SampleGapRunTest() : SampleProgramTest("gap") {}
};

TEST_P(SampleGapRunTest, ARunningJumpIsCaughtByTheFarLipOrLands)
{
    const GapCase& c = GetParam();
    ASSERT_NE(EnterPath(1, kMinesFirstCamera, 60), nullptr);
    ASSERT_EQ(gMapManager.RequestChange(1, 1, c.camera, 0, 0, 0), 1);
    RunFrames(30);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    DropOnto(hero, c.startX, c.floorY);
    RunFrames(40);
    ASSERT_EQ(hero->currentMotion, KivMotion::Idle);

    host_.KeyDown(VK_LEFT);
    host_.KeyDown(VK_SHIFT);
    ASSERT_TRUE(RunUntil([&] { return (Kiv_Get()->x >> 16) <= c.takeOffX; }, 120));
    Press(VK_SPACE, 4);
    host_.KeyUp(VK_SHIFT);
    host_.KeyUp(VK_LEFT);
    bool hung = false, landed = false, died = false;
    for (int i = 0; i < 90 && !hung && !landed && !died; ++i) {
        RunFrames(1);
        hero = Kiv_Get();
        ASSERT_NE(hero, nullptr);
        hung = hero->currentMotion == KivMotion::CatchLedge || hero->currentMotion == KivMotion::HangOnLedge;
        landed = hero->currentMotion == KivMotion::RunJumpLand;
        died = hero->currentMotion == KivMotion::Dying || hero->health <= 0;
    }
    ASSERT_FALSE(died) << "he fell into the drop at x " << (hero->x >> 16) << ", y " << (hero->y >> 16);
    EXPECT_EQ(hung, c.caught);
    EXPECT_EQ(landed, !c.caught);
    if (landed) {
        EXPECT_EQ(hero->y >> 16, c.floorY);
        EXPECT_LT(hero->x >> 16, c.farLipX) << "on the far floor";
        return;
    }
    EXPECT_EQ(hero->x >> 16, c.farLipX);
    // A person's reaction: Up held a moment after he is seen hanging.
    RunFrames(6);
    host_.KeyDown(VK_UP);
    ASSERT_TRUE(RunUntil([&] { return Kiv_Get()->currentMotion == KivMotion::ClimbUp; }, 20));
    host_.KeyUp(VK_UP);
    ASSERT_TRUE(RunUntil([&] { return Kiv_Get()->currentMotion == KivMotion::Idle; }, 90));
    hero = Kiv_Get();
    EXPECT_EQ(hero->y >> 16, c.floorY);
    EXPECT_EQ(hero->x >> 16, c.farLipX);
    EXPECT_GT(hero->health, 0);
    EXPECT_EQ(Grid_SnapX(kScaleFull, hero->x >> 16), hero->x >> 16) << "out on a step of his walk";
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, SampleGapRunTest,
    ::testing::Values(GapCase{"TunnelShortCaught", 6, kMinesFloorY, 1762, 1700, true, kMinesTunnelGapLeft},
                      GapCase{"TunnelFarLands", 6, kMinesFloorY, 1762, 1670, false, kMinesTunnelGapLeft},
                      GapCase{"GalleryShortCaught", 10, kMinesGalleryY, 1962, 1890, true, kMinesGapLeft}),
    [](const ::testing::TestParamInfo<GapCase>& c) { return std::string(c.param.name); });

} // namespace
