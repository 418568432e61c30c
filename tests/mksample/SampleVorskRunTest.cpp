// The program on the sample world, headless, with the real hero in the den: Plimps crawling out of their crack on
// the floor of camera 1, the Vorsk drawn in camera 2 and going for the hero.
#include "creatures/plimp/Plimp.h"
#include "creatures/vorsk/Vorsk.h"
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/render/Vram.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleVorsk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

class SampleVorskRunTest : public SampleProgramTest
{
protected:
    SampleVorskRunTest() : SampleProgramTest("den") {}
    Kiv* EnterDen() { return EnterPath(sample::kDenPath, 1, 90); }
};

TEST_F(SampleVorskRunTest, PlimpsCrawlOnTheFloorOfTheFirstCamera)
{
    ASSERT_NE(EnterDen(), nullptr);
    RunFrames(150);
    const std::vector<Plimp*> plimps = Living<Plimp>(ObjectType::Plimp);
    ASSERT_FALSE(plimps.empty()) << "the spawner on the always-on switch made Plimps";
    for (Plimp* p : plimps) {
        EXPECT_LE(std::abs((p->y >> 16) - sample::kDenFloorY), 2) << "on the floor";
        EXPECT_TRUE(p->anim.flags & AnimFlag::Visible);
    }
}

TEST_F(SampleVorskRunTest, TheVorskIsDrawnInItsDenAndHuntsTheHero)
{
    Kiv* hero = EnterDen();
    ASSERT_NE(hero, nullptr);
    host_.KeyDown(VK_RIGHT);
    for (int f = 0; f < 200 && gMapManager.camera != 2; ++f) {
        RunFrames(1);
    }
    ASSERT_EQ(gMapManager.camera, 2);
    RunFrames(2);
    const std::vector<Vorsk*> beasts = Living<Vorsk>(ObjectType::Vorsk);
    ASSERT_EQ(beasts.size(), 1u) << "the spawner's switch is off";
    const Vorsk* vorsk = beasts[0];
    ASSERT_TRUE(vorsk->anim.flags & AnimFlag::Visible);
    const int sx = int(int64_t(vorsk->x - gMapManager.cameraX) * 640 / (368 << 16));
    const int sy = (vorsk->y - gMapManager.cameraY) >> 16;
    const std::vector<uint16_t> withVorsk = ShownRegion(sx - 30, sy - 50, 60, 50);
    // Looked up each frame: the beast may end while the hero dies.
    bool near = false;
    for (int f = 0; f < 400 && !near; ++f) {
        RunFrames(1);
        for (const Vorsk* v : Living<Vorsk>(ObjectType::Vorsk)) {
            near = near || std::abs(v->x - hero->x) < (80 << 16);
        }
    }
    host_.KeyUp(VK_RIGHT);
    EXPECT_TRUE(near) << "it went for him";
    ASSERT_EQ(gMapManager.camera, 2);
    const std::vector<uint16_t> without = ShownRegion(sx - 30, sy - 50, 60, 50);
    int changed = 0;
    for (size_t i = 0; i < withVorsk.size(); ++i) {
        changed += withVorsk[i] != without[i] ? 1 : 0;
    }
    EXPECT_GT(changed, 300) << "the Vorsk's figure was drawn there";
}

// The Vorsk is drawn in its own colours in the den: its green hide shows in its box on the shown frame, where
// the den's rock has no green.
TEST_F(SampleVorskRunTest, TheVorskIsDrawnInItsOwnColours)
{
    Kiv* hero = EnterDen();
    ASSERT_NE(hero, nullptr);
    hero->creatureFlags |= CreatureFlag::Invisible;
    ASSERT_EQ(gMapManager.RequestChange(1, int16_t(sample::kDenPath), 2, 0, 0, 0), 1);
    RunFrames(8);
    ASSERT_EQ(gMapManager.camera, 2);
    const std::vector<Vorsk*> beasts = Living<Vorsk>(ObjectType::Vorsk);
    ASSERT_EQ(beasts.size(), 1u);
    const Vorsk* v = beasts[0];
    const int sx = int(int64_t(v->x - gMapManager.cameraX) * 640 / (368 << 16));
    const int sy = (v->y - gMapManager.cameraY) >> 16;
    const auto frame = host_.LastFrame();
    ASSERT_TRUE(frame);
    int green = 0, total = 0;
    for (int y = std::max(0, sy - 60); y < std::min(240, sy); ++y) {
        for (int x = std::max(0, sx - 80); x < std::min(640, sx + 80); ++x) {
            uint8_t r = 0, g = 0, b = 0;
            frame->Rgb(x * frame->width / 640, y * frame->height / 240, r, g, b);
            green += g > 90 && g > r + 30 && g > b + 30 ? 1 : 0;
            ++total;
        }
    }
    EXPECT_GT(green, 400) << "of " << total << " pixels around the Vorsk";
}

// The plate before the spawner sets its switch: a second Vorsk comes out, and the switch goes off again once it
// is dead.
TEST_F(SampleVorskRunTest, ThePlateLetsTheSecondVorskOut)
{
    Kiv* hero = EnterDen();
    ASSERT_NE(hero, nullptr);
    SwitchTable_Set(sample::kDenVorskSwitch, 0);
    hero->x = (sample::kDenPlateX - 50) << 16;
    hero->y = (sample::kDenFloorY - 4) << 16;
    hero->vx = hero->vy = 0;
    hero->floorLine = nullptr;
    hero->SetMotionFall();
    ASSERT_EQ(gMapManager.RequestChange(1, int16_t(sample::kDenPath), 3, 0, 0, 0), 1);
    RunFrames(20);
    ASSERT_EQ(gMapManager.camera, 3);
    EXPECT_EQ(SwitchTable_Get(sample::kDenVorskSwitch), 0);
    const size_t before = Living<Vorsk>(ObjectType::Vorsk).size();
    host_.KeyDown(VK_RIGHT);
    for (int f = 0; f < 120 && !SwitchTable_Get(sample::kDenVorskSwitch); ++f) {
        RunFrames(1);
    }
    host_.KeyUp(VK_RIGHT);
    EXPECT_EQ(SwitchTable_Get(sample::kDenVorskSwitch), 1) << "he stepped on the plate";
    RunFrames(2);
    const std::vector<Vorsk*> now = Living<Vorsk>(ObjectType::Vorsk);
    EXPECT_EQ(now.size(), before + 1) << "the spawner let one out";
    EXPECT_EQ(std::count_if(now.begin(), now.end(),
                            [](const Vorsk* v) { return std::abs((v->x >> 16) - sample::kDenSpawnerX) < 60; }),
              1)
        << "at the spawner";
    SwitchTable_Set(sample::kDenVorskSwitch, 0);
}

} // namespace
