// The program on the sample world, headless, in the vault (level 1, path 7), played from its entrance with keys:
// the hero steps on the plate (the relay drops the lock bar), walks on into camera 2, chants the dozing guard
// over, and the guard greets the security door and repeats its code in Grel words; the way out opens, and the
// hero goes through it to the ledge at the start of the possession room (path 10).
#include "creatures/grel/Grel.h"
#include "effects/Alarm.h"
#include "effects/SnoreZ.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/core/WordMemory.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "mechanisms/MotionDetector.h"
#include "mechanisms/SecurityDoor.h"
#include "mechanisms/TrapDoor.h"
#include "mechanisms/WellLeaf.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleMech4.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace sample;

class SampleVaultRunTest : public SampleProgramTest
{
protected:
    SampleVaultRunTest() : SampleProgramTest("vault") {}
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
    bool Hold(UINT key, int limit, const std::function<bool()>& done)
    {
        host_.KeyDown(key);
        const bool ok = RunUntil(limit, done) >= 0;
        host_.KeyUp(key);
        return ok;
    }
    void Tap(UINT key)
    {
        host_.KeyDown(key);
        RunFrames(2);
        host_.KeyUp(key);
    }
    static SecurityDoor* Panel()
    {
        for (GameObject* o : Harness_Objects()) {
            if (auto* d = dynamic_cast<SecurityDoor*>(o); d && !d->Has(ObjectFlag::Dead)) {
                return d;
            }
        }
        return nullptr;
    }
    static int X(const AnimatedObject* o) { return o->x >> 16; }
    template <class T> static int Count()
    {
        int n = 0;
        for (GameObject* o : Harness_Objects()) {
            n += dynamic_cast<T*>(o) && !o->Has(ObjectFlag::Dead) ? 1 : 0;
        }
        return n;
    }
    template <class T> static T* First()
    {
        for (GameObject* o : Harness_Objects()) {
            if (auto* t = dynamic_cast<T*>(o); t && !o->Has(ObjectFlag::Dead)) {
                return t;
            }
        }
        return nullptr;
    }
    void PutOnFloor(Kiv* hero, int x)
    {
        hero->x = x << 16;
        hero->y = (kVaultFloorY - 4) << 16;
        hero->vx = hero->vy = 0;
        hero->floorLine = nullptr;
        hero->SetMotionFall();
        RunFrames(30);
    }
};

// Camera 1's well blows leaves, and the detector's beam, before the relay turns it off, sees the hero walking
// and starts an alarm; in camera 2 the guard's Zs rise, and a word the secret door does not want opens the trap
// door with the alarm's red lights.
TEST_F(SampleVaultRunTest, LeavesTheDetectorsAlarmTheSnoreAndTheTrapDoorsAlarm)
{
    RunFrames(5);
    EnterMines(int16_t(kVaultPath), 1, 30);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    EXPECT_GE(RunUntil(300, [] { return Count<WellLeaf>() > 0; }), 0) << "a leaf blew out of the well";

    auto* detector = First<MotionDetector>();
    ASSERT_NE(detector, nullptr);
    EXPECT_EQ(detector->carried, 0);
    ASSERT_NE(detector->Beam(), nullptr);
    EXPECT_EQ(gAlarmCount, 0);
    PutOnFloor(hero, kVaultDetectorLeft - 20);
    ASSERT_TRUE(Hold(VK_RIGHT, 200, [] { return gAlarmCount > 0; })) << "the beam saw him";
    EXPECT_GE(RunUntil(60, [] { return SwitchTable_Get(kVaultAlarmSwitch) == 1; }), 0) << "the alarm's switch";
    for (int f = 0; f < 400 && (gAlarmCount > 0 || SwitchTable_Get(kVaultAlarmSwitch) != 0); ++f) {
        RunFrames(1);
    }
    ASSERT_EQ(SwitchTable_Get(kVaultAlarmSwitch), 0) << "the trap door closed again";

    ASSERT_EQ(gMapManager.RequestChange(1, int16_t(kVaultPath), 2, 0, 0, 0), 1);
    PutOnFloor(hero, 450);
    ASSERT_EQ(gMapManager.camera, 2);
    EXPECT_GE(RunUntil(120, [] { return Count<SnoreZ>() > 0; }), 0) << "the guard snores";
    auto* trap = First<TrapDoor>();
    ASSERT_NE(trap, nullptr);
    EXPECT_EQ(trap->state, TrapDoorState::Closed);
    RunFrames(30);
    Tap('1'); // his hello: no word of a Morbath
    EXPECT_GE(RunUntil(120, [] { return SwitchTable_Get(kVaultAlarmSwitch) == 1; }), 0);
    EXPECT_GE(RunUntil(60, [&] { return trap->state != TrapDoorState::Closed; }), 0) << "the trap door opens";
    EXPECT_GE(RunUntil(5, [] { return First<Alarm>() && First<Alarm>()->state != AlarmState::WaitForSwitch; }), 0)
        << "the red lights";
}

TEST_F(SampleVaultRunTest, TheHeroAndAChantedGuardOpenTheWayOut)
{
    RunFrames(5);
    EnterMines(int16_t(kVaultPath), 1, 60);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(SwitchTable_Get(kVaultCodeSwitch), 0);

    // Over the plate and on into camera 2, short of the secret door's panel.
    bool plate = false;
    ASSERT_TRUE(Hold(VK_RIGHT, 600, [&] {
        plate = plate || SwitchTable_Get(kVaultPlateSwitch) != 0;
        return X(hero) >= 395;
    }));
    RunFrames(20);
    EXPECT_TRUE(plate) << "the plate switched";
    EXPECT_EQ(SwitchTable_Get(kVaultRelaySwitch), 1) << "the relay passed it on to the lock bar";
    ASSERT_EQ(gMapManager.camera, 2);

    Grel* guard = nullptr;
    for (GameObject* o : Harness_ObjectsOfType(ObjectType::Grel)) {
        guard = static_cast<Grel*>(o);
    }
    ASSERT_NE(guard, nullptr) << "the dozing guard";
    ASSERT_TRUE(Hold('0', 200, [&] { return gControlledCharacter == guard; })) << "the chant takes him";
    ASSERT_GE(RunUntil(150, [&] { return guard->health > 0; }), 0);
    RunFrames(30);

    // Walked onto the security door's panel, he greets it (word 1: the Grel hello).
    ASSERT_TRUE(Hold(VK_RIGHT, 300, [&] { return X(guard) >= 550; }));
    RunFrames(20);
    SecurityDoor* panel = Panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_GE(RunUntil(60, [&] { return panel->state == SecurityDoorState::Listen; }), 0) << "it spoke to him";
    Tap('1');
    // The speaker lights once for each word of its code and is dark while it waits for the answer, so that a
    // player who cannot hear it sees when to answer.
    auto lit = [&] { return panel->anim.animSetOffset == 1528 && panel->anim.frameIndex < 4; };
    int flashes = 0;
    bool wasLit = lit();
    ASSERT_GE(RunUntil(300,
                       [&] {
                           flashes += lit() && !wasLit;
                           wasLit = lit();
                           return panel->state == SecurityDoorState::AwaitAnswer;
                       }),
              0)
        << "it said its code";
    EXPECT_EQ(flashes, 3) << "one light for each word of the code";
    RunFrames(20);
    EXPECT_FALSE(lit()) << "dark, waiting for the answer";
    // The code 57, 8 in Grel words: nonsense (6), more nonsense (5), the laugh (8).
    for (UINT key : {UINT('6'), UINT('5'), UINT('8')}) {
        Tap(key);
        RunFrames(20);
    }
    ASSERT_GE(RunUntil(120, [&] { return SwitchTable_Get(kVaultCodeSwitch) == 1; }), 0) << "the code was answered";

    // Back to the hero (0 held again), who walks past the trap door to the open way out and goes through.
    ASSERT_TRUE(Hold('0', 200, [&] { return gControlledCharacter == hero; }));
    ASSERT_GE(RunUntil(150, [&] { return hero->currentMotion == KivMotion::Idle; }), 0) << "he wakes";
    ASSERT_TRUE(Hold(VK_RIGHT, 400, [&] { return X(hero) >= kVaultExitX - 4; }));
    RunFrames(20);
    ASSERT_GT(hero->health, 0);
    ASSERT_TRUE(Hold(VK_UP, 200, [&] { return gMapManager.path == 10; })) << "through the way out";
    RunFrames(90);
    EXPECT_EQ(gMapManager.level, 1);
    EXPECT_EQ(gMapManager.camera, 1);
    EXPECT_GT(hero->health, 0);
}

} // namespace
