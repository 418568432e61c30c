// The program on the sample world, headless, at its gates: the power works' iron door slams shut behind the hero's
// first steps, and shoves and knocks back a hero caught in its frame; the gate hall's vault gate bars the way until
// the lever opens it for good, and the train door behind the hero's start closes once he is out and stays closed.
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "mechanisms/DoorBase.h"
#include "mechanisms/SlamDoor.h"
#include "mechanisms/TrainDoor.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleGates.h"
#include "tools/mksample/SampleHazards.h"
#include "tools/mksample/SampleWorks.h"

#include <gtest/gtest.h>

namespace sample_gates_run_test {

using namespace sample;

template <class T> T* LiveOf(ObjectType type)
{
    for (GameObject* o : Harness_ObjectsOfType(type)) {
        if (auto* t = dynamic_cast<T*>(o); t && !o->Has(ObjectFlag::Dead)) {
            return t;
        }
    }
    return nullptr;
}

class SampleGatesRunTest : public SampleProgramTest
{
protected:
    SampleGatesRunTest() : SampleProgramTest("gates") {}

    void EnterGateHall()
    {
        RunFrames(5);
        EndMenus();
        ASSERT_EQ(gMapManager.RequestChange(int16_t(kWorksLevel), int16_t(kWorksGatePath), 1, 0, 0, 0), 1);
        RunFrames(60);
    }
    void Walk(Kiv* hero, int key, int frames)
    {
        host_.KeyDown(key);
        for (int f = 0; f < frames; ++f) {
            RunFrames(1);
        }
        host_.KeyUp(key);
        RunFrames(15);
        (void)hero;
    }
};

TEST_F(SampleGatesRunTest, TheIronDoorSlamsBehindTheHeroAndShovesHimOutOfItsFrame)
{
    RunFrames(5);
    EnterMines(int16_t(kHazardsPath), 1, 60);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    SlamDoor* door = LiveOf<SlamDoor>(ObjectType::SlamDoor);
    ASSERT_NE(door, nullptr) << "the iron door by the entrance";
    EXPECT_FALSE(door->Closed());
    EXPECT_FALSE(door->anim.flags & AnimFlag::Visible) << "open, it is up in its lintel";

    // His first steps put the power on, and the door slams shut behind him.
    Walk(hero, VK_RIGHT, 40);
    ASSERT_EQ(SwitchTable_Get(kHazardsSparkSwitch), 1);
    EXPECT_TRUE(door->Closed());
    EXPECT_TRUE(door->anim.flags & AnimFlag::Visible);
    EXPECT_NE(door->walls[0], nullptr);
    EXPECT_NE(door->walls[1], nullptr);
    Walk(hero, VK_LEFT, 60);
    EXPECT_GE(hero->x >> 16, kHazardsSlamDoorX + 12) << "the shut door stops him";

    // Opened again and slammed on him as he stands in its frame: pushed aside and thrown back.
    SwitchTable_Set(kHazardsSparkSwitch, 0);
    RunFrames(30);
    ASSERT_FALSE(door->Closed());
    EXPECT_EQ(door->walls[0], nullptr);
    hero->x = kHazardsSlamDoorX << 16;
    hero->vx = 0;
    RunFrames(2);
    const int32_t before = hero->x;
    SwitchTable_Set(kHazardsSparkSwitch, 1);
    RunFrames(1);
    EXPECT_TRUE(door->Closed());
    // Shoved as it slams, and again while he still stands within its frame.
    EXPECT_GE(hero->x - before, Grid_BlockWidth(0x10000) / 2 + 0x10000) << "at least half a block right";
    EXPECT_GE(hero->x >> 16, door->wallX + (Grid_BlockWidth(0x10000) >> 16)) << "out past its wall";
    EXPECT_EQ(hero->currentMotion, KivMotion::KnockBack);
}

TEST_F(SampleGatesRunTest, TheVaultGateBarsTheHallUntilTheLeverOpensItForGood)
{
    EnterGateHall();
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    SlamDoor* gate = LiveOf<SlamDoor>(ObjectType::SlamDoor);
    ASSERT_NE(gate, nullptr);
    EXPECT_TRUE(gate->Closed());
    hero->x = (kWorksSlamGateX - 60) << 16;
    Walk(hero, VK_RIGHT, 60);
    EXPECT_LT(hero->x >> 16, kWorksSlamGateX - 12) << "the gate bars the way";

    hero->x = (kWorksLeverX - 25) << 16;
    hero->vx = 0;
    RunFrames(30);
    host_.KeyDown(VK_CONTROL);
    RunFrames(2);
    host_.KeyUp(VK_CONTROL);
    for (int f = 0; f < 80 && LiveOf<SlamDoor>(ObjectType::SlamDoor); ++f) {
        RunFrames(1);
    }
    ASSERT_EQ(SwitchTable_Get(kWorksLeverSwitch), 1);
    EXPECT_EQ(LiveOf<SlamDoor>(ObjectType::SlamDoor), nullptr) << "it rose and is gone";
    hero->x = (kWorksSlamGateX - 60) << 16;
    Walk(hero, VK_RIGHT, 40);
    EXPECT_GT(hero->x >> 16, kWorksSlamGateX + 12) << "the way is free";

    // Pulled back, the lever brings no gate: it went away for good, also on the next visit.
    ASSERT_EQ(gMapManager.RequestChange(int16_t(kWorksLevel), 1, 1, 0, 0, 0), 1);
    RunFrames(40);
    ASSERT_EQ(gMapManager.RequestChange(int16_t(kWorksLevel), int16_t(kWorksGatePath), 1, 0, 0, 0), 1);
    RunFrames(40);
    EXPECT_EQ(gMapManager.path, kWorksGatePath);
    EXPECT_EQ(LiveOf<SlamDoor>(ObjectType::SlamDoor), nullptr);
}

TEST_F(SampleGatesRunTest, TheTrainDoorClosesBehindTheHeroAndStaysClosed)
{
    RunFrames(5);
    EndMenus();
    ASSERT_EQ(gMapManager.RequestChange(int16_t(kWorksLevel), int16_t(kWorksGatePath), 1, 0, 0, 0), 1);
    TrainDoor* door = nullptr;
    for (int f = 0; f < 80 && !door; ++f) {
        RunFrames(1);
        door = LiveOf<TrainDoor>(ObjectType::Door);
    }
    ASSERT_NE(door, nullptr) << "the train door behind the start";
    RunFrames(3);
    EXPECT_EQ(door->state, DoorState::Closed);
    EXPECT_TRUE(door->anim.flags & AnimFlag::Visible) << "it slides shut";
    EXPECT_EQ(door->x, (kWorksTrainDoorLeft + 12) << 16);

    ASSERT_EQ(gMapManager.RequestChange(int16_t(kWorksLevel), 1, 1, 0, 0, 0), 1);
    RunFrames(40);
    ASSERT_EQ(gMapManager.RequestChange(int16_t(kWorksLevel), int16_t(kWorksGatePath), 1, 0, 0, 0), 1);
    RunFrames(40);
    door = LiveOf<TrainDoor>(ObjectType::Door);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->state, DoorState::Closed) << "made shut on the next visit";
    EXPECT_EQ(door->anim.frameIndex, 0);
}

} // namespace sample_gates_run_test
