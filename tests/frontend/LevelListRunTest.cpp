// The level list (a cheat of the main menu) on the sample world: each entry starts the hero in its level, standing
// on a floor of the chosen camera.
#include "engine/core/Engine.h"
#include "engine/core/Shell.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/LevelInfo.h"
#include "engine/world/MapManager.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/PathData.h"
#include "frontend/FrontEndLists.h"
#include "frontend/FrontEndMenu.h"
#include "frontend/FrontEndPageHandlers.h"
#include "frontend/movie/MovieObject.h"
#include "hero/Kiv.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/FrontEndRunTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class LevelListRunTest : public FrontEndRunTest
{
protected:
    LevelListRunTest() : FrontEndRunTest("levellist") {}

    static bool Settled(int16_t camera)
    {
        FrontEndMenu* m = Menu();
        return gMapManager.level == 0 && gMapManager.camera == camera && m && m->changeStep == 0;
    }
    // From the main menu, through the list, into the entry's level.
    void StartEntry(size_t index)
    {
        const FrontEndListEntry& entry = kLevelList[index];
        ASSERT_TRUE(RunUntil([] { return Settled(1); }, 1500)) << entry.title << ": the main menu";
        gLevelListCheat = 1;
        ASSERT_TRUE(RunUntil([] { return Settled(31); }, 200)) << entry.title << ": the level list";
        Menu()->listPosition = int16_t(index);
        host_.KeyDown(VK_RETURN);
        RunFrames(1);
        host_.KeyUp(VK_RETURN);
        ASSERT_TRUE(RunUntil([&] { return gMapManager.level == entry.level && Menu() == nullptr; }, 300))
            << entry.title;
    }
};

// While a movie object lives the list takes no keys; the in-game flag is 0 in the menus and 1 once play starts.
TEST_F(LevelListRunTest, TheListWaitsWhileAMovieLivesAndPlayStartsInGame)
{
    ASSERT_TRUE(RunUntil([] { return Settled(1); }, 1500));
    EXPECT_EQ(gInGame, 0);
    gLevelListCheat = 1;
    ASSERT_TRUE(RunUntil([] { return Settled(31); }, 200));
    Menu()->listPosition = 0;
    const auto tap = [&](int vk) {
        host_.KeyDown(vk);
        RunFrames(1);
        host_.KeyUp(vk);
        RunFrames(20);
    };
    ++gMovieObjectCount; // a movie object being made and played
    tap(VK_DOWN);
    tap(VK_RETURN);
    EXPECT_EQ(Menu()->listPosition, 0);
    EXPECT_TRUE(Settled(31)) << "the entry was not started";
    --gMovieObjectCount;
    tap(VK_DOWN);
    EXPECT_EQ(Menu()->listPosition, 1);
    Menu()->listPosition = 0;
    host_.KeyDown(VK_RETURN);
    RunFrames(1);
    host_.KeyUp(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return gMapManager.level == kLevelList[0].level && Menu() == nullptr; }, 300));
    EXPECT_EQ(gInGame, 1);
}

TEST_F(LevelListRunTest, EveryEntryPutsTheHeroOnAFloorOfItsCamera)
{
    for (size_t index = 0; index < kLevelList.size(); ++index) {
        const FrontEndListEntry& entry = kLevelList[index];
        ASSERT_TRUE(FrontEnd_FileExists(kLevelInfo[entry.level].archives[0].name)) << entry.title;
        ASSERT_NO_FATAL_FAILURE(StartEntry(index));
        // A few seconds to drop and land.
        RunFrames(90);
        EXPECT_EQ(gMapManager.path, entry.path) << entry.title;
        EXPECT_EQ(gMapManager.camera, entry.camera) << entry.title;
        ASSERT_NE(gHero, kNoHero);
        EXPECT_TRUE(gHero->IsStanding()) << entry.title << ": motion " << gHero->currentMotion;
        EXPECT_NE(gHero->floorLine, nullptr) << entry.title;
        EXPECT_GT(gHero->health, 0) << entry.title;
        EXPECT_EQ(gHero->scale, entry.value == -2 ? 0x8000 : 0x10000) << entry.title;
        // Back to the main menu for the next entry.
        ASSERT_EQ(gMapManager.RequestChange(0, 1, 1, 0, 0, 0), 1);
    }
}

// The rooms of the levels the route does not pass have a door on: to the kennel of the mines from the two tombs,
// to the depot's workers' hall from the barracks, the bone vale's end and the brewery. The bone vale lies on the
// route: the door he lands by is the one he comes in by from the depot's store yard.
TEST_F(LevelListRunTest, TheDoorOfEachListRoomLeadsOnToTheRoute)
{
    struct Case
    {
        size_t entry;
        int16_t level, path, camera;
    };
    const Case cases[] = {{3, 1, 6, 1},  {4, 1, 6, 1},  {5, 1, 6, 1},  {6, 1, 6, 1}, {9, 5, 2, 1},
                          {10, 5, 2, 1}, {11, 5, 3, 3}, {12, 5, 2, 1}, {13, 5, 2, 1}};
    for (const Case& c : cases) {
        const FrontEndListEntry& entry = kLevelList[c.entry];
        ASSERT_NO_FATAL_FAILURE(StartEntry(c.entry));
        ASSERT_TRUE(RunUntil([] { return gHero != kNoHero && gHero->IsStanding(); }, 90)) << entry.title;
        ASSERT_NE(gPathData, nullptr);
        const MapRecord door = gPathData->FindRecordOfTypeInCamera(MapRecordType::Door, 0);
        ASSERT_TRUE(door) << entry.title << ": no door";
        const MapRect r = door.rect();
        gHero->x = (r.left + (r.right - r.left) / 2) * 65536;
        host_.KeyDown(VK_UP);
        const bool through = RunUntil([&] { return gMapManager.level == c.level; }, 200);
        host_.KeyUp(VK_UP);
        ASSERT_TRUE(through) << entry.title << ": still in level " << gMapManager.level;
        ASSERT_TRUE(RunUntil([&] { return gHero != kNoHero && gHero->IsStanding(); }, 120)) << entry.title;
        EXPECT_EQ(gMapManager.path, c.path) << entry.title;
        EXPECT_EQ(gMapManager.camera, c.camera) << entry.title;
        EXPECT_EQ(gHero->scale, 0x10000) << entry.title;
        ASSERT_EQ(gMapManager.RequestChange(0, 1, 1, 0, 0, 0), 1);
    }
}

} // namespace
