// The program on the sample world, headless, with the real hero at the end of the game: the bone vale's door
// brings him out on the brewery's floor (level 10); he turns the last wheel there, whose switch a relay passes on
// to the bird portal's, walks on to the portal, chants it open and jumps in; the ending screen the counts choose is
// shown, and Enter goes on from it: from the failed ending to the depot (level 5) with a new hero, whose gate leads
// back to the mines' start.
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/state/EndingSelector.h"
#include "engine/state/Game.h"
#include "engine/state/QuikSave.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "mechanisms/BirdPortal.h"
#include "mechanisms/SwitchRelay.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleBrewery.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleMech3.h"
#include "tools/mksample/SampleRoute.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace sample_ending_run_test {

namespace {

using namespace sample;

constexpr int32_t U(int32_t units)
{
    return units * 0x10000;
}

class SampleEndingRunTest : public SampleProgramTest
{
protected:
    SampleEndingRunTest() : SampleProgramTest("ending") {}

    template <class T> static T* Find(ObjectType type)
    {
        for (GameObject* o : Harness_Objects()) {
            if (o->type == uint16_t(type) && !o->Has(ObjectFlag::Dead)) {
                return static_cast<T*>(o);
            }
        }
        return nullptr;
    }
    bool At(int16_t level, int16_t path, int16_t camera) const
    {
        return gMapManager.level == level && gMapManager.path == path && gMapManager.camera == camera;
    }
    // Runs frame by frame until the map manager shows that place, at most limit frames; the frames it took.
    int RunUntilAt(int16_t level, int16_t path, int16_t camera, int limit)
    {
        int f = 0;
        while (f < limit && !At(level, path, camera)) {
            RunFrames(1);
            ++f;
        }
        return f;
    }

    // The same box of the drawn picture.
    static std::array<double, 3> PictureMean(const RgbPicture& p, int left, int top, int right, int bottom)
    {
        std::array<double, 3> sum{0, 0, 0};
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                for (int k = 0; k < 3; ++k) {
                    sum[size_t(k)] += p.At(x, y)[k];
                }
            }
        }
        for (double& v : sum) {
            v /= double((right - left) * (bottom - top));
        }
        return sum;
    }
    // The screen shows that ending camera's picture: its sky and its words, where the two differ most.
    void ExpectScreen(int camera)
    {
        const RgbPicture picture = SampleBrewery_Picture(camera);
        for (const std::array<int, 4>& box : {std::array<int, 4>{8, 8, 48, 40}, std::array<int, 4>{160, 118, 480, 132},
                                              std::array<int, 4>{200, 204, 440, 220}}) {
            const auto shown = ShownMean(box[0], box[1], box[2], box[3]);
            const auto drawn = PictureMean(picture, box[0], box[1], box[2], box[3]);
            for (size_t k = 0; k < 3; ++k) {
                EXPECT_NEAR(shown[k], drawn[k], 14.0) << "camera " << camera << " box at " << box[0] << "," << box[1];
            }
        }
    }

    // From the mines' start the hero is put at the bone vale's way on to the brewery's end, its lever pulled, and
    // goes through it (Up held) until the level changes; he comes out at the brewery's start.
    Kiv* ArriveFromTheYard()
    {
        host_.SetKeepFrames(1);
        RunFrames(5);
        EnterMines(1, 4, 40);
        Kiv* hero = Kiv_Get();
        if (!hero) {
            ADD_FAILURE() << "no hero in the mines";
            return nullptr;
        }
        const RouteDoorAt door = SampleRoute_Links().back().from;
        EXPECT_EQ(gMapManager.RequestChange(int16_t(door.level), int16_t(door.path), int16_t(door.camera), 0, 0, 0), 1);
        RunFrames(40);
        SwitchTable_Set(SampleRoute_Links().back().fromInput, 1); // the vale's lever pulled: its way on opens
        hero->x = U(door.x);
        hero->y = U(door.floorY - 4);
        hero->vx = hero->vy = 0;
        hero->floorLine = nullptr;
        hero->SetMotionFall();
        RunFrames(40);
        host_.KeyDown(VK_UP);
        RunUntilAt(kBreweryLevel, kBreweryPath, kBreweryArrivalCamera, 400);
        host_.KeyUp(VK_UP);
        RunFrames(60);
        return Kiv_Get();
    }
    // Right held until he stands at the wheel; Up held until the relay has passed the wheel's switch on; Right
    // held into camera 2, where the portal is; 0 held until it is open; Right held until 60 units short of it,
    // then Space. Ends when the place changes to an ending screen.
    void TurnChantAndJump(Kiv* hero)
    {
        host_.KeyDown(VK_RIGHT);
        for (int f = 0; f < 600 && hero->x < U(kBreweryWheelX - 30); ++f) {
            RunFrames(1);
        }
        host_.KeyUp(VK_RIGHT);
        RunFrames(20);
        ASSERT_TRUE(At(kBreweryLevel, kBreweryPath, kBreweryWheelCamera));
        auto* relay = Find<SwitchRelay>(ObjectType::SwitchRelay);
        ASSERT_NE(relay, nullptr);
        host_.KeyDown(VK_UP);
        int turned = 0;
        for (; turned < 600 && SwitchTable_Get(kBreweryPortalSwitch) == 0; ++turned) {
            RunFrames(1);
        }
        host_.KeyUp(VK_UP);
        EXPECT_GT(turned, kBreweryWheelThreshold) << "a few seconds of turning";
        EXPECT_EQ(SwitchTable_Get(kBreweryEndingSwitch), 1);
        EXPECT_EQ(relay->state, 2) << "fired";
        auto* selector = Find<EndingSelector>(ObjectType::EndingSelector);
        ASSERT_NE(selector, nullptr);
        RunFrames(30);
        EXPECT_EQ(selector->state, 1) << "waiting for the jump";

        host_.KeyDown(VK_RIGHT);
        RunUntilAt(kBreweryLevel, kBreweryPath, kBreweryPortalCamera, 200);
        host_.KeyUp(VK_RIGHT);
        ASSERT_TRUE(At(kBreweryLevel, kBreweryPath, kBreweryPortalCamera));
        RunFrames(20);
        EXPECT_EQ(Find<SwitchRelay>(ObjectType::SwitchRelay), nullptr) << "a fired relay stays behind";
        EXPECT_EQ(SwitchTable_Get(kBreweryEndingSwitch), gTessuksRescued < 150 ? 0 : 1)
            << "cleared by the ending on the change unless enough were rescued";
        EXPECT_EQ(SwitchTable_Get(kBreweryPortalSwitch), 1);
        EXPECT_EQ(selector->state, 1) << "still waiting, in the same level";
        auto* portal = Find<BirdPortal>(ObjectType::BirdPortal);
        ASSERT_NE(portal, nullptr);
        EXPECT_EQ(portal->state, int16_t(BirdPortalState::Perched));
        EXPECT_EQ(portal->x, U(kBreweryPortalX));
        host_.KeyDown('0');
        for (int f = 0; f < 300 && portal->state != int16_t(BirdPortalState::Open); ++f) {
            RunFrames(1);
        }
        host_.KeyUp('0');
        ASSERT_EQ(portal->state, int16_t(BirdPortalState::Open));
        RunFrames(20);
        host_.KeyDown(VK_RIGHT);
        for (int f = 0; f < 300 && hero->x < U(kBreweryPortalX - 60); ++f) {
            RunFrames(1);
        }
        Press(VK_SPACE, 3);
        host_.KeyUp(VK_RIGHT);
        // The movies the ending asks for are not in the level's table: skipped, the screen comes straight on.
        for (int f = 0; f < 200 && gMapManager.camera == kBreweryPortalCamera; ++f) {
            RunFrames(1);
        }
        RunFrames(10);
    }
};

TEST_F(SampleEndingRunTest, FromTheYardToTheFailedEndingAndThroughTheDepotBackToTheMines)
{
    Kiv* hero = ArriveFromTheYard();
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(At(kBreweryLevel, kBreweryPath, kBreweryArrivalCamera));
    EXPECT_EQ(hero->health, 0x10000) << "a soft landing";
    EXPECT_EQ(hero->y, U(kBreweryFloorY)) << "on the brewery's floor";
    EXPECT_NE(hero->floorLine, nullptr);
    EXPECT_NEAR(hero->x, U(SampleRoute_Links().back().to.x), U(13)) << "out of the door from the yard";

    TurnChantAndJump(hero);
    ASSERT_TRUE(At(kBreweryLevel, kBreweryPath, 16)) << "too few rescued";
    EXPECT_EQ(gHero, kNoHero);
    ExpectScreen(16);

    Press(VK_RETURN, 3);
    RunUntilAt(kDepotLevel, kDepotPath, kDepotCamera, 200);
    ASSERT_TRUE(At(kDepotLevel, kDepotPath, kDepotCamera));
    RunFrames(60);
    hero = Kiv_Get();
    ASSERT_NE(hero, nullptr) << "the depot's start makes a new hero";
    EXPECT_EQ(hero->health, 0x10000);
    EXPECT_EQ(hero->y, U(kDepotFloorY));
    EXPECT_EQ(gHeroInvulnerable, 0);
    EXPECT_EQ(Find<EndingSelector>(ObjectType::EndingSelector), nullptr) << "it ends with the level";

    // Right to the gate, Up: back to the mines' start.
    host_.KeyDown(VK_RIGHT);
    for (int f = 0; f < 300 && hero->x < U(kDepotGateX - 15); ++f) {
        RunFrames(1);
    }
    host_.KeyUp(VK_RIGHT);
    RunFrames(20);
    Press(VK_UP, 3);
    RunUntilAt(1, 1, 4, 300);
    ASSERT_TRUE(At(1, 1, 4));
    RunFrames(90);
    hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->y, U(kMinesFloorY));
    EXPECT_EQ(hero->health, 0x10000);
}

struct EndingCase
{
    int16_t rescued, killed;
    int16_t camera;                    // the screen the jump shows
    std::array<int16_t, 3> afterEnter; // where Enter leads from it
    int16_t secondEnterPath;           // 0: nothing more; else the credits path a second Enter leads to
};

void PrintTo(const EndingCase& c, std::ostream* os)
{
    *os << "rescued " << c.rescued << ", killed " << c.killed;
}

class SampleEndingCountsTest : public SampleEndingRunTest, public ::testing::WithParamInterface<EndingCase>
{
};

TEST_P(SampleEndingCountsTest, TheCountsChooseTheScreenAndWhereEnterLeads)
{
    const EndingCase c = GetParam();
    Kiv* hero = ArriveFromTheYard();
    ASSERT_NE(hero, nullptr);
    gTessuksRescued = c.rescued;
    gTessuksKilled = c.killed;
    TurnChantAndJump(hero);
    ASSERT_TRUE(At(kBreweryLevel, kBreweryPath, c.camera));
    ExpectScreen(c.camera);
    Press(VK_RETURN, 3);
    RunUntilAt(c.afterEnter[0], c.afterEnter[1], c.afterEnter[2], 200);
    ASSERT_TRUE(At(c.afterEnter[0], c.afterEnter[1], c.afterEnter[2]));
    if (c.afterEnter[0] == kBreweryLevel) {
        RunFrames(10);
        ExpectScreen(c.afterEnter[2]);
    }
    if (c.secondEnterPath) {
        RunFrames(10);
        Press(VK_RETURN, 3);
        RunUntilAt(16, c.secondEnterPath, 1, 200);
        EXPECT_TRUE(At(16, c.secondEnterPath, 1));
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, SampleEndingCountsTest,
                         ::testing::Values(EndingCase{0, 255, 15, {kDepotLevel, 1, 1}, 0},
                                           EndingCase{150, 0, 18, {16, 1, 1}, 0},
                                           EndingCase{300, 0, 17, {kBreweryLevel, 1, 20}, 2}),
                         [](const ::testing::TestParamInfo<EndingCase>& row) {
                             return "Rescued" + std::to_string(row.param.rescued) + "Killed" +
                                    std::to_string(row.param.killed);
                         });

} // namespace

} // namespace sample_ending_run_test
