// The program on the sample world, headless, with the real hero: he takes rocks from the gallery's rock sack,
// carries them to the sleeping guard in front of the grenade machine and throws one; it flies, bounces near the
// guard and the bounce wakes him.
#include "creatures/grel/Grel.h"
#include "engine/core/Engine.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "hero/items/Rock.h"
#include "hero/items/ThrowableInventory.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleGrenade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

class RockThrowRunTest : public SampleProgramTest
{
protected:
    RockThrowRunTest() : SampleProgramTest("rockthrow") {}

    static Rock* OnlyRock()
    {
        const auto rocks = Harness_ObjectsOfType(ObjectType::Rock);
        return rocks.size() == 1 ? static_cast<Rock*>(rocks[0]) : nullptr;
    }
};

TEST_F(RockThrowRunTest, RocksFromTheSackThrownNearTheSleepingGuardWakeHim)
{
    RunFrames(5);
    EnterMines(1, sample::kMinesFirstCamera, 90);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    // Under the rock sack: it tosses out one rock that stands for five, counted at once.
    PutOnGallery(hero, sample::MinesCellLeft(8) + 250, 8);
    ASSERT_NE(gThrowableInventory, nullptr);
    EXPECT_EQ(gThrowableInventory->count, 5);
    Rock* rock = OnlyRock();
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->count, 5);
    for (int f = 0; f < 200 && rock->state != BoneState::Resting; ++f) {
        RunFrames(1);
    }
    ASSERT_EQ(rock->state, BoneState::Resting);
    // He crouches onto it and has five.
    PutOnGallery(hero, rock->x >> 16, 8);
    Press(VK_DOWN, 4);
    RunFrames(20);
    EXPECT_EQ(hero->throwableCount, 5);
    EXPECT_TRUE(Harness_ObjectsOfType(ObjectType::Rock).empty());
    EXPECT_EQ(gThrowableInventory->count, 5);

    // In front of the sleeper, facing him, once the guard's sound sleep is over.
    PutOnGallery(hero, kSampleSleeperX - 100, 11);
    ASSERT_FALSE(hero->FacesLeft());
    RunFrames(kSampleSleeperSoundFrames);
    Grel* guard = nullptr;
    for (GameObject* o : Harness_ObjectsOfType(ObjectType::Grel)) {
        guard = static_cast<Grel*>(o);
    }
    ASSERT_NE(guard, nullptr);
    ASSERT_EQ(guard->brain, GrelBrain::Sleep);
    const int guardX = guard->x >> 16;

    // Z held, then Left (away from his facing) for the high throw, then both let go.
    host_.KeyDown('Z');
    int firstBounce = -1, firstBounceX = 0, woke = -1, challenged = -1, peakY = 1 << 30;
    int32_t lastVy = 0;
    bool flewForward = true;
    rock = nullptr;
    for (int frame = 0; frame < 150; ++frame) {
        if (frame == 6) {
            host_.KeyDown(VK_LEFT);
        }
        if (frame == 12) {
            host_.KeyUp(VK_LEFT);
            host_.KeyUp('Z');
        }
        const int32_t before = rock && Harness_IsLive(rock) ? rock->x : 0;
        RunFrames(1);
        if (!rock) {
            rock = OnlyRock();
        }
        if (rock && Harness_IsLive(rock) && rock->state == BoneState::Thrown) {
            ASSERT_TRUE(rock->anim.flags & AnimFlag::Visible);
            flewForward = flewForward && (before == 0 || rock->x > before);
            peakY = std::min(peakY, rock->y >> 16);
            if (firstBounce < 0 && lastVy > 0 && rock->vy < 0) {
                firstBounce = frame;
                firstBounceX = rock->x >> 16;
            }
            lastVy = rock->vy;
        }
        if (woke < 0 && guard->brain != GrelBrain::Sleep) {
            woke = frame;
            EXPECT_EQ(guard->brain, GrelBrain::Wake);
            EXPECT_EQ(guard->currentMotion, GrelMotion::WakeUp);
        }
        if (challenged < 0 && guard->brain == GrelBrain::Challenge) {
            challenged = frame;
        }
    }
    ASSERT_NE(rock, nullptr) << "nothing left his hand";
    EXPECT_TRUE(flewForward);
    EXPECT_LT(peakY, sample::kMinesGalleryY - 100) << "the high throw rises";
    ASSERT_GE(firstBounce, 0) << "it never came down";
    EXPECT_LE(std::abs(firstBounceX - guardX), 3 * 25) << "it lands within the guard's hearing";
    // The bounce's noise wakes him the frame after; awake, he faces the hero and calls a halt.
    EXPECT_EQ(woke, firstBounce + 1);
    EXPECT_GT(challenged, woke);
    // The thrown rock drops out through the floor once its bounces die down, and the count follows.
    EXPECT_FALSE(Harness_IsLive(rock));
    EXPECT_EQ(hero->throwableCount, 4);
    ASSERT_NE(gThrowableInventory, nullptr);
    EXPECT_EQ(gThrowableInventory->count, 4);
}

} // namespace
