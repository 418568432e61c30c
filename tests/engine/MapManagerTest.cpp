// The map manager on data-kit levels: the change order, camera records, objects per visit, refusals and queries.
#include "engine/LevelInfo.h"
#include "engine/QuikSave.h"
#include "engine/ResourceLoaderCalls.h"
#include "mechanisms/CameraTransition.h"
#include "mechanisms/Door.h"
#include "mechanisms/ForegroundOverlay.h"
#include "tests/engine/MapFixture.h"
#include "tests/harness/EngineHarness.h"

#include <gtest/gtest.h>

namespace {

// Drives the global gMapManager through level, path and camera changes on generated level files
// and checks the place it ends in. Tests enter a place with Init, then file a request, which is
// judged at once but carried out by EndOfFrame or a stepped frame. They compare the shared state
// that a change rewrites: neighbour camera records, collision lines, switches, path record marks
// and live objects. The call trace keeps growing until it is cleared, so a count taken without
// clearing includes the steps of Init.
class MapManagerTest : public MapFixture
{
protected:
    void Enter(int16_t level, int16_t path, int16_t camera)
    {
        gMapManager.Init(level, path, camera, 0, 0, 0);
        ASSERT_EQ(gMapManager.level, level);
        ASSERT_EQ(gMapManager.camera, camera);
    }
    // Request and execution in one step, for changes the manager accepts: a request answered with
    // 0 fails here and EndOfFrame is not reached.
    void Change(int16_t level, int16_t path, int16_t camera, int16_t force = 0)
    {
        ASSERT_EQ(gMapManager.RequestChange(level, path, camera, 0, 0, force), 1);
        EndOfFrame();
    }
    static MapRecord DoorRecord() { return gPathData->FirstRecordOfCell(0, 0); }
};

// An object that steers: it has a position for the map-exit lookup and dies in the change passes when asked.
class Steered : public GameObject
{
public:
    Steered() : GameObject(1, 0) {}
    // Stands in for an object that ends while a change is under way: it marks itself Dead and
    // leaves its removal to the engine.
    void OnCameraChange() override
    {
        if (dies) {
            flags |= ObjectFlag::Dead;
        }
    }
    bool dies = false;
    int32_t x = 0;
    int32_t y = 0;
};

// Position callback for the manager. The pointer form of dynamic_cast gives null for a null object
// and for one of another class; both answer false and leave x and y untouched.
bool SteeredPosition(const GameObject* object, int32_t* x, int32_t* y)
{
    auto* s = dynamic_cast<const Steered*>(object);
    if (!s) {
        return false;
    }
    *x = s->x;
    *y = s->y;
    return true;
}

TEST_F(MapManagerTest, InitEntersThePlaceWithItsCamerasLinesAndObjects)
{
    Enter(1, 2, 1);
    EXPECT_EQ(gMapManager.pending, 0);
    EXPECT_EQ(gMapManager.gridX, 0);
    EXPECT_EQ(gMapManager.gridY, 0);
    EXPECT_EQ(gMapManager.cameraX, 0);
    EXPECT_EQ(gMapManager.areaId, LevelInfo_GetPathEntry(1, 2)->areaId);
    // Slot 0 holds the current camera, slots 1 to 4 the neighbours above, below, left and right.
    // ASSERT, since the lines below dereference the record.
    ASSERT_NE(gMapManager.cameras[0], nullptr);
    EXPECT_TRUE(gMapManager.cameras[0]->IsLoaded());
    EXPECT_NE(gMapManager.cameras[0]->bits, nullptr);
    EXPECT_EQ(gMapManager.cameras[0]->id, 201);
    EXPECT_STREQ(gMapManager.cameras[0]->fileName, "MIP02C01.CAM");
    // Left and above are outside the grid; right is camera 2, below camera 4.
    EXPECT_EQ(gMapManager.cameras[3], nullptr);
    EXPECT_EQ(gMapManager.cameras[1], nullptr);
    ASSERT_NE(gMapManager.cameras[4], nullptr);
    EXPECT_EQ(gMapManager.cameras[4]->number, 2);
    ASSERT_NE(gMapManager.cameras[2], nullptr);
    EXPECT_EQ(gMapManager.cameras[2]->number, 4);
    ASSERT_NE(gCollisionLines, nullptr);
    ASSERT_NE(gCollisionLines->GetLine(0), nullptr);
    EXPECT_EQ(gCollisionLines->GetLine(0)->y1, 200);
    EXPECT_NE(gCameraBackground, nullptr);
    EXPECT_EQ(Live<Door>().size(), 1u);
    EXPECT_EQ(Live<ForegroundOverlay>().size(), 1u);
    EXPECT_EQ(Live<CameraTransition>().size(), 1u);
    EXPECT_EQ(ResourceHeap_CheckIntegrity(), "");
}

TEST_F(MapManagerTest, LevelChangeRunsTheStepsInOrder)
{
    Enter(1, 2, 1);
    SwitchTable_Set(40, 3);
    // Drops the steps recorded by Init; the exact comparison below would fail with them in front.
    MapCall_ClearTrace();
    Change(2, 1, 2);
    // The order carries dependencies: objects get their passes while the old level is still
    // loaded, and new ones are created only after the new path is bound and its lines and cameras
    // are in place.
    const std::vector<std::string> expected = {"update",         "passes", "unload-level", "load-level",
                                               "clear-switches", "bind",   "camera",       "lines",
                                               "load-cameras",   "create", "transition"};
    EXPECT_EQ(Trace(), expected);
    EXPECT_EQ(gMapManager.level, 2);
    EXPECT_EQ(gMapManager.path, 1);
    EXPECT_EQ(gMapManager.camera, 2);
    EXPECT_EQ(gMapManager.gridX, 1);
    // Camera 2 sits in column 1 of the grid, so the view starts one cell width in, written in
    // 16.16 fixed point.
    EXPECT_EQ(gMapManager.cameraX, kCameraCellWidth * 65536);
    ASSERT_NE(gCollisionLines->GetLine(1), nullptr);
    EXPECT_EQ(gCollisionLines->GetLine(0)->y1, 100);
    EXPECT_EQ(gCollisionLines->GetLine(1)->y1, 150);
    EXPECT_EQ(SwitchTable_Get(40), 0);
    EXPECT_EQ(MapCall_LevelSoundLoads(), 2);
    // The door of the old level died in the passes.
    EXPECT_TRUE(Live<Door>().empty());
    EXPECT_EQ(ResourceHeap_CheckIntegrity(), "");
}

TEST_F(MapManagerTest, FrameLoopRunsCameraPathAndLevelChangesAtTheEndOfTheFrame)
{
    Enter(1, 2, 1);
    EXPECT_EQ(Harness_StepFrames(2), 2);
    // The first transition froze the world for its one update and is gone.
    EXPECT_EQ(gFreezeCounter, 0);
    EXPECT_TRUE(Live<CameraTransition>().empty());

    MapCall_ClearTrace();
    ASSERT_EQ(gMapManager.RequestCameraChange(EdgeDirection::Down, nullptr, -1), 1);
    EXPECT_EQ(gMapManager.camera, 1); // nothing happens before the end of the frame
    Harness_StepFrames(1);
    EXPECT_EQ(gMapManager.camera, 4);
    EXPECT_EQ(gMapManager.gridY, 1);
    ASSERT_EQ(gMapManager.RequestChange(1, 1, 1, 0, 0, 0), 1);
    Harness_StepFrames(1);
    EXPECT_EQ(gMapManager.path, 1);
    ASSERT_EQ(gMapManager.RequestChange(2, 1, 2, 0, 0, 0), 1);
    Harness_StepFrames(1);
    EXPECT_EQ(gMapManager.level, 2);
    EXPECT_EQ(gMapManager.camera, 2);
    const std::vector<std::string>& trace = Trace();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "update"), 3);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "lines"), 2);      // the path and the level change
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "load-level"), 1); // the level change only
    Harness_StepFrames(2);
    EXPECT_EQ(gFreezeCounter, 0);
    EXPECT_EQ(ResourceHeap_CheckIntegrity(), "");
}

TEST_F(MapManagerTest, CameraChangeKeepsPathObjectsAndReusesNeighbourRecords)
{
    Enter(1, 2, 1);
    ASSERT_EQ(Live<Door>().size(), 1u);
    Door* door = Live<Door>()[0];
    // Kept to compare identity later: the record must move from slot 4 to slot 0, not be loaded a
    // second time.
    CameraRecord* right = gMapManager.cameras[4];
    MapCall_ClearTrace();
    ASSERT_EQ(gMapManager.RequestCameraChange(EdgeDirection::Right, nullptr, -1), 1);
    EndOfFrame();
    EXPECT_EQ(gMapManager.camera, 2);
    EXPECT_EQ(gMapManager.transitionKind, 1);
    // The right neighbour became the current camera with its loaded data; the old current is now the left one.
    EXPECT_EQ(gMapManager.cameras[0], right);
    ASSERT_NE(gMapManager.cameras[3], nullptr);
    EXPECT_EQ(gMapManager.cameras[3]->number, 1);
    // Same path and area: the door lives on, and the lines were not rebuilt.
    ASSERT_EQ(Live<Door>().size(), 1u);
    EXPECT_EQ(Live<Door>()[0], door);
    const std::vector<std::string>& trace = Trace();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "lines"), 0);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "load-level"), 0);
}

TEST_F(MapManagerTest, EdgeWithoutNeighbourOrExitSchedulesNothing)
{
    Enter(1, 2, 1);
    // Camera 1 is in the top left cell, so left and up both leave the grid, and with no mover
    // there is no exit to fall back on.
    EXPECT_EQ(gMapManager.RequestCameraChange(EdgeDirection::Left, nullptr, -1), 0);
    EXPECT_EQ(gMapManager.RequestCameraChange(EdgeDirection::Up, nullptr, -1), 0);
    EXPECT_EQ(gMapManager.pending, 0);
}

TEST_F(MapManagerTest, RecordsAreMadeOncePerVisitAndAgainOnTheNext)
{
    Enter(1, 2, 1);
    ASSERT_EQ(Live<Door>().size(), 1u);
    EXPECT_TRUE(DoorRecord().Has(MapRecordFlag::Created));
    EXPECT_TRUE(DoorRecord().Has(MapRecordFlag::Done));

    // A forced change to the same place keeps the door and makes no second one.
    Change(1, 2, 1, 1);
    EXPECT_EQ(Live<Door>().size(), 1u);

    // Another path: the door dies and its record's marks are cleared; back again, it is made anew.
    Change(1, 1, 1);
    EXPECT_TRUE(Live<Door>().empty());
    Change(1, 2, 1);
    EXPECT_EQ(Live<Door>().size(), 1u);
}

TEST_F(MapManagerTest, DoneRecordsAreNotRunAgain)
{
    Enter(1, 2, 2);
    gTessuksRescued = 20;
    gTessuksKilled = 0;
    Change(1, 2, 1);
    // If the record ran again on this entry, the count would become 28 - 3 = 25 and the check for
    // 0 would fail.
    gTessuksRescued = 3;
    Change(1, 2, 2);
    // The tally ran on the first visit only (28 - 20), though the camera was entered twice.
    EXPECT_EQ(gTessuksKilled, 0);
    Change(1, 1, 1);
    Change(1, 2, 2);
    EXPECT_EQ(gTessuksKilled, 0);
    MapRecord tally = gPathData->FirstRecordOfCell(1, 0);
    // Holds Done without Created, unlike the door's record, and Done is still set after the trip
    // through path 1.
    EXPECT_TRUE(tally.Has(MapRecordFlag::Done));
    EXPECT_FALSE(tally.Has(MapRecordFlag::Created));
}

TEST_F(MapManagerTest, FirstVisitOfTheTallyCellSetsTheCount)
{
    gTessuksRescued = 20;
    Enter(1, 2, 2);
    EXPECT_EQ(gTessuksKilled, 8);
}

TEST_F(MapManagerTest, RefusedChangesKeepTheOldPlace)
{
    Enter(1, 2, 1);
    Door* door = Live<Door>()[0];
    struct Case
    {
        const char* name;
        int16_t level, path, camera;
        // Tells at which point a case is refused: true when the request is accepted and the change
        // fails at the end of the frame, false when RequestChange itself answers 0.
        bool requested;
    } cases[] = {
        {"camera missing from the grid", 1, 2, 55, true},
        {"path outside the level", 1, 40, 1, false},
        {"level outside the table", 30, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gMapManager.RequestChange(c.level, c.path, c.camera, 0, 0, 0), c.requested ? 1 : 0);
        EndOfFrame();
        EXPECT_EQ(gMapManager.level, 1);
        EXPECT_EQ(gMapManager.path, 2);
        EXPECT_EQ(gMapManager.camera, 1);
        ASSERT_NE(gMapManager.cameras[0], nullptr);
        EXPECT_EQ(gMapManager.cameras[0]->number, 1);
    }
    // The door is of the same place: a refused change does not end it for good.
    EXPECT_EQ(Live<Door>().size(), 1u);
    (void)door;
}

TEST_F(MapManagerTest, MissingArchiveOnAChangePromptsThenGivesUp)
{
    Enter(1, 2, 1);
    std::filesystem::remove(dir / "ne.lvl");
    MapManager_SetDiscPromptLimit(2);
    const DWORD start = timeGetTime();
    Change(2, 1, 1);
    // Two prompts of a second each, not a third.
    const DWORD waited = timeGetTime() - start;
    EXPECT_GE(waited, 2000u);
    EXPECT_LT(waited, 3000u);
    // Unlike a refused change, a missing archive does not bring the old place back: the manager
    // stands in level 2 without a camera record and marks it in levelDataMissing.
    EXPECT_EQ(gMapManager.level, 2);
    EXPECT_EQ(gMapManager.cameras[0], nullptr);
    EXPECT_EQ(gMapManager.levelDataMissing, 1);
    EXPECT_NE(std::string(Resource_LastError()).find("ne.lvl cannot be opened after 2 disc prompts"), std::string::npos)
        << Resource_LastError();
}

TEST_F(MapManagerTest, RestoredLevelKeepsSwitchesAndAsksForMusic)
{
    Enter(1, 2, 1);
    SwitchTable_Set(40, 3);
    const int music = MapCall_MusicRequests();
    gMapManager.restoreLevel = 1;
    Change(1, 2, 1, 1);
    EXPECT_EQ(SwitchTable_Get(40), 3);
    EXPECT_EQ(MapCall_MusicRequests(), music + 1);
    EXPECT_EQ(gMapManager.restoreLevel, 0);
    const std::vector<std::string>& trace = Trace();
    // The trace was not cleared, so both counts include Init: the two loads are Init and the
    // change, while the single clearing belongs to Init and left switch 40 alone.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "load-level"), 2);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "clear-switches"), 1);
}

TEST_F(MapManagerTest, RequestToTheCurrentPlaceWithoutForceDoesNothing)
{
    Enter(1, 2, 1);
    EXPECT_EQ(gMapManager.RequestChange(1, 2, 1, 0, 0, 0), 0);
    EXPECT_EQ(gMapManager.pending, 0);
    EXPECT_EQ(gMapManager.RequestChange(1, 2, 1, 5, 0, 1), 1);
    EXPECT_EQ(gChangeFlash, 1);
}

// Adds two map exits to the path that the tests enter, so that a step off the screen can be
// decided by the mover's position instead of the grid neighbour.
class MapExitTest : public MapManagerTest
{
protected:
    void Describe(std::vector<PathDescription>* mi, std::vector<PathDescription>* ne) override
    {
        MapManagerTest::Describe(mi, ne);
        PathRecordDesc good = PathRecord_MapExit(MapRect{300, 0, 374, 259}, 2, 1, 2, 0, 1, 0);
        good.cellX = 0;
        good.cellY = 0;
        PathRecordDesc bad = PathRecord_MapExit(MapRect{0, 0, 60, 40}, 2, 9, 2, 0, 1, 0);
        bad.cellX = 0;
        bad.cellY = 0;
        (*mi)[1].records.push_back(bad);
        (*mi)[1].records.push_back(good);
    }
};

TEST_F(MapExitTest, ExitTakesTheMoverToItsTargetAndBadExitsAreIgnored)
{
    Enter(1, 2, 1);
    MapCall_SetPositionSource(&SteeredPosition);
    auto* steered = new Steered;
    // (10, 10) lies in the bad exit's rectangle of 0 to 60 by 0 to 40. With that exit ignored and
    // no camera to the left, the request answers 0.
    steered->x = 10 * 65536;
    steered->y = 10 * 65536;
    EXPECT_EQ(gMapManager.RequestCameraChange(EdgeDirection::Left, steered, -1), 0);

    // (350, 100) lies in the good exit, and a right neighbour exists too; the target level 2 below
    // shows that the exit goes first.
    steered->x = 350 * 65536;
    steered->y = 100 * 65536;
    ASSERT_EQ(gMapManager.RequestCameraChange(EdgeDirection::Right, steered, -1), 1);
    EXPECT_EQ(gMapManager.nextLevel, 2);
    EXPECT_EQ(gMapManager.requestedKind, 2); // transition index 1
    EndOfFrame();
    EXPECT_EQ(gMapManager.level, 2);
    EXPECT_EQ(gMapManager.camera, 2);
    EXPECT_EQ(gMapManager.transitionKind, 2);
}

TEST_F(MapExitTest, SteeredCharacterDyingInThePassesIsNeverUsedAndControlGoesBack)
{
    Enter(1, 2, 1);
    MapCall_SetPositionSource(&SteeredPosition);
    auto* steered = new Steered;
    steered->x = 350 * 65536;
    steered->y = 100 * 65536;
    steered->dies = true;
    gControlledCharacter = steered;
    ASSERT_EQ(gMapManager.RequestCameraChange(EdgeDirection::Right, steered, -1), 1);
    EndOfFrame();
    // The manager must drop the pointer before the object is deleted, or the later steps would
    // work on freed memory.
    EXPECT_EQ(gMapManager.mover, nullptr);
    EXPECT_EQ(gControlledCharacter, nullptr); // no hero: nobody steers
    // Without the mover no exit is looked up: the neighbour on the right is entered.
    EXPECT_EQ(gMapManager.level, 1);
    EXPECT_EQ(gMapManager.camera, 2);
}

TEST_F(MapManagerTest, DirectionOfPointAndViewQueries)
{
    Enter(1, 2, 1);
    const int32_t u = 65536;
    struct Case
    {
        const char* name;
        int32_t x, y;
        // Slot in cameras: 0 for the current one, 1 to 4 for a neighbour, -1 for no camera there.
        int16_t want;
    } cases[] = {
        {"inside", 100 * u, 100 * u, 0},
        {"5 right of the view, in the gap", 373 * u, 100 * u, 0},
        {"10 right, in the right view", 378 * u, 100 * u, 4},
        {"left of the grid, no camera", -10 * u, 100 * u, -1},
        {"below, in the camera below", 100 * u, 300 * u, 2},
        {"right and below the right view", 378 * u, 250 * u, -1},
    };
    // A view is 368 wide in a cell of 375, which leaves a gap of 7. So 373 is in the gap and
    // counts as the current camera, while 378 is 3 units into the right view.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gMapManager.DirectionOfPoint(1, 2, c.x, c.y), c.want);
    }
    EXPECT_EQ(gMapManager.DirectionOfPoint(1, 1, 100 * u, 100 * u), -1);
    // The last argument widens the view by a margin that takes in 5 units to the left but not 7;
    // with 0 the same point at -5 is outside.
    EXPECT_TRUE(gMapManager.IsPointInCamera(1, 2, -5 * u, 10 * u, 1));
    EXPECT_FALSE(gMapManager.IsPointInCamera(1, 2, -7 * u, 10 * u, 1));
    EXPECT_FALSE(gMapManager.IsPointInCamera(1, 2, -5 * u, 10 * u, 0));
    MapRect rect{};
    EXPECT_EQ(gMapManager.GetNeighbourRect(4, &rect), 1);
    EXPECT_EQ(rect.left, 375);
    EXPECT_EQ(rect.right, 375 + 368);
    EXPECT_EQ(gMapManager.GetNeighbourRect(3, &rect), 0);
    // 7 is no neighbour slot, and the answer 0 must come before the null rectangle is written to.
    EXPECT_EQ(gMapManager.GetNeighbourRect(7, nullptr), 0);
    EventBoard_Post(Event::Reset, gMapManager.cameras[0] ? gCameraBackground : nullptr);
    // A posted event can be read only after the flip; then Reset is answered although the
    // rectangle lies inside the view.
    EventBoard_Flip();
    EXPECT_EQ(gMapManager.SideOfRect(MapRect{10, 10, 20, 20}), CameraSide::Reset);
}

TEST_F(MapManagerTest, MovieNumbersSplitIntoDecimalPairs)
{
    Enter(1, 2, 1);
    gMapManager.movieId = 7;
    auto* one = static_cast<CameraTransition*>(gMapManager.CreateMovieTransition(nullptr, 1));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->movieCount, 1);
    EXPECT_STREQ(one->movieFiles[0], "MIMV07.STR");
    // 1203 / 100 = 12 and 1203 % 100 = 3, stored in that order.
    gMapManager.movieId = 1203;
    auto* two = static_cast<CameraTransition*>(gMapManager.CreateMovieTransition(nullptr, 1));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->movieCount, 2);
    EXPECT_STREQ(two->movieFiles[0], "MIMV12.STR");
    EXPECT_STREQ(two->movieFiles[1], "MIMV03.STR");
    // Splits into 1, 2 and 3: the leading pair loses its zero in the number, so five digits still
    // make three movies.
    gMapManager.movieId = 10203;
    auto* three = static_cast<CameraTransition*>(gMapManager.CreateMovieTransition(nullptr, 1));
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->movieCount, 3);
    EXPECT_STREQ(three->movieFiles[2], "MIMV03.STR");
    // Movies the level lacks make no transition: 100 as one movie, 0 inside a pair, a number past the table.
    for (uint16_t bad : {uint16_t(100), uint16_t(1200), uint16_t(1299)}) {
        SCOPED_TRACE(bad);
        // 1299 splits into 12 and 99; one movie that the level lacks is enough to refuse the whole
        // transition.
        gMapManager.movieId = bad;
        EXPECT_EQ(gMapManager.CreateMovieTransition(nullptr, 1), nullptr);
    }
}

TEST_F(MapManagerTest, InitWithoutDataEntersThePlaceEmpty)
{
    std::filesystem::remove(dir / "mi.lvl");
    gMapManager.Init(1, 2, 1, 0, 0, 0);
    EXPECT_EQ(gMapManager.level, 1);
    EXPECT_EQ(gMapManager.path, 2);
    EXPECT_EQ(gMapManager.camera, 1);
    EXPECT_EQ(gMapManager.pending, 0);
    EXPECT_EQ(gMapManager.cameras[0], nullptr);
}

} // namespace
