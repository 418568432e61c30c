// The program on the sample world, headless, with the real hero on the guard's beat: from the dark recess he
// sneaks along the dark passage past the guard unseen into the next camera; walking the same way he is heard
// and shot.
#include "creatures/grel/Grel.h"
#include "engine/core/Engine.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleGrel3.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct BeatCase
{
    const char* name;
    bool sneak;
    bool shot;
};

class GuardSneakRunTest : public SampleProgramTest, public ::testing::WithParamInterface<BeatCase>
{
protected:
    GuardSneakRunTest() : SampleProgramTest("beat") {}
};

TEST_P(GuardSneakRunTest, FromTheRecessAlongThePassage)
{
    const BeatCase& c = GetParam();
    RunFrames(5);
    EnterMines(sample::kBeatPath, 1, 30);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    std::vector<GameObject*> guards = Harness_ObjectsOfType(ObjectType::Grel);
    ASSERT_EQ(guards.size(), 1u);
    auto* guard = static_cast<Grel*>(guards[0]);
    const auto health = hero->health;
    // He leaves the recess while the guard walks towards it, and keeps going right.
    RunFrames(248);
    if (c.sneak) {
        host_.KeyDown(VK_MENU);
        RunFrames(2);
    }
    host_.KeyDown(VK_RIGHT);
    bool alwaysHidden = true, challenged = false, fired = false, passed = false;
    for (int f = 0; f < 400 && gMapManager.camera == 1; ++f) {
        RunFrames(1);
        hero = Kiv_Get();
        ASSERT_NE(hero, nullptr);
        if (!Harness_IsLive(guard)) {
            break;
        }
        alwaysHidden = alwaysHidden && guard->IsInHidingZone(hero);
        challenged = challenged || guard->brain == GrelBrain::Challenge;
        fired = fired || guard->currentMotion == GrelMotion::FireAhead;
        passed = passed || hero->x > guard->x + (30 << 16);
    }
    host_.KeyUp(VK_RIGHT);
    host_.KeyUp(VK_MENU);
    EXPECT_TRUE(alwaysHidden) << "the recess and the passage cover him all the way";
    EXPECT_EQ(fired, c.shot);
    if (c.shot) {
        EXPECT_LT(hero->health, health);
        EXPECT_EQ(gMapManager.camera, 1);
    } else {
        EXPECT_FALSE(challenged);
        EXPECT_TRUE(passed) << "he got past the guard";
        EXPECT_EQ(hero->health, health);
        EXPECT_EQ(gMapManager.camera, 2) << "on into the next camera, at x " << (hero->x >> 16);
    }
}

INSTANTIATE_TEST_SUITE_P(Beat, GuardSneakRunTest,
                         ::testing::Values(BeatCase{"Sneaking", true, false}, BeatCase{"Walking", false, true}),
                         [](const ::testing::TestParamInfo<BeatCase>& p) { return std::string(p.param.name); });

} // namespace
