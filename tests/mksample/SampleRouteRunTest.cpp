// The program on the sample world, headless, with the real hero on the route between places: the workshop's
// wheel brings him to the guard's beat, and each door of the route, taken with Up where it is drawn, puts him
// standing on the next place's floor at its door, which takes him back; a death after the arrival starts him
// again in the place he came to.
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleHeroPlaces.h"
#include "tools/mksample/SampleMech3.h"
#include "tools/mksample/SampleMechanisms.h"
#include "tools/mksample/SampleMech4.h"
#include "tools/mksample/SampleVorsk.h"
#include "tools/mksample/SampleWorks.h"
#include "tools/mksample/SampleRoute.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace sample;

int X(const Kiv* hero)
{
    return hero->x >> 16;
}
int Y(const Kiv* hero)
{
    return hero->y >> 16;
}

bool At(const RouteDoorAt& at)
{
    return gMapManager.level == at.level && gMapManager.path == at.path && gMapManager.camera == at.camera;
}

std::string Where()
{
    return std::to_string(gMapManager.level) + "/" + std::to_string(gMapManager.path) + "/" +
           std::to_string(gMapManager.camera);
}

class SampleRouteRunTest : public SampleProgramTest
{
protected:
    SampleRouteRunTest() : SampleProgramTest("route") {}

    Kiv* Enter(const RouteDoorAt& at)
    {
        // The hero is made at the mines' start, then taken to the door's camera.
        RunFrames(5);
        EnterMines(1, 4, 40);
        EXPECT_EQ(gMapManager.RequestChange(int16_t(at.level), int16_t(at.path), int16_t(at.camera), 0, 0, 0), 1);
        RunFrames(60);
        return Kiv_Get();
    }
    // Dropped onto the floor at the door and standing there.
    void PutAt(Kiv* hero, const RouteDoorAt& at)
    {
        hero->x = at.x << 16;
        hero->y = (at.floorY - 4) << 16;
        hero->vx = hero->vy = 0;
        hero->floorLine = nullptr;
        hero->SetMotionFall();
        RunFrames(30);
    }
    // Up at the door until he stands in the place it leads to; false when he is not there within the frames.
    bool GoThrough(const RouteDoorAt& to)
    {
        host_.KeyDown(VK_UP);
        for (int f = 0; f < 300; ++f) {
            RunFrames(1);
            if (f == 12) {
                host_.KeyUp(VK_UP);
            }
            const Kiv* hero = Kiv_Get();
            if (f > 12 && At(to) && hero && hero->IsStanding()) {
                return true;
            }
        }
        return false;
    }
    // He dies where he stands; true when he is made again standing in the same place, the checkpoint at his
    // arrival having kept it (without one he would start again at his level's start).
    bool DiesAndComesBackIn(int level, int path)
    {
        Kiv_Get()->Die();
        for (int f = 0; f < 400; ++f) {
            RunFrames(1);
            const Kiv* hero = Kiv_Get();
            if (f > 60 && hero && hero->health > 0 && hero->IsStanding()) {
                return gMapManager.level == level && gMapManager.path == path;
            }
        }
        return false;
    }
};

class SampleRouteLinkTest : public SampleRouteRunTest, public ::testing::WithParamInterface<RouteLink>
{
};

TEST_P(SampleRouteLinkTest, ItsDoorLeadsOnToTheNextPlacesFloorAndBack)
{
    const RouteLink& link = GetParam();
    Kiv* hero = Enter(link.from);
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(At(link.from)) << Where();
    if (link.fromId == kVaultExitDoorId) {
        SwitchTable_Set(kVaultCodeSwitch, 1); // the code said (SampleVaultRunTest plays that)
        RunFrames(30);
    }
    if (link.fromSwitch != 0) {
        // The place's puzzle done: its way on opens (a combination door turns its own switch on from its input).
        SwitchTable_Set(link.fromInput != 0 ? link.fromInput : link.fromSwitch, 1);
        RunFrames(30);
        EXPECT_NE(SwitchTable_Get(link.fromSwitch), 0);
    }
    if (link.from.level == 2 && link.from.path == 7) {
        SwitchTable_Set(kWorksLeverSwitch, 1); // the lever pulled: the vault gate in front of the door goes away
        RunFrames(30);
    }
    PutAt(hero, link.from);
    ASSERT_TRUE(hero->IsStanding()) << "at the door, " << X(hero) << "," << Y(hero);

    ASSERT_TRUE(GoThrough(link.to)) << "still at " << Where() << " " << X(Kiv_Get()) << "," << Y(Kiv_Get());
    hero = Kiv_Get();
    EXPECT_NEAR(X(hero), link.to.x, 12) << "out of the arrival door";
    EXPECT_EQ(Y(hero), link.to.floorY) << "on the floor";
    // A fair start: nothing kills him while he stands there a moment.
    RunFrames(60);
    hero = Kiv_Get();
    ASSERT_TRUE(hero && hero->IsStanding() && At(link.to)) << Where();

    EXPECT_TRUE(DiesAndComesBackIn(link.to.level, link.to.path)) << "made again at " << Where();

    hero = Kiv_Get();
    PutAt(hero, link.to);
    if (link.toClosesBehind) {
        // The door he came out of shut behind him, and stays shut after a death.
        EXPECT_FALSE(GoThrough(link.from)) << "went back through a door that closes behind him";
        EXPECT_TRUE(At(link.to)) << Where();
        return;
    }
    ASSERT_TRUE(GoThrough(link.from)) << "the way back, still at " << Where();
    EXPECT_NEAR(X(Kiv_Get()), link.from.x, 12);
    EXPECT_EQ(Y(Kiv_Get()), link.from.floorY);
}

INSTANTIATE_TEST_SUITE_P(Route, SampleRouteLinkTest, ::testing::ValuesIn(SampleRoute_Links()),
                         [](const ::testing::TestParamInfo<RouteLink>& row) {
                             const RouteDoorAt& a = row.param.from;
                             const RouteDoorAt& b = row.param.to;
                             return "Level" + std::to_string(a.level) + "Path" + std::to_string(a.path) + "To" +
                                    std::to_string(b.level) + "Path" + std::to_string(b.path) + "Camera" +
                                    std::to_string(b.camera);
                         });

TEST_F(SampleRouteRunTest, TheWorkshopsWheelBringsHimToTheGuardsBeat)
{
    Kiv* hero = Enter({1, kShopPath, 2, kShopWheelX, kShopFloorY});
    ASSERT_NE(hero, nullptr);
    PutAt(hero, {1, kShopPath, 2, kShopWheelX, kShopFloorY});
    host_.KeyDown(VK_UP);
    bool arrived = false;
    for (int f = 0; f < 500 && !arrived; ++f) {
        RunFrames(1);
        hero = Kiv_Get();
        arrived = gMapManager.level == 1 && gMapManager.path == 9 && hero && hero->IsStanding();
    }
    host_.KeyUp(VK_UP);
    ASSERT_TRUE(arrived) << Where();
    EXPECT_EQ(gMapManager.camera, 1);
    EXPECT_EQ(Y(hero), 460) << "on the beat's floor, in the dark recess at its start";
    EXPECT_LT(X(hero), 80);
    RunFrames(30);
    EXPECT_TRUE(DiesAndComesBackIn(1, 9)) << "made again at " << Where();
}

// The mines' places share one switch table: what the tunnel, the deep mine and the workshop leave on (the door's
// lever, the wheels, the story stone) must not set off an alarm or a spawner further on.
TEST_F(SampleRouteRunTest, TheSwitchesTheFirstPlacesLeaveOnWakeNothingFurtherOn)
{
    ASSERT_NE(Enter({1, 6, 3, 1080, 460}), nullptr);
    for (int16_t id : {kMinesDoorSwitch, kDeepWheelSwitch, kShopDoorSwitch, kShopWheelSwitch, kSampleStoryStoneSwitch}) {
        SwitchTable_Set(id, 1);
    }
    struct Place
    {
        int16_t path, camera;
        ObjectType spawned;
    };
    for (const Place& p : {Place{6, 3, ObjectType::Grel}, Place{6, 3, ObjectType::Brak}, Place{5, 3, ObjectType::Vorsk}}) {
        if (gMapManager.path != p.path || gMapManager.camera != p.camera) {
            ASSERT_EQ(gMapManager.RequestChange(1, p.path, p.camera, 0, 0, 0), 1);
        }
        RunFrames(30);
        PutAt(Kiv_Get(), {1, p.path, p.camera, 1080, 460}); // off the den's plate
        RunFrames(60);
        ASSERT_TRUE(gMapManager.path == p.path && gMapManager.camera == p.camera) << Where();
        EXPECT_TRUE(Harness_ObjectsOfType(p.spawned).empty())
            << "path " << p.path << " camera " << p.camera << ": type " << int(p.spawned) << " let out";
    }
    EXPECT_EQ(SwitchTable_Get(int16_t(kDenVorskSwitch)), 0);
}

} // namespace
