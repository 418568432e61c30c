// The program on the sample world, headless, with the real hero in the den: Plimps crawling out of their crack on
// the floor of camera 1, the Vorsk drawn in camera 2 and going for the hero.
#include "creatures/plimp/Plimp.h"
#include "creatures/vorsk/Vorsk.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/render/Vram.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleVorsk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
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

// The two Plimps of their own records in camera 1: the hero walks over them, each one squashed counts the den's
// switch up by one (the lamp over the crack shows it); come back, the squashed ones stay gone.
TEST_F(SampleVorskRunTest, EachPlimpSquashedCountsTheSwitchUp)
{
    Kiv* hero = EnterDen();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(SwitchTable_Get(sample::kDenSquashSwitch), 0);
    auto recordPlimps = []() {
        std::vector<Plimp*> out;
        for (Plimp* p : Living<Plimp>(ObjectType::Plimp)) {
            if (p->recordId != -1 && p->state != PlimpState::Squashed) {
                out.push_back(p);
            }
        }
        return out;
    };
    ASSERT_EQ(recordPlimps().size(), std::size(sample::kDenRecordPlimpX));
    int squashed = 0;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<Plimp*> plimps = recordPlimps();
        ASSERT_FALSE(plimps.empty());
        Plimp* p = plimps[0];
        // He drops onto the floor just before it.
        hero->x = p->x - (30 << 16);
        hero->y = (sample::kDenFloorY - 4) << 16;
        hero->vx = hero->vy = 0;
        hero->floorLine = nullptr;
        hero->anim.flags &= uint16_t(~AnimFlag::FlipX);
        hero->SetMotionFall();
        RunFrames(10);
        // Back and forth over it until a step lands on it.
        int key = VK_RIGHT;
        host_.KeyDown(key);
        for (int f = 0; f < 300 && SwitchTable_Get(sample::kDenSquashSwitch) == squashed; ++f) {
            RunFrames(1);
            if (!Harness_IsLive(p)) {
                break;
            }
            const int32_t past = (hero->x - p->x) >> 16;
            if ((key == VK_RIGHT && past > 40) || (key == VK_LEFT && past < -40)) {
                host_.KeyUp(key);
                key = key == VK_RIGHT ? VK_LEFT : VK_RIGHT;
                host_.KeyDown(key);
            }
        }
        host_.KeyUp(key);
        EXPECT_FALSE(Harness_IsLive(p)) << "squashed under his foot, it is gone";
        ++squashed;
        EXPECT_EQ(SwitchTable_Get(sample::kDenSquashSwitch), squashed);
        RunFrames(10);
    }
    // Away to camera 3 and back: the squashed Plimps are not made again.
    hero->creatureFlags |= CreatureFlag::Invisible;
    for (const int16_t camera : {int16_t(3), int16_t(1)}) {
        hero->x = ((camera - 1) * sample::kCellWidth + 60) << 16;
        hero->y = (sample::kDenFloorY - 4) << 16;
        hero->vx = hero->vy = 0;
        hero->floorLine = nullptr;
        hero->SetMotionFall();
        ASSERT_EQ(gMapManager.RequestChange(1, int16_t(sample::kDenPath), camera, 0, 0, 0), 1);
        RunFrames(10);
        ASSERT_EQ(gMapManager.camera, camera);
    }
    EXPECT_TRUE(recordPlimps().empty());
    EXPECT_EQ(SwitchTable_Get(sample::kDenSquashSwitch), 2);
}

// The hero takes over the den's Vorsk in camera 2, it walks into camera 3 and ends there: the view goes back to
// where he stands, whether the beast is killed or removed by a change to another place (that change is replaced
// by the way back); a change to the front end is left as it is.
struct HandBackCase
{
    const char* what;
    int16_t toLevel, toPath, toCamera; // a change asked for while the beast is taken over; level -1: none
    int16_t level, path, camera;       // where the map is afterwards
};

void PrintTo(const HandBackCase& c, std::ostream* out)
{
    *out << c.what;
}

class SampleVorskHandBackTest : public SampleVorskRunTest, public ::testing::WithParamInterface<HandBackCase>
{
};

TEST_P(SampleVorskHandBackTest, TheBeastTakenOverEndsAndTheViewGoesBackToTheHero)
{
    const HandBackCase& c = GetParam();
    Kiv* hero = EnterDen();
    ASSERT_NE(hero, nullptr);
    hero->creatureFlags |= CreatureFlag::Invisible;
    hero->x = (sample::kCellWidth + 40) << 16;
    hero->vx = 0;
    ASSERT_EQ(gMapManager.RequestChange(1, int16_t(sample::kDenPath), 2, 0, 0, 0), 1);
    RunFrames(8);
    ASSERT_EQ(gMapManager.camera, 2);
    const std::vector<Vorsk*> beasts = Living<Vorsk>(ObjectType::Vorsk);
    ASSERT_EQ(beasts.size(), 1u);
    Vorsk* v = beasts[0];
    const int32_t id = v->id;
    gControlledCharacter = v;
    v->OnPossessed();
    RunFrames(2);
    // It walks on into camera 3, away from him.
    v->x = (2 * sample::kCellWidth + 100) << 16;
    ASSERT_EQ(gMapManager.RequestChange(1, int16_t(sample::kDenPath), 3, 0, 0, 0), 1);
    RunFrames(3);
    ASSERT_EQ(gMapManager.camera, 3);
    ASSERT_EQ(gControlledCharacter, static_cast<GameObject*>(v));
    if (c.toLevel < 0) {
        v->flags |= ObjectFlag::Dead;
    } else {
        ASSERT_EQ(gMapManager.RequestChange(c.toLevel, c.toPath, c.toCamera, 0, 0, 0), 1);
    }
    RunFrames(12);
    EXPECT_EQ(gObjectIds->Find(id), nullptr) << "the beast is gone";
    EXPECT_EQ(gControlledCharacter, static_cast<GameObject*>(Kiv_Get()));
    EXPECT_EQ(gMapManager.level, c.level);
    EXPECT_EQ(gMapManager.path, c.path);
    EXPECT_EQ(gMapManager.camera, c.camera);
}

INSTANTIATE_TEST_SUITE_P(Ends, SampleVorskHandBackTest,
                         ::testing::Values(HandBackCase{"Killed", -1, 0, 0, 1, sample::kDenPath, 2},
                                           HandBackCase{"ChangeToTheCave", 1, 4, 1, 1, sample::kDenPath, 2},
                                           HandBackCase{"ChangeToTheFrontEnd", 0, 1, 1, 0, 1, 1}),
                         [](const ::testing::TestParamInfo<HandBackCase>& i) { return std::string(i.param.what); });

} // namespace
