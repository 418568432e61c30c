// The program on the sample world, headless, with the real hero and the real guard: from his ledge the hero's
// chant takes the guard below him over, the arrows walk it into the gap, it falls to its death and the pad comes
// back to him. Past the gap, the gas room's clock runs out and gasses him, and the world goes back to the last
// save, or to the level's start when there is none.
#include "PSXEmu/ByteReader.h"
#include "creatures/grel/Grel.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/state/Game.h"
#include "engine/state/QuikSave.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "mechanisms/GasCountdown.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SamplePossess.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace sample;

constexpr int kChantKey = '0';

int32_t Units(int32_t fixed)
{
    return fixed >> 16;
}

class KivPossessRunTest : public SampleProgramTest
{
protected:
    KivPossessRunTest() : SampleProgramTest("possess") {}
    void SetUp() override
    {
        SampleProgramTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        RunFrames(5);
        EnterMines(kPossessPath, 1, 60);
    }
    static Grel* Guard()
    {
        for (GameObject* o : Harness_ObjectsOfType(ObjectType::Grel)) {
            return static_cast<Grel*>(o);
        }
        return nullptr;
    }
    // Frames run until the condition holds (-1 when it did not within the limit).
    int RunUntil(int limit, const std::function<bool()>& done)
    {
        for (int f = 0; f < limit; ++f) {
            if (done()) {
                return f;
            }
            RunFrames(1);
        }
        return done() ? limit : -1;
    }
};

TEST_F(KivPossessRunTest, TheChantTakesTheGuardWhichIsWalkedIntoTheGapAndDies)
{
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(hero->IsStanding());
    EXPECT_EQ(Units(hero->y), kPossessLedgeY) << "he starts on the ledge";
    Grel* guard = Guard();
    ASSERT_NE(guard, nullptr);
    const int32_t guardId = guard->id;

    host_.KeyDown(kChantKey);
    const int taken = RunUntil(200, [&] { return gControlledCharacter == guard; });
    ASSERT_GE(taken, 0) << "the chant takes the guard";
    EXPECT_EQ(hero->currentMotion, KivMotion::Chant);
    EXPECT_EQ(hero->subState, 3) << "he stands in the trance";
    EXPECT_GT(hero->health, 0) << "the guard never saw him on his ledge";
    host_.KeyUp(kChantKey);

    // The guard comes round, then walks right at the arrow's bidding, over the lip and into the gap.
    ASSERT_GE(RunUntil(150, [&] { return guard->health > 0; }), 0);
    const int32_t startX = guard->x;
    host_.KeyDown(VK_RIGHT);
    const int fell = RunUntil(300, [&] { return guard->brain == GrelBrain::FallToDeath; });
    host_.KeyUp(VK_RIGHT);
    ASSERT_GE(fell, 0) << "the guard walks into the gap";
    EXPECT_GT(guard->x, startX);
    EXPECT_GE(Units(guard->x), kPossessGapLeft - 10);
    EXPECT_EQ(guard->health, 0);
    EXPECT_EQ(gControlledCharacter, guard) << "still steered while it falls";

    const int back = RunUntil(200, [&] { return gControlledCharacter == hero; });
    ASSERT_GE(back, 0) << "the pad comes back to the hero";
    EXPECT_EQ(gMapManager.camera, 1);
    ASSERT_GE(RunUntil(120, [&] { return hero->currentMotion == KivMotion::Idle; }), 0) << "he wakes";
    RunFrames(30);
    EXPECT_FALSE(gObjectIds->Find(guardId) && Harness_IsLive(gObjectIds->Find(guardId))) << "the guard is gone";
    EXPECT_GT(hero->health, 0);
}

TEST_F(KivPossessRunTest, TheGasClockRunsOutAndTheGassedHeroGoesBackToTheLastSave)
{
    struct Case
    {
        const char* name;
        bool saved;
    };
    for (const Case& c : {Case{"no save: the level's start", false}, Case{"the checkpoint's save", true}}) {
        SCOPED_TRACE(c.name);
        Kiv* hero = Kiv_Get();
        ASSERT_NE(hero, nullptr);
        const int32_t startX = hero->x, startY = hero->y;
        // Past the gap, at the gas room's door.
        hero->x = (kPossessCheckpointX + 30) * 65536;
        hero->y = (kPossessFloorY - 4) * 65536;
        hero->vx = hero->vy = 0;
        hero->floorLine = nullptr;
        hero->SetMotionFall();
        ASSERT_EQ(gMapManager.RequestChange(1, kPossessPath, 2, 0, 0, 0), 1);
        ASSERT_GE(RunUntil(60, [&] { return gMapManager.camera == 2 && hero->IsStanding(); }), 0);
        if (c.saved) {
            StoreLE16(gQuikSaveBlock + kQuikSaveWorldOffset + 10, 0);
            Kiv_WriteCheckpoint(gQuikSaveBlock);
            ASSERT_TRUE(QuikSave_Save());
        }
        const int32_t savedX = hero->x;
        const auto clocks = Harness_ObjectsOfType(ObjectType::GasCountdown);
        ASSERT_EQ(clocks.size(), 1u);
        auto* clock = static_cast<GasCountdown*>(clocks[0]);
        EXPECT_NE(gGasStartFrame, 0) << "the clock starts as its camera comes";
        EXPECT_LE(clock->secondsLeft, kPossessGasDuration / 30);

        // Twenty seconds, then three more before the gas reaches him.
        const int gassed = RunUntil(kPossessGasDuration + 200, [&] {
            Kiv* h = Kiv_Get();
            return h && h->currentMotion == KivMotion::GasDeath;
        });
        ASSERT_GE(gassed, kPossessGasDuration + 80) << "the gas comes three seconds after 00:00";
        EXPECT_EQ(gGasReleased, 1);

        const int reloaded = RunUntil(900, [&] {
            Kiv* h = Kiv_Get();
            return h && !(h->kivFlags & KivFlag::Dying) && h->IsStanding() && h->health > 0;
        });
        ASSERT_GE(reloaded, 0) << "the world comes back";
        hero = Kiv_Get();
        if (c.saved) {
            EXPECT_EQ(hero->x, savedX);
            EXPECT_EQ(gMapManager.camera, 2);
        } else {
            EXPECT_EQ(hero->x, startX);
            EXPECT_EQ(hero->y, startY);
            EXPECT_EQ(gMapManager.camera, 1);
        }
        RunFrames(5);
    }
}

} // namespace
