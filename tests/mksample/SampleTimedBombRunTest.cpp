// The program on the sample world, headless, at the timed bomb of the minefield's first camera: crouched beside it
// the hero arms it with the action key, runs off, and it blows up when its fuse has run down.
#include "engine/core/Engine.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "mechanisms/TimedBomb.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleBombs.h"
#include "tools/mksample/SampleTimedBomb.h"

#include <gtest/gtest.h>

namespace {

using namespace sample;

class SampleTimedBombRunTest : public SampleProgramTest
{
protected:
    SampleTimedBombRunTest() : SampleProgramTest("timedbomb") {}
    static TimedBomb* Bomb()
    {
        for (GameObject* o : Harness_ObjectsOfType(ObjectType::Bomb)) {
            if (auto* b = dynamic_cast<TimedBomb*>(o); b && !o->Has(ObjectFlag::Dead)) {
                return b;
            }
        }
        return nullptr;
    }
    static size_t Live(ObjectType type)
    {
        size_t n = 0;
        for (GameObject* o : Harness_ObjectsOfType(type)) {
            n += !o->Has(ObjectFlag::Dead);
        }
        return n;
    }
};

TEST_F(SampleTimedBombRunTest, TheHeroArmsTheBombRunsOffAndItBlowsUp)
{
    RunFrames(5);
    EnterMines(int16_t(kFieldPath), 1, 60);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    // He walks up to it from the path's start.
    host_.KeyDown(VK_RIGHT);
    for (int f = 0; f < 200 && (hero->x >> 16) < kFieldTimedBombX - 56; ++f) {
        RunFrames(1);
    }
    host_.KeyUp(VK_RIGHT);
    RunFrames(20);
    TimedBomb* bomb = Bomb();
    ASSERT_NE(bomb, nullptr) << "the bomb lies before the first mine";
    EXPECT_EQ(bomb->armed, 0);

    // Facing it, crouched, he reaches for it.
    host_.KeyDown(VK_DOWN);
    RunFrames(14);
    host_.KeyDown(VK_CONTROL);
    int armedAt = -1;
    for (int f = 0; f < 40 && armedAt < 0; ++f) {
        RunFrames(1);
        armedAt = bomb->armed ? gFrameCounter : -1;
    }
    host_.KeyUp(VK_CONTROL);
    host_.KeyUp(VK_DOWN);
    ASSERT_GE(armedAt, 0) << "his bomb action armed it";

    // Away from it at a run; the blast comes with the end of the fuse.
    host_.KeyDown(VK_SHIFT);
    host_.KeyDown(VK_LEFT);
    int blastAt = -1;
    for (int f = 0; f < kFieldTimedBombFuse + 40 && blastAt < 0; ++f) {
        RunFrames(1);
        blastAt = Live(ObjectType::BombExplosion) > 0 ? gFrameCounter : -1;
    }
    host_.KeyUp(VK_LEFT);
    host_.KeyUp(VK_SHIFT);
    ASSERT_GE(blastAt, 0) << "it blew up";
    EXPECT_NEAR(blastAt - armedAt, kFieldTimedBombFuse, 2);
    EXPECT_EQ(Bomb(), nullptr);
    RunFrames(30);
    EXPECT_GT(hero->health, 0) << "he ran clear of it";
}

} // namespace
