// The program on the sample world, headless, with the real hero in the kennel: the dog drawn where it watches,
// its run at the hero walking in and its bite; the alarm switch bringing a guard and two dogs from the spawners.
#include "creatures/brak/Brak.h"
#include "creatures/grel/Grel.h"
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/render/Vram.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleBrak.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

class SampleBrakRunTest : public SampleProgramTest
{
protected:
    SampleBrakRunTest() : SampleProgramTest("kennel") {}
    Kiv* EnterKennel() { return EnterPath(sample::kKennelPath, 1, 90); }
    static std::vector<Brak*> Dogs() { return Living<Brak>(ObjectType::Brak); }
};

TEST_F(SampleBrakRunTest, TheKennelDogIsDrawnRunsAtTheHeroAndBitesHim)
{
    Kiv* hero = EnterKennel();
    ASSERT_NE(hero, nullptr);
    host_.KeyDown(VK_RIGHT);
    // Into camera 2: the dog is drawn where it watches.
    for (int f = 0; f < 200 && gMapManager.camera != 2; ++f) {
        RunFrames(1);
    }
    ASSERT_EQ(gMapManager.camera, 2);
    RunFrames(2);
    std::vector<Brak*> dogs = Dogs();
    ASSERT_EQ(dogs.size(), 1u);
    Brak* dog = dogs[0];
    EXPECT_LT(std::abs(dog->x - (sample::kKennelDogX << 16)), 40 << 16) << "near its place";
    ASSERT_TRUE(dog->anim.flags & AnimFlag::Visible);
    const int sx = int(int64_t(dog->x - gMapManager.cameraX) * 640 / (368 << 16));
    const int sy = (dog->y - gMapManager.cameraY) >> 16;
    const std::vector<uint16_t> withDog = ShownRegion(sx - 30, sy - 40, 60, 40);
    bool attacked = false;
    for (int f = 0; f < 300 && hero->health > 0; ++f) {
        RunFrames(1);
        attacked = attacked || dog->brainIndex == BrakBrain::Attack;
    }
    host_.KeyUp(VK_RIGHT);
    EXPECT_TRUE(attacked);
    EXPECT_EQ(hero->health, 0) << "bitten";
    EXPECT_LT(std::abs(dog->x - hero->x), 60 << 16) << "on him";
    // The dog has left its place: the picture behind it shows there now.
    ASSERT_EQ(gMapManager.camera, 2);
    const std::vector<uint16_t> without = ShownRegion(sx - 30, sy - 40, 60, 40);
    int changed = 0;
    for (size_t i = 0; i < withDog.size(); ++i) {
        changed += withDog[i] != without[i] ? 1 : 0;
    }
    EXPECT_GT(changed, 300) << "the dog's figure was drawn there";
}

TEST_F(SampleBrakRunTest, TheAlarmSwitchSendsAGuardAndTwoDogs)
{
    Kiv* hero = EnterKennel();
    ASSERT_NE(hero, nullptr);
    for (Brak* d : Dogs()) {
        d->flags |= ObjectFlag::Dead;
    }
    ASSERT_EQ(gMapManager.RequestChange(1, sample::kKennelPath, 3, 0, 0, 0), 1);
    hero->x = (sample::kKennelLeverX - 60) << 16;
    RunFrames(30);
    ASSERT_EQ(gMapManager.camera, 3);
    EXPECT_TRUE(Harness_ObjectsOfType(ObjectType::Grel).empty());
    SwitchTable_Set(sample::kKennelAlarmSwitch, 1);
    std::vector<int32_t> dogFrames;
    bool guard = false;
    for (int f = 0; f < 260; ++f) {
        const size_t before = Dogs().size();
        RunFrames(1);
        guard = guard || !Harness_ObjectsOfType(ObjectType::Grel).empty();
        if (Dogs().size() > before) {
            dogFrames.push_back(gFrameCounter);
        }
    }
    EXPECT_TRUE(guard) << "the guard spawner sent its guard";
    ASSERT_EQ(dogFrames.size(), 2u) << "the dog spawner's total";
    EXPECT_GE(dogFrames[1] - dogFrames[0], 91);
    EXPECT_LE(dogFrames[1] - dogFrames[0], 98);
}

} // namespace
