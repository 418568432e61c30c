// The program on the sample world, headless, at the security orb of the car run and the moving bomb of the
// minefield: the orb hums, zaps a hero who chants near it and blows up under the mine car for good; the bomb
// starts when he walks in, halts at its stop, and he who stands in its way sets it off.
#include "effects/Gibs.h"
#include "effects/LightningBolt.h"
#include "effects/Spark.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "hero/MineCar.h"
#include "mechanisms/MovingBomb.h"
#include "mechanisms/SecurityOrb.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleBombs.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleMineCar.h"
#include "tools/mksample/SampleSentries.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace sample_sentries_run_test {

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

size_t LiveCount(ObjectType type)
{
    size_t n = 0;
    for (GameObject* o : Harness_ObjectsOfType(type)) {
        n += !o->Has(ObjectFlag::Dead);
    }
    return n;
}

bool AnyMetalGibs()
{
    for (GameObject* o : Harness_Objects()) {
        if (auto* g = dynamic_cast<Gibs*>(o); g && g->kind == GibsKind::Metal) {
            return true;
        }
    }
    return false;
}

class SampleSentriesRunTest : public SampleProgramTest
{
protected:
    SampleSentriesRunTest() : SampleProgramTest("sentries") {}
};

TEST_F(SampleSentriesRunTest, TheOrbHumsAndZapsTheChantingHero)
{
    RunFrames(5);
    EnterMines(int16_t(kCarPath), 1, 60);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    SecurityOrb* orb = LiveOf<SecurityOrb>(ObjectType::SecurityOrb);
    ASSERT_NE(orb, nullptr) << "the orb over the car's track";
    EXPECT_EQ(orb->x, kCarOrbX << 16);
    bool hummed = false;
    for (int f = 0; f < 40 && !hummed; ++f) {
        RunFrames(1);
        hummed = orb->humVoices != 0;
    }
    EXPECT_TRUE(hummed) << "its hum plays";

    const int32_t healthBefore = hero->health;
    host_.KeyDown('0');
    int chargedAt = -1, zappedAt = -1;
    bool bolt = false, knocked = false;
    struct SparkSeen
    {
        int x, y, red, green, blue;
    };
    std::vector<SparkSeen> sparks; // as the zap made them: sparks leaving the camera are deleted
    for (int f = 0; f < 60 && zappedAt < 0; ++f) {
        RunFrames(1);
        if (chargedAt < 0 && orb->state == SecurityOrbState::Charging) {
            chargedAt = gFrameCounter;
        }
        if (orb->state == SecurityOrbState::Zapping) {
            zappedAt = gFrameCounter;
            for (GameObject* o : Harness_Objects()) {
                bolt = bolt || dynamic_cast<LightningBolt*>(o) != nullptr;
            }
            sparks.clear();
            for (Spark* s : Living<Spark>(ObjectType::Spark)) {
                sparks.push_back({s->x >> 16, s->y >> 16, s->red, s->green, s->blue});
            }
        }
    }
    host_.KeyUp('0');
    for (int f = 0; f < 5 && !knocked; ++f) {
        knocked = hero->currentMotion == KivMotion::KnockBack;
        RunFrames(1);
    }
    ASSERT_GE(chargedAt, 0) << "it heard the chant";
    ASSERT_GE(zappedAt, 0) << "and zapped";
    EXPECT_EQ(zappedAt - chargedAt, 21);
    EXPECT_TRUE(bolt) << "a lightning bolt to the hero";
    EXPECT_TRUE(knocked) << "the zap threw him back";
    // Red sparks fly from both ends of the bolt: two at the orb, nine at the hero, and they are drawn.
    ASSERT_EQ(sparks.size(), 11u);
    int atOrb = 0, drawn = 0;
    for (const SparkSeen& s : sparks) {
        EXPECT_EQ((std::array<int, 3>{s.red, s.green, s.blue}), (std::array<int, 3>{255, 65, 65}));
        atOrb += std::abs(s.x - kCarOrbX) < 20 && std::abs(s.y - (kCarFloorY - kCarOrbHeight)) < 30;
    }
    EXPECT_GE(atOrb, 2) << "the orb's end of the bolt";
    for (Spark* s : Living<Spark>(ObjectType::Spark)) {
        drawn += s->Has(ObjectFlag::DrawnThisFrame);
    }
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(hero->health, healthBefore) << "it throws him down but does not hurt";
    RunFrames(12);
    EXPECT_EQ(orb->state, SecurityOrbState::Idle);
}

TEST_F(SampleSentriesRunTest, TheMineCarDrivenIntoTheOrbBlowsItUpForGood)
{
    RunFrames(5);
    EnterMines(int16_t(kCarPath), 1, 60);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(LiveOf<SecurityOrb>(ObjectType::SecurityOrb), nullptr);
    host_.KeyDown(VK_RIGHT);
    for (int f = 0; f < 200 && hero->x < (kCarParkX - 37) << 16; ++f) {
        RunFrames(1);
    }
    host_.KeyUp(VK_RIGHT);
    RunFrames(20);
    host_.KeyDown(VK_UP);
    RunFrames(3);
    host_.KeyUp(VK_UP);
    RunFrames(30);
    ASSERT_EQ(hero->currentMotion, KivMotion::MineCarDrive);

    bool blast = false, metal = false;
    host_.KeyDown(VK_RIGHT);
    for (int f = 0; f < 120 && LiveOf<SecurityOrb>(ObjectType::SecurityOrb); ++f) {
        RunFrames(1);
    }
    EXPECT_EQ(LiveOf<SecurityOrb>(ObjectType::SecurityOrb), nullptr) << "the car ran into it";
    blast = LiveCount(ObjectType::Explosion) > 0;
    metal = AnyMetalGibs();
    host_.KeyUp(VK_RIGHT);
    EXPECT_TRUE(blast) << "it blew up";
    EXPECT_TRUE(metal) << "its metal parts fly";
    RunFrames(60);
    EXPECT_GT(hero->health, 0) << "the car kept him safe";

    // Gone for good: not made again on the next visit.
    ASSERT_EQ(gMapManager.RequestChange(1, int16_t(kCarPath), 3, 0, 0, 0), 1);
    RunFrames(30);
    ASSERT_EQ(gMapManager.RequestChange(1, int16_t(kCarPath), 1, 0, 0, 0), 1);
    RunFrames(30);
    EXPECT_EQ(gMapManager.camera, 1);
    EXPECT_EQ(LiveOf<SecurityOrb>(ObjectType::SecurityOrb), nullptr);
}

TEST_F(SampleSentriesRunTest, TheMovingBombComesAtTheHeroHaltsAtItsStopAndGoesOffOnHim)
{
    RunFrames(5);
    EnterMines(int16_t(kFieldPath), 1, 60);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    // Into camera 2 at its left edge, standing before the trigger.
    hero->x = (kFieldBombTriggerLeft - 20) << 16;
    hero->y = kFieldFloorY << 16;
    ASSERT_EQ(gMapManager.RequestChange(1, int16_t(kFieldPath), 2, 0, 0, 0), 1);
    RunFrames(30);
    MovingBomb* bomb = LiveOf<MovingBomb>(ObjectType::Bomb);
    ASSERT_NE(bomb, nullptr) << "the bomb at the far end of the track";
    EXPECT_EQ(bomb->state, MovingBombState::WaitForSwitch);
    const int32_t startX = bomb->x;
    RunFrames(20);
    EXPECT_EQ(bomb->x, startX) << "it waits";

    host_.KeyDown(VK_RIGHT);
    for (int f = 0; f < 60 && SwitchTable_Get(kFieldBombSwitch) == 0; ++f) {
        RunFrames(1);
    }
    host_.KeyUp(VK_RIGHT);
    ASSERT_NE(SwitchTable_Get(kFieldBombSwitch), 0) << "he walked into the trigger";
    bool halted = false, hum = false;
    int32_t haltX = 0;
    for (int f = 0; f < 400 && bomb->state < MovingBombState::Fuse; ++f) {
        RunFrames(1);
        hum = hum || bomb->tickVoices != 0;
        if (!halted && bomb->state == MovingBombState::Halt) {
            halted = true;
            haltX = bomb->x >> 16;
        }
    }
    EXPECT_TRUE(hum) << "it hums as it runs";
    EXPECT_TRUE(halted) << "it halted at its stop";
    EXPECT_NEAR(haltX, kFieldBombStopX, 8);
    EXPECT_GE(bomb->state, MovingBombState::Fuse) << "it reached him and went off";
    for (int f = 0; f < 10 && LiveCount(ObjectType::Explosion) == 0; ++f) {
        RunFrames(1);
    }
    EXPECT_GT(LiveCount(ObjectType::Explosion), 0u) << "a big blast";
    EXPECT_TRUE(AnyMetalGibs());
    RunFrames(20);
    EXPECT_LE(hero->health, 0) << "the blast killed him";
}

// Played with the keys from the entrance: a rock from the sack, the running jump over the first mine, and the rock
// thrown low (Z held, then Down) at the bomb while it halts at its stop: it goes off there, out of his reach. Before
// the sack was there nothing could stop the bomb, and it went off on him whatever he did.
TEST_F(SampleSentriesRunTest, ARockThrownAtTheHaltedBombSetsItOffWhereItIs)
{
    RunFrames(5);
    EnterMines(int16_t(kFieldPath), 1, 60);
    ASSERT_NE(Kiv_Get(), nullptr);
    const auto heroX = [] { return Kiv_Get()->x >> 16; };
    host_.KeyDown(VK_RIGHT);
    for (int f = 0; f < 200 && heroX() < kFieldRockSackX + 30; ++f) {
        RunFrames(1);
    }
    host_.KeyUp(VK_RIGHT);
    RunFrames(20);
    host_.KeyDown(VK_DOWN);
    RunFrames(4);
    host_.KeyUp(VK_DOWN);
    RunFrames(40);
    host_.KeyDown(VK_UP);
    RunFrames(3);
    host_.KeyUp(VK_UP);
    RunFrames(20);
    ASSERT_GT(Kiv_Get()->throwableCount, 0) << "he has rocks";

    host_.KeyDown(VK_SHIFT);
    host_.KeyDown(VK_RIGHT);
    for (int f = 0; f < 200 && heroX() < kFieldMineXs[0] - 100; ++f) {
        RunFrames(1);
    }
    host_.KeyDown(VK_SPACE);
    RunFrames(4);
    host_.KeyUp(VK_SPACE);
    host_.KeyUp(VK_RIGHT);
    host_.KeyUp(VK_SHIFT);
    RunFrames(60);
    ASSERT_EQ(gMapManager.camera, 2) << "over the mine";
    ASSERT_GT(Kiv_Get()->health, 0);

    MovingBomb* bomb = nullptr;
    for (int f = 0; f < 300 && !(bomb && bomb->state == MovingBombState::Halt); ++f) {
        RunFrames(1);
        bomb = nullptr;
        for (GameObject* o : Harness_ObjectsOfType(ObjectType::Bomb)) {
            if (!o->Has(ObjectFlag::Dead) && (static_cast<MovingBomb*>(o)->x >> 16) > kCellWidth) {
                bomb = static_cast<MovingBomb*>(o);
            }
        }
    }
    ASSERT_NE(bomb, nullptr);
    ASSERT_EQ(bomb->state, MovingBombState::Halt) << "it halts at its stop";
    host_.KeyDown('Z');
    RunFrames(2);
    host_.KeyDown(VK_DOWN);
    RunFrames(12);
    host_.KeyUp(VK_DOWN);
    host_.KeyUp('Z');
    for (int f = 0; f < 60 && LiveCount(ObjectType::Explosion) == 0; ++f) {
        RunFrames(1);
    }
    EXPECT_GT(LiveCount(ObjectType::Explosion), 0u) << "the rock set it off";
    RunFrames(40);
    EXPECT_GT(Kiv_Get()->health, 0) << "out of the blast's reach";
}

} // namespace sample_sentries_run_test
