// The program on the sample world, headless, with the real hero in the executives' office (level 2, path 3): the
// pacer paces, shouts "hey!" and "hilfe!" at the sight of him, the alarm brings the second one out of the wall;
// the hero takes one over with the chant, walks it to the secret door, says its two words there and the lock bar
// drops; the release chant bursts it and the pad comes back to him.
#include "creatures/morbath/Morbath.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/sound/Sound.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "mechanisms/SecretDoor.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleMorbath.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

class SampleMorbathRunTest : public SampleProgramTest
{
protected:
    SampleMorbathRunTest() : SampleProgramTest("office") {}
    Kiv* EnterOffice()
    {
        RunFrames(5);
        EndMenus();
        EXPECT_EQ(gMapManager.RequestChange(2, sample::kOfficePath, 1, 0, 0, 0), 1);
        RunFrames(10);
        return Kiv_Get();
    }
    static std::vector<Morbath*> Executives()
    {
        std::vector<Morbath*> out;
        for (GameObject* o : Harness_Objects()) {
            if (auto* m = dynamic_cast<Morbath*>(o); m && !m->Has(ObjectFlag::Dead)) {
                out.push_back(m);
            }
        }
        return out;
    }
    // Runs until the condition holds or the frames are used up; true when it held.
    bool RunUntil(int frames, const std::function<bool()>& done)
    {
        for (int f = 0; f < frames; ++f) {
            if (done()) {
                return true;
            }
            RunFrames(1);
        }
        return done();
    }
};

// One run, as it takes the sample world once: first the executives on their own, then the hero's turn.
TEST_F(SampleMorbathRunTest, TheyShoutForHelpAtTheHeroWhoTakesOneOverAndOpensTheSecretDoorWithItsWords)
{
    Kiv* hero = EnterOffice();
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(gMapManager.level, 2);
    ASSERT_EQ(gMapManager.path, sample::kOfficePath);
    std::vector<Morbath*> all = Executives();
    ASSERT_EQ(all.size(), 2u);
    Morbath* pacer = all[0]->Fields().paces ? all[0] : all[1];
    Morbath* ambush = pacer == all[0] ? all[1] : all[0];
    EXPECT_EQ(ambush->type, uint16_t(ObjectType::None)) << "hidden until the alarm";
    EXPECT_FALSE(ambush->Has(ObjectFlag::Drawable));
    EXPECT_EQ(SwitchTable_Get(sample::kOfficeAlarmSwitch), 0);

    bool walked = false, noticed = false;
    const int32_t startX = pacer->x;
    const auto watch = [&] {
        walked = walked || pacer->x != startX;
        noticed = noticed || pacer->brain == MorbathBrain::Alarmed;
    };
    ASSERT_TRUE(RunUntil(300, [&] {
        watch();
        return SwitchTable_Get(sample::kOfficeAlarmSwitch) != 0;
    })) << "its \"hilfe!\" turns the alarm switch on";
    EXPECT_TRUE(noticed) << "it noticed the hero first";
    ASSERT_TRUE(RunUntil(120, [&] {
        watch();
        return ambush->type == uint16_t(ObjectType::Morbath);
    })) << "the second one comes out on the alarm";
    EXPECT_TRUE(ambush->Has(ObjectFlag::Drawable));
    EXPECT_TRUE(ambush->creatureFlags & CreatureFlag::Possessable);
    RunUntil(150, [&] {
        watch();
        return false;
    });
    EXPECT_TRUE(walked) << "the pacer walks";
    EXPECT_NE(ambush->brain, MorbathBrain::SpawnedStart) << "out and awake";
    for (Morbath* m : Executives()) {
        EXPECT_LE(std::abs((m->y >> 16) - sample::kOfficeFloorY), 1) << "on the floor";
        EXPECT_TRUE(m->anim.flags & AnimFlag::Visible);
    }

    host_.KeyDown('0');
    Morbath* steered = nullptr;
    ASSERT_TRUE(RunUntil(400, [&] {
        steered = dynamic_cast<Morbath*>(gControlledCharacter);
        return steered != nullptr;
    })) << "the chant takes an executive over";
    host_.KeyUp('0');
    ASSERT_TRUE(RunUntil(60, [&] { return steered->brain == MorbathBrain::Possessed && steered->brainSubState == 1; }))
        << "it trembles, then the pad drives it";

    host_.KeyDown(VK_RIGHT);
    const bool atDoor =
        RunUntil(1200, [&] { return gMapManager.camera == 2 && (steered->x >> 16) > sample::kOfficeDoorLeft + 30; });
    host_.KeyUp(VK_RIGHT);
    ASSERT_TRUE(atDoor) << "walked into the second camera, to the door";
    EXPECT_EQ(gControlledCharacter, steered);
    SecretDoor* door = nullptr;
    for (GameObject* o : Harness_ObjectsOfType(ObjectType::SecretDoor)) {
        door = static_cast<SecretDoor*>(o);
    }
    ASSERT_NE(door, nullptr);
    ASSERT_TRUE(RunUntil(120, [&] { return door->state == SecretDoorState::Listen1; })) << "the door greets it";
    ASSERT_TRUE(RunUntil(60, [&] { return steered->currentMotion == MorbathMotion::Idle; }));
    Press('1'); // "hey!"
    ASSERT_TRUE(RunUntil(120, [&] { return door->state == SecretDoorState::Listen2; })) << "the door heard \"hey!\"";
    ASSERT_TRUE(RunUntil(60, [&] { return steered->currentMotion == MorbathMotion::Idle; }));
    Press('4'); // "mach schon!"
    ASSERT_TRUE(RunUntil(120, [&] { return SwitchTable_Get(sample::kOfficeAnswerSwitch) != 0; }))
        << "the door opened to \"mach schon!\"";
    EXPECT_EQ(SwitchTable_Get(sample::kOfficeDoorAlarmSwitch), 0);
    ASSERT_TRUE(RunUntil(120, [] { return Harness_ObjectsOfType(ObjectType::DoorLock).empty(); }))
        << "the lock bar dropped away";

    // The release chant: held for 30 frames it bursts the executive; the pad comes back 40 frames later. The way
    // back to the first camera rebuilds the executives (a new one may take the old one's address), so the burst
    // is watched while the old one is there, and afterwards the one that comes on the alarm waits hidden again.
    bool burst = false;
    host_.KeyDown('0');
    for (int f = 0; f < 45; ++f) {
        RunFrames(1);
        burst = burst || steered->brain == MorbathBrain::Dying;
    }
    host_.KeyUp('0');
    ASSERT_TRUE(RunUntil(120, [&] { return gControlledCharacter == hero; })) << "the pad is the hero's again";
    EXPECT_TRUE(burst);
    for (Morbath* m : Executives()) {
        if (m->Fields().appearSwitch != 0) {
            EXPECT_EQ(m->type, uint16_t(ObjectType::None)) << "re-armed, hidden until the next alarm";
        }
    }
    EXPECT_GT(hero->health, 0);
    RunFrames(30);
    EXPECT_EQ(gMapManager.camera, 1) << "the map went back to where it was taken over";
}

} // namespace
