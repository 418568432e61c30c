// The program on the sample world, headless, with the real hero at the route's doors of the depot's halls, the
// bone vale and the brewery's end: the depot's hub doors follow the places visited, the bone vale's door shuts
// behind him with a clank, and the brewery's end's shuts behind him with a muffled one.
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/sound/SoundTables.h"
#include "engine/state/QuikSave.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "platform/winapi.h"
#include "tests/harness/HeroRecorders.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleRoute.h"
#include "tools/mksample/SampleYard.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace sample;

bool At(int level, int path)
{
    return gMapManager.level == level && gMapManager.path == path;
}

class SampleDepotDoorsRunTest : public SampleProgramTest
{
protected:
    SampleDepotDoorsRunTest() : SampleProgramTest("depotdoors") {}

    void TearDown() override
    {
        gVisitedOssuvale = gVisitedBarracks = gVisitedYalloEnder = 0;
        SampleProgramTest::TearDown();
    }

    // The hero standing at a door of the route, its place entered as a door change would enter it.
    Kiv* StandAt(const RouteDoorAt& at)
    {
        RunFrames(5);
        EnterMines(1, 4, 40);
        EXPECT_EQ(gMapManager.RequestChange(int16_t(at.level), int16_t(at.path), int16_t(at.camera), 0, 0, 0), 1);
        RunFrames(60);
        Kiv* hero = Kiv_Get();
        if (!hero) {
            return nullptr;
        }
        DropOnto(hero, at.x, at.floorY);
        RunFrames(30);
        return Kiv_Get();
    }
    // Up at the door until he stands in the level and path given; false when he is still elsewhere.
    bool UpInto(int level, int path)
    {
        host_.KeyDown(VK_UP);
        RunFrames(12);
        host_.KeyUp(VK_UP);
        return RunUntil([&] { return At(level, path) && Kiv_Get() && Kiv_Get()->IsStanding(); }, 300);
    }
    static const RouteLink& LinkFrom(int level, int path)
    {
        const auto links = SampleRoute_Links();
        return *std::find_if(links.begin(), links.end(), [&](const RouteLink& l) {
            return l.from.level == level && l.from.path == path;
        });
    }
};

TEST_F(SampleDepotDoorsRunTest, TheHubDoorsFollowThePlacesVisited)
{
    // Once the vale has been seen, the workers' hall's way on stays shut.
    gVisitedOssuvale = 1;
    const RouteLink& hall = LinkFrom(5, 2);
    ASSERT_EQ(hall.fromId, 30000);
    ASSERT_NE(StandAt(hall.from), nullptr);
    EXPECT_FALSE(UpInto(5, 3)) << "through a hub door closed by the visit";
    EXPECT_TRUE(At(5, 2));
}

TEST_F(SampleDepotDoorsRunTest, TheYardsHubDoorAndTheGateSetTheVisitsSwitches)
{
    struct Case
    {
        int16_t ossuvale, barracks, yallo;
        int16_t on254, on255;
    };
    // The yard's door to the vale: a visit to either place turns its switch on, the third clears both.
    RunFrames(5);
    EnterMines(1, 4, 40);
    for (const Case c : {Case{1, 0, 0, 0, 1}, Case{0, 1, 0, 1, 0}, Case{1, 1, 1, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.ossuvale << c.barracks << c.yallo);
        gVisitedOssuvale = c.ossuvale;
        gVisitedBarracks = c.barracks;
        gVisitedYalloEnder = c.yallo;
        SwitchTable_Set(254, 0);
        SwitchTable_Set(255, 0);
        ASSERT_EQ(gMapManager.RequestChange(5, 3, 3, 0, 0, 0), 1);
        RunFrames(40);
        ASSERT_TRUE(At(5, 3));
        EXPECT_EQ(SwitchTable_Get(254) != 0, c.on254 != 0);
        EXPECT_EQ(SwitchTable_Get(255) != 0, c.on255 != 0);
        ASSERT_EQ(gMapManager.RequestChange(5, 2, 1, 0, 0, 0), 1);
        RunFrames(20);
    }
}

TEST_F(SampleDepotDoorsRunTest, TheDepotGateMarksEveryVisitAndStaysOpen)
{
    gVisitedOssuvale = gVisitedBarracks = gVisitedYalloEnder = 1;
    for (int16_t s : {250, 251, 253}) {
        SwitchTable_Set(s, 0);
    }
    ASSERT_NE(StandAt({5, 1, 1, 270, 200}), nullptr);
    EXPECT_NE(SwitchTable_Get(250), 0);
    EXPECT_NE(SwitchTable_Get(251), 0);
    EXPECT_NE(SwitchTable_Get(253), 0);
    EXPECT_TRUE(UpInto(1, 1)) << "the gate stays open after all three visits";
}

// The yard's door to the vale stays shut until the lever has counted a pull, from each step he can use it from:
// its middle and the steps either side, which show him in its frame; once pulled, the step beside it leads on.
TEST_F(SampleDepotDoorsRunTest, AShutDoorIsShutFromTheStepsBesideItToo)
{
    const RouteLink& yard = LinkFrom(5, 3);
    for (const int dx : {-25, 0, 25}) {
        SCOPED_TRACE(dx);
        RouteDoorAt at = yard.from;
        at.x += dx;
        ASSERT_NE(StandAt(at), nullptr);
        EXPECT_FALSE(UpInto(kBoneValeLevel, kBoneValePath)) << "through the shut door";
        EXPECT_TRUE(At(5, 3));
    }
    SwitchTable_Set(kYardCountSwitch, 1);
    RunFrames(10);
    EXPECT_TRUE(UpInto(kBoneValeLevel, kBoneValePath)) << "from the step right of its middle, the lever pulled";
}

// The loudest clank of a door from the frame given on, 0 when none.
int LoudestClank(const SoundRecorder& sounds, int32_t fromFrame)
{
    const SoundEffectDef& clank = kSoundEffectTable[int(SfxId::MetalClank)];
    int loudest = 0;
    for (const RecordedSound& s : sounds.calls) {
        if (s.frame >= fromFrame && s.call.program == clank.program && s.call.note == clank.note) {
            loudest = std::max<int>(loudest, std::max(s.call.left, s.call.right));
        }
    }
    return loudest;
}

TEST_F(SampleDepotDoorsRunTest, DoorsShutBehindHimTheBrewerysMuffled)
{
    // Through the yard's door into the vale, its lever pulled: the vale's door clanks shut behind him.
    const RouteLink& yard = LinkFrom(5, 3);
    ASSERT_TRUE(yard.toClosesBehind);
    ASSERT_NE(StandAt(yard.from), nullptr);
    SwitchTable_Set(kYardCountSwitch, 1);
    RunFrames(10);
    SoundRecorder sounds;
    int32_t from = gFrameCounter;
    ASSERT_TRUE(UpInto(kBoneValeLevel, kBoneValePath));
    RunFrames(40);
    const int shut = LoudestClank(sounds, from);
    EXPECT_GT(shut, 0) << "the vale's door shut with a clank";
    EXPECT_FALSE(UpInto(5, 3)) << "back through a door that shut behind him";

    // On through the vale's way on, its lever pulled: the brewery's door shuts behind him, more quietly.
    SwitchTable_Set(kBoneValeSwitch, 1);
    RunFrames(10);
    DropOnto(Kiv_Get(), kBoneValeExitX, kBoneValeFloorY);
    RunFrames(30);
    from = gFrameCounter;
    ASSERT_TRUE(UpInto(10, 1));
    RunFrames(40);
    const int muffled = LoudestClank(sounds, from);
    EXPECT_GT(muffled, 0) << "the brewery's door shut with a clank";
    EXPECT_LT(muffled, shut) << "muffled";
}

} // namespace
