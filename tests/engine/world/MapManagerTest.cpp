// The map manager on data-kit levels: the change order, camera records, objects per visit, refusals, queries and
// what it draws.
#include "PSXEmu/LIBGPU_compsprite.h"
#include "PSXEmu/PSXEMU.h"
#include "engine/core/Creature.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/world/LevelInfo.h"
#include "engine/sound/MusicController.h"
#include "engine/state/QuikSave.h"
#include "engine/resources/ResourceLoaderCalls.h"
#include "engine/core/Shell.h"
#include "engine/sound/Sound.h"
#include "effects/CameraTransition.h"
#include "mechanisms/Door.h"
#include "effects/EffectAnimation.h"
#include "effects/ForegroundOverlay.h"
#include "tests/engine/MapFixture.h"
#include "tests/harness/EngineHarness.h"
#include "tools/datakit/AnimWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// Drives gMapManager over data-kit levels and reads back the place, the camera slots, the live
// objects, the engine globals and the trace of steps. A test first settles on a place through
// Init, then queues a request and lets the end of the frame carry it out, so checks on the new
// place have to follow EndOfFrame or a stepped frame. Derived fixtures add a video memory for
// pixel checks and extra map exits for the exit lookup. The engine globals are shared state, which
// is why the helper objects and fixtures register and unregister themselves there.
class MapManagerTest : public MapFixture
{
protected:
    // Init enters the place at once, without a request or an end of frame. Path is not asserted
    // here, so a test that depends on it checks it itself.
    void Enter(int16_t level, int16_t path, int16_t camera)
    {
        gMapManager.Init(level, path, camera, 0, 0, 0);
        ASSERT_EQ(gMapManager.level, level);
        ASSERT_EQ(gMapManager.camera, camera);
    }
    // A request for the place already current returns 0 unless force is set, and the assert on 1
    // would then fail; tests that re-enter the same place therefore pass force 1.
    void Change(int16_t level, int16_t path, int16_t camera, int16_t force = 0)
    {
        ASSERT_EQ(gMapManager.RequestChange(level, path, camera, 0, 0, force), 1);
        EndOfFrame();
    }
    // Looks the record up anew on each call, so it reads the first record of cell (0, 0) of
    // whatever path gPathData is bound to. That is the door only while level 1, path 2 is current.
    static MapRecord DoorRecord() { return gPathData->FirstRecordOfCell(0, 0); }
};

// An object that steers: it has a position for the map-exit lookup and dies in the change passes when asked.
class Steered : public GameObject
{
public:
    Steered() : GameObject(1, 0) {}
    // Replaces the base reaction to a change, so the object lives on unless dies is set. It only
    // marks itself; removing it is left to the engine.
    void OnCameraChange() override
    {
        if (dies) {
            flags |= ObjectFlag::Dead;
        }
    }
    bool dies = false;
    // Position in 16.16 fixed point: 350 units is stored as 350 * 65536.
    int32_t x = 0;
    int32_t y = 0;
};

// The hero as the engine sees him: a creature that lives through every change.
class Hero : public Creature
{
public:
    // The inner cast picks the GameObject base and the outer one merely relabels that address as
    // Kiv. No Kiv object stands behind gHero, so the tests must stay on paths that treat him as a
    // GameObject or Creature.
    Hero() : Creature(0) { gHero = reinterpret_cast<Kiv*>(static_cast<GameObject*>(this)); }
    // Puts the no-hero value back, so that nothing run after this object is gone finds its address
    // in gHero.
    ~Hero() override { gHero = kNoHero; }
    // Left empty on purpose: the hero must not react to the passes, or he would not be there to be
    // placed on the new path.
    void OnCameraChange() override {}
};

// Position source for MapCall_SetPositionSource. The cast gives null for a null pointer and for
// other object types; the function then returns false and leaves x and y unwritten.
bool SteeredPosition(const GameObject* object, Fixed16* x, Fixed16* y)
{
    auto* s = dynamic_cast<const Steered*>(object);
    if (!s) {
        return false;
    }
    *x = Fx16(s->x);
    *y = Fx16(s->y);
    return true;
}

TEST_F(MapManagerTest, InitEntersThePlaceWithItsCamerasLinesAndObjects)
{
    Enter(1, 2, 1);
    // Init has completed the change itself, so nothing is left waiting for an end of frame.
    EXPECT_EQ(gMapManager.pending, 0);
    EXPECT_EQ(gMapManager.gridX, 0);
    EXPECT_EQ(gMapManager.gridY, 0);
    EXPECT_EQ(gMapManager.cameraX, 0);
    EXPECT_EQ(gMapManager.areaId, LevelInfo_GetPathEntry(1, 2)->areaId);
    // Slot 0 holds the current camera; slots 1 to 4 hold the neighbours above, below, left and
    // right. A slot is null where the grid has no camera.
    ASSERT_NE(gMapManager.cameras[0], nullptr);
    EXPECT_TRUE(gMapManager.cameras[0]->IsLoaded());
    EXPECT_NE(gMapManager.cameras[0]->bits, nullptr);
    // The id joins path and camera number: 2 * 100 + 1 = 201, which matches P02 and C01 in the
    // file name.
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
    // The first change's transition is the instant kind: made, holding the freeze, and dead at once.
    EXPECT_EQ(Harness_ObjectsOfType(ObjectType::CameraTransition).size(), 1u);
    EXPECT_EQ(gFreezeCounter, 1);
    EXPECT_EQ(ResourceHeap_CheckIntegrity(), "");
}

TEST_F(MapManagerTest, LevelChangeRunsTheStepsInOrder)
{
    Enter(1, 2, 1);
    // A non-zero switch makes the clear-switches step visible by its effect as well as by its name
    // in the trace.
    SwitchTable_Set(40, 3);
    // Drops the steps that Init recorded, so that the trace compared below belongs to this one
    // change.
    MapCall_ClearTrace();
    Change(2, 1, 2);
    // The passes run before unload-level, so objects of the old place react while its data is
    // still resident. Likewise bind comes before lines and create, which work from the newly bound
    // path, and the transition comes last, over a finished place.
    const std::vector<std::string> expected = {"update",         "passes", "unload-level", "load-level",
                                               "clear-switches", "bind",   "camera",       "lines",
                                               "load-cameras",   "create", "transition"};
    EXPECT_EQ(Trace(), expected);
    EXPECT_EQ(gMapManager.level, 2);
    EXPECT_EQ(gMapManager.path, 1);
    EXPECT_EQ(gMapManager.camera, 2);
    EXPECT_EQ(gMapManager.gridX, 1);
    // Camera 2 is in grid column 1, so its left edge is one cell width, in 16.16 fixed point.
    EXPECT_EQ(gMapManager.cameraX, kCameraCellWidth * 65536);
    ASSERT_NE(gCollisionLines->GetLine(1), nullptr);
    EXPECT_EQ(gCollisionLines->GetLine(0)->y1, 100);
    EXPECT_EQ(gCollisionLines->GetLine(1)->y1, 150);
    EXPECT_EQ(SwitchTable_Get(40), 0);
    EXPECT_EQ(gSoundBanks, kLevelInfo[2].soundBanks) << "the new level's banks are the ones loaded";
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
    // No mover is passed, so the neighbour decides: from camera 1 in cell (0, 0) down to camera 4
    // in cell (0, 1).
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
    // One update for each of the three requests, since each was given a frame of its own to be
    // carried out in.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "update"), 3);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "lines"), 2);      // the path and the level change
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "load-level"), 1); // the level change only
    // The camera change's band transition lives through the later changes and runs out in its 8 bands.
    Harness_StepFrames(10);
    EXPECT_EQ(gFreezeCounter, 0);
    EXPECT_EQ(ResourceHeap_CheckIntegrity(), "");
}

TEST_F(MapManagerTest, CameraChangeKeepsPathObjectsAndReusesNeighbourRecords)
{
    Enter(1, 2, 1);
    ASSERT_EQ(Live<Door>().size(), 1u);
    // Kept for comparing addresses only. The door may be destroyed by the change, so the pointer
    // must not be followed afterwards.
    Door* door = Live<Door>()[0];
    // Remembering the record's address lets the test tell a record moved between slots from one
    // loaded a second time.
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
    // Same path and area: the lines were not rebuilt. Doors end at every camera change and leave their record
    // to be made again.
    EXPECT_TRUE(Live<Door>().empty() || Live<Door>()[0] != door);
    EXPECT_FALSE(DoorRecord().Has(MapRecordFlag::Created));
    const std::vector<std::string>& trace = Trace();
    // The trace was cleared after Enter, so these counts see the camera change alone.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "lines"), 0);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "load-level"), 0);
}

TEST_F(MapManagerTest, EdgeWithoutNeighbourOrExitSchedulesNothing)
{
    Enter(1, 2, 1);
    // Without a mover there is no position to look up an exit with, so only the neighbour slots
    // count. Camera 1 is in the corner cell (0, 0) and has no neighbour to the left or above.
    EXPECT_EQ(gMapManager.RequestCameraChange(EdgeDirection::Left, nullptr, -1), 0);
    EXPECT_EQ(gMapManager.RequestCameraChange(EdgeDirection::Up, nullptr, -1), 0);
    EXPECT_EQ(gMapManager.pending, 0);
}

TEST_F(MapManagerTest, RecordsAreMadeOncePerVisitAndAgainOnTheNext)
{
    Enter(1, 2, 1);
    ASSERT_EQ(Live<Door>().size(), 1u);
    // Created and Done are separate marks: a record with a live object carries both, while one
    // that ran without leaving an object carries Done alone, as the tally does further down.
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
    // Enter has already run the tally, so this 0 is a marker: any later run would overwrite it.
    gTessuksKilled = 0;
    Change(1, 2, 1);
    // A second run would now give 28 - 3 = 25, which could not be mistaken for the 0 put there
    // above.
    gTessuksRescued = 3;
    Change(1, 2, 2);
    // The tally ran on the first visit only (28 - 20), though the camera was entered twice.
    EXPECT_EQ(gTessuksKilled, 0);
    // Leaving the path and coming back is the harder case: a door is made again after this, but a
    // record that is Done without a live object stays done.
    Change(1, 1, 1);
    Change(1, 2, 2);
    EXPECT_EQ(gTessuksKilled, 0);
    MapRecord tally = gPathData->FirstRecordOfCell(1, 0);
    EXPECT_TRUE(tally.Has(MapRecordFlag::Done));
    EXPECT_FALSE(tally.Has(MapRecordFlag::Created));
}

TEST_F(MapManagerTest, FirstVisitOfTheTallyCellSetsTheCount)
{
    // Set before Enter because the tally runs inside Init: 28 - 20 = 8.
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
        // True where RequestChange accepts the request and the refusal comes only at the end of
        // the frame, as for camera 55. A path or level out of range is turned down at once with 0.
        bool requested;
    } cases[] = {
        {"camera missing from the grid", 1, 2, 55, true},
        {"path outside the level", 1, 40, 1, false},
        {"level outside the table", 30, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one manager, so each also shows that the refusal before it left a place
        // from which requests still work.
        EXPECT_EQ(gMapManager.RequestChange(c.level, c.path, c.camera, 0, 0, 0), c.requested ? 1 : 0);
        EndOfFrame();
        EXPECT_EQ(gMapManager.level, 1);
        EXPECT_EQ(gMapManager.path, 2);
        EXPECT_EQ(gMapManager.camera, 1);
        ASSERT_NE(gMapManager.cameras[0], nullptr);
        EXPECT_EQ(gMapManager.cameras[0]->number, 1);
    }
    // The door is of the same place: a refused change does not end it for good, its record makes it again.
    EXPECT_FALSE(DoorRecord().Has(MapRecordFlag::Created));
    (void)door;
}

TEST_F(MapManagerTest, MissingArchiveOnAChangePromptsThenGivesUp)
{
    Enter(1, 2, 1);
    // Removed after Enter, so level 1 is loaded and only the change to level 2 meets the missing
    // archive.
    std::filesystem::remove(dir / "ne.lvl");
    MapManager_SetDiscPromptLimit(2);
    const DWORD start = timeGetTime();
    Change(2, 1, 1);
    // Two prompts of a second each, not a third.
    const DWORD waited = timeGetTime() - start;
    EXPECT_GE(waited, 2000u);
    EXPECT_LT(waited, 3000u);
    // Unlike a refused change, this one goes through: the manager stands on level 2 with no camera
    // record and with levelDataMissing set.
    EXPECT_EQ(gMapManager.level, 2);
    EXPECT_EQ(gMapManager.cameras[0], nullptr);
    EXPECT_EQ(gMapManager.levelDataMissing, 1);
    EXPECT_NE(std::string(Resource_LastError()).find("ne.lvl cannot be opened after 2 disc prompts"), std::string::npos)
        << Resource_LastError();
}

TEST_F(MapManagerTest, RestoredLevelKeepsSwitchesAndRestartsTheMusic)
{
    Enter(1, 2, 1);
    SwitchTable_Set(40, 3);
    ASSERT_EQ(Music_Create(), 1);
    auto* guard = new Steered;
    // Moves the music off its background state first; otherwise the None expected after the change
    // would prove nothing.
    Music_Request(MusicMood::Tension, guard, 0, 0);
    ASSERT_EQ(Music_GetState(nullptr, nullptr, nullptr), int16_t(MusicMood::Tension));
    // Has to be set before the change, which uses it once and puts it back to 0.
    gMapManager.restoreLevel = 1;
    Change(1, 2, 1, 1);
    EXPECT_EQ(SwitchTable_Get(40), 3);
    EXPECT_EQ(Music_GetState(nullptr, nullptr, nullptr), int16_t(MusicMood::None)) << "back to the background";
    EXPECT_NE(gMusicController->musicFlags & MusicFlag::MoodChanged, 0);
    EXPECT_EQ(gMapManager.restoreLevel, 0);
    const std::vector<std::string>& trace = Trace();
    // The trace was not cleared, so Enter counts too: it gives one load-level and the only
    // clear-switches, and the restored change adds the second load-level.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "load-level"), 2);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "clear-switches"), 1);
}

TEST_F(MapManagerTest, CameraChangeEmptiesTheForegroundLayerSets)
{
    Enter(1, 2, 1);
    ASSERT_NE(gCameraBackground, nullptr);
    for (int layer = 0; layer < 4; ++layer) {
        // The corners are inclusive, so 0..639 by 0..239 marks the whole 640 x 240 picture in each
        // of the four layers.
        gCameraBackground->MarkLayerDirty(0, 0, 639, 239, layer);
    }
    gCameraBackground->MarkDirtyNow(0, 0, 31, 15);
    ASSERT_EQ(gMapManager.RequestCameraChange(EdgeDirection::Right, nullptr, -1), 1);
    EndOfFrame();
    ASSERT_EQ(gMapManager.camera, 2);
    // Starts at the first layer set: the sets before it are not part of this promise. Stepping by
    // the tile size visits each tile once.
    for (int set = kCameraSetLayer0; set < kCameraSetCount; ++set) {
        for (int y = 0; y < 240; y += kCameraTileHeight) {
            for (int x = 0; x < 640; x += kCameraTileWidth) {
                ASSERT_EQ(gCameraBackground->IsTileDirty(set, x, y), 0) << set << " " << x << "," << y;
            }
        }
    }
}

TEST_F(MapManagerTest, HeroOnTheNewPathFindsHisFloorAgain)
{
    Enter(1, 1, 1);
    auto* hero = new Hero;
    // A line that belongs to no loaded path, so that a changed floorLine can only come from a new
    // lookup. Static, so the address stays valid for as long as the hero may hold it.
    static CollisionLine oldFloor{};
    hero->floorLine = &oldFloor;
    // He is put on the path about to be entered while the manager is still on path 1; this match
    // is what makes the change look for his floor.
    hero->level = 1;
    hero->path = 2;
    hero->x = 100 * 65536;
    hero->y = 195 * 65536;
    Change(1, 2, 1);
    EXPECT_EQ(hero->y, 200 * 65536) << "on the new path's line, 5 below him";
    EXPECT_EQ(hero->floorLine, gCollisionLines->GetLine(0));

    // On another path than the one entered he is left where he is.
    hero->y = 195 * 65536;
    // His path is still 2, so entering path 1 does not concern him.
    Change(1, 1, 1);
    EXPECT_EQ(hero->y, 195 * 65536);
}

TEST_F(MapManagerTest, RequestToTheCurrentPlaceWithoutForceDoesNothing)
{
    Enter(1, 2, 1);
    EXPECT_EQ(gMapManager.RequestChange(1, 2, 1, 0, 0, 0), 0);
    EXPECT_EQ(gMapManager.pending, 0);
    // With force the same place is accepted, and gChangeFlash is already set by the request: no
    // end of frame has run before the check below.
    EXPECT_EQ(gMapManager.RequestChange(1, 2, 1, 5, 0, 1), 1);
    EXPECT_EQ(gChangeFlash, 1);
}

// The map manager over a video memory and the display buffers, for what it draws.
class MapDisplayTest : public MapManagerTest
{
protected:
    void SetUp() override
    {
        MapManagerTest::SetUp();
        PSXEMU_Init(0);
        ASSERT_EQ(PSXEMU_SetDispType(DISPTYPE_RGB555), 0);
        ASSERT_EQ(PSXEMU_VideoAlloc(), 0);
        gDisplayBuffers.Init();
        CompSprite_Install();
    }
    // The base fixture goes down first, so the video memory still exists while it cleans up.
    void TearDown() override
    {
        MapManagerTest::TearDown();
        PSXEMU_VideoRelease();
    }
    // Video memory is row-major with kVramWidth pixels to a row; y is multiplied by that and not
    // by the 640 of the frame.
    static uint16_t Pixel(int x, int y) { return _psxemu_videomem.memory[size_t(y) * kVramWidth + size_t(x)]; }
    // Fills the 640 x 240 frame at the origin row by row, as the rows of the video memory are
    // wider than the frame.
    static void FillFrame(uint16_t pixel)
    {
        for (int y = 0; y < 240; ++y) {
            std::fill_n(&_psxemu_videomem.memory[size_t(y) * kVramWidth], 640, pixel);
        }
    }
    // Packs three five-bit fields so that each code the icon uses has its own colour. Code 5 gives
    // 5, 15 and 31 - 5 = 26, together 0x69E5; code 0 stays 0.
    static uint16_t IconConsoleColour(int code)
    {
        return code == 0 ? uint16_t(0) : uint16_t((code % 32) | ((code * 3) % 32) << 5 | (31 - code % 32) << 10);
    }
    // Runs the colour through the emulator's own conversion, because Pixel returns the native
    // format and not the console's.
    static uint16_t IconColour(int code)
    {
        const ConsolePixel console = IconConsoleColour(code);
        NativePixel native = 0;
        PSXEMU_ConvertToNative(&console, &native, 1);
        return native;
    }
    // 'Anim' 8010 with frame set 900: one 50 x 38 frame of 6-bit runs, point 0 (-25, -19), a colour per band of
    // ten columns. Put resident as the start-up would have loaded it.
    static void PutLoadingIcon()
    {
        AnimWriter w;
        ASSERT_TRUE(w.ReserveSet(900, 1));
        std::vector<uint16_t> palette(64);
        for (int i = 0; i < 64; ++i) {
            palette[size_t(i)] = IconConsoleColour(i);
        }
        const uint32_t rowBytes = FrameCodec_RowBytes(50, 8);
        std::vector<uint8_t> pixels(rowBytes * 38);
        for (int y = 0; y < 38; ++y) {
            for (int x = 0; x < 50; ++x) {
                // Columns 0 to 9 get code 1 and columns 40 to 49 code 5. Code 0 is never used, so
                // every icon pixel has a colour of its own. Rows are addressed by rowBytes, which
                // need not equal the width of 50.
                pixels[size_t(y) * rowBytes + size_t(x)] = uint8_t(1 + x / 10);
            }
        }
        AnimWriterFrame frame;
        frame.image = w.AddImage(w.AddPalette(palette), 50, 38, 8, FrameCompression::Runs6, pixels);
        ASSERT_NE(frame.image, 0u);
        frame.points = {{-25, -19}, {0, 0}, {0, 0}};
        ASSERT_TRUE(w.AddSet(900, 1, 0, false, {frame}));
        ResourceHandle icon = ResourceHeap_Alloc(kResourceTypeAnim, kLoadingIconAnimId, uint32_t(w.Bytes().size()));
        ASSERT_NE(icon, nullptr);
        std::memcpy(ResourceHeap_Data(icon), w.Bytes().data(), w.Bytes().size());
        LoadingIcon_Load(); // finds it, takes its own reference
        // Gives up the reference from the allocation; the one taken by LoadingIcon_Load keeps the
        // icon resident.
        ResourceHeap_Release(icon);
    }
    // x 320 display units is frame pixel 556; point 0 puts the quad's corner at (532, 202). The quad spans 49 x 37,
    // so that many texels are drawn.
    static bool IconDrawn()
    {
        for (int r = 0; r < 37; ++r) {
            for (int c = 0; c < 49; ++c) {
                // The band follows from the column as in the icon's data: column 0 expects code 1,
                // column 48 expects 1 + 48 / 10 = 5.
                if (Pixel(532 + c, 202 + r) != IconColour(1 + c / 10)) {
                    return false;
                }
            }
        }
        return true;
    }
};

TEST_F(MapDisplayTest, LoadingIconIsDrawnAtTheBottomRightOfTheFrame)
{
    Enter(1, 2, 1);
    // Takes the colour from the frame itself in native format. The fill then makes any pixel drawn
    // outside the icon stand out.
    const uint16_t black = Pixel(600, 100);
    FillFrame(black);
    gLoadingIconShown = 0;
    LoadingIcon_Show();
    EXPECT_EQ(gLoadingIconShown, 0) << "nothing to show before the icon is loaded";
    EXPECT_FALSE(IconDrawn());

    PutLoadingIcon();
    LoadingIcon_Show();
    EXPECT_EQ(gLoadingIconShown, 1);
    EXPECT_TRUE(IconDrawn());
    // Probes one pixel left of, above and right of the icon; the right one is at 532 + 49 = 581.
    EXPECT_EQ(Pixel(531, 210), black);
    EXPECT_EQ(Pixel(532, 201), black);
    EXPECT_EQ(Pixel(581, 210), black);
    // The frame's own ordering table is left alone.
    const uint32_t* ot = gDisplayBuffers.CurrentOrderTable();
    // In an untouched table each entry links to the next, so a primitive left in it would break
    // the chain. The last entry has no successor and is not compared.
    for (int i = 0; i + 1 < gDisplayBuffers.layerCount; ++i) {
        ASSERT_EQ(ot[i], Arena_AddrOf(ot + i + 1)) << i;
    }
}

TEST_F(MapDisplayTest, LevelChangeShowsTheLoadingIconAndACameraChangeDoesNot)
{
    Enter(1, 2, 1);
    PutLoadingIcon();
    const uint16_t black = Pixel(600, 100);
    FillFrame(black);
    Change(2, 1, 1);
    // The flag is cleared with the change, but the pixels remain in the frame, so the drawing can
    // still be checked here.
    EXPECT_TRUE(IconDrawn());
    EXPECT_EQ(gLoadingIconShown, 0) << "cleared once the change is done";

    // Wipes out the icon left by the level change; without this the second check would find the
    // old one.
    FillFrame(black);
    ASSERT_EQ(gMapManager.RequestCameraChange(EdgeDirection::Right, nullptr, -1), 1);
    EndOfFrame();
    ASSERT_EQ(gMapManager.camera, 2);
    EXPECT_FALSE(IconDrawn());
}

TEST_F(MapDisplayTest, FlashFrameDrawsTheDrawnObjectsOverTheBackground)
{
    Enter(1, 2, 1);
    PutLoadingIcon();
    ResourceHandle art = ResourceHeap_Find(kResourceTypeAnim, kLoadingIconAnimId, 0, 0);
    auto* drawn = new EffectAnimation(115 * 65536, 100 * 65536, 900, 50, 38, art);
    ASSERT_FALSE(drawn->Has(ObjectFlag::ConstructionFailed));
    auto* gone = new EffectAnimation(230 * 65536, 100 * 65536, 900, 50, 38, art);
    // Marked dead but not removed, so the drawing code has to test the flag to leave it out.
    gone->flags |= ObjectFlag::Dead;
    gShellState.noSkip = 1;
    // Any spot that the flash frame fails to redraw keeps this value.
    FillFrame(0x1234);
    MapCall_DrawFlashFrame();
    // x 115 units is frame pixel 200; the frame's point 0 puts the quad's corner at (176, 82).
    EXPECT_EQ(Pixel(176 + 5, 82 + 5), IconColour(1));
    EXPECT_EQ(Pixel(176 + 45, 82 + 30), IconColour(5));
    // 230 units is frame pixel 400, twice the 200 of the live object, so the dead one's corner
    // would have been at 376.
    EXPECT_NE(Pixel(376 + 5, 82 + 5), IconColour(1)) << "dead objects are not drawn";
    EXPECT_EQ(Pixel(600, 20), Pixel(600, 20 + 272)) << "the background is redrawn around them";
    gShellState.noSkip = 0;
}

TEST_F(MapDisplayTest, MovieFirstChangeShowsAndReactivatesTheBackground)
{
    Enter(1, 2, 1);
    ASSERT_NE(gCameraBackground, nullptr);
    gCameraBackground->active = 0; // as the movie screens leave it
    FillFrame(0x1234);
    // Written out because Change passes 0 for the fourth and fifth arguments, and this case needs
    // them set.
    ASSERT_EQ(gMapManager.RequestChange(1, 2, 2, 11, 7, 0), 1);
    EndOfFrame();
    ASSERT_EQ(gMapManager.camera, 2);
    EXPECT_EQ(gCameraBackground->active, 1);
    for (int y = 0; y < 240; y += kCameraTileHeight) {
        for (int x = 0; x < 640; x += kCameraTileWidth) {
            // Every tile of the set in use must be marked, or parts of the old picture would stay
            // on the screen.
            ASSERT_NE(gCameraBackground->IsTileDirty(gCameraBackground->currentSet, x, y), 0) << x << "," << y;
        }
    }
    // The frame shows the new picture at once.
    for (int y = 0; y < 240; y += 7) {
        // Steps of 7 and 13 thin the frame to 35 x 50 = 1750 samples. Each is compared with the
        // picture held 272 rows lower in video memory.
        for (int x = 0; x < 640; x += 13) {
            ASSERT_EQ(Pixel(x, y), Pixel(x, y + 272)) << x << "," << y;
        }
    }
}

class MapExitTest : public MapManagerTest
{
protected:
    void Describe(std::vector<PathDescription>* mi, std::vector<PathDescription>* ne) override
    {
        // Runs first, because the records are appended to the second path it describes, path 2 of
        // level 1.
        MapManagerTest::Describe(mi, ne);
        // Leads to level 2, path 1, camera 2 with transition index 1 and scale field 0. It covers
        // the right part of camera 1's view, so going right from there meets the exit and a
        // neighbour camera at once.
        PathRecordDesc good = PathRecord_MapExit(MapRect{300, 0, 374, 259}, 2, 1, 2, 0, 1, 0);
        good.cellX = 0;
        good.cellY = 0;
        // Path 9 does not exist in level 2, so an exit found here must not be followed.
        PathRecordDesc bad = PathRecord_MapExit(MapRect{0, 0, 60, 40}, 2, 9, 2, 0, 1, 0);
        bad.cellX = 0;
        bad.cellY = 0;
        // Same target as the first exit, but with scale field 1, and in a rectangle that overlaps
        // neither of the others.
        PathRecordDesc half = PathRecord_MapExit(MapRect{100, 0, 150, 40}, 2, 1, 2, 0, 1, 1);
        half.cellX = 0;
        half.cellY = 0;
        (*mi)[1].records.push_back(bad);
        (*mi)[1].records.push_back(good);
        (*mi)[1].records.push_back(half);
    }
};

TEST_F(MapExitTest, ExitTakesTheMoverToItsTargetAndBadExitsAreIgnored)
{
    Enter(1, 2, 1);
    // Steered is no creature, so the exit lookup can only learn its position through this
    // function.
    MapCall_SetPositionSource(&SteeredPosition);
    auto* steered = new Steered;
    // (10, 10) is inside the bad exit. With that ignored and no camera to the left, nothing is
    // scheduled.
    steered->x = 10 * 65536;
    steered->y = 10 * 65536;
    EXPECT_EQ(gMapManager.RequestCameraChange(EdgeDirection::Left, steered, -1), 0);

    steered->x = 350 * 65536;
    steered->y = 100 * 65536;
    ASSERT_EQ(gMapManager.RequestCameraChange(EdgeDirection::Right, steered, -1), 1);
    // (350, 100) lies in the good exit, which is preferred to the neighbour on the right: camera 2
    // of the same path would have kept level 1.
    EXPECT_EQ(gMapManager.nextLevel, 2);
    EXPECT_EQ(gMapManager.requestedKind, 2); // transition index 1
    EndOfFrame();
    EXPECT_EQ(gMapManager.level, 2);
    EXPECT_EQ(gMapManager.camera, 2);
    EXPECT_EQ(gMapManager.transitionKind, 2);
}

TEST_F(MapExitTest, ExitScaleFieldSetsTheHerosScaleAndLayer)
{
    Enter(1, 2, 1);
    auto* hero = new Hero;
    struct Case
    {
        const char* name;
        int32_t x, y;
        int32_t scale;
        int16_t layer;
    } cases[] = {
        {"field 1: half scale, background layer", 120, 20, 0x8000, 13},
        {"field 0: full scale, foreground layer", 350, 100, 0x10000, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The exit of the previous case led to level 2, so the next one has to go back first.
        if (gMapManager.level != 1) {
            Change(1, 2, 1);
        }
        // The change moved him to level 2 as well; he must be back on the place that holds the
        // exits.
        hero->level = 1;
        hero->path = 2;
        hero->x = c.x * 65536;
        hero->y = c.y * 65536;
        // Starts from the opposite scale, and from a layer that no case expects, so a change that
        // sets nothing fails.
        hero->scale = c.scale == 0x8000 ? 0x10000 : 0x8000;
        hero->anim.layer = 0;
        ASSERT_EQ(gMapManager.RequestCameraChange(EdgeDirection::Right, hero, -1), 1);
        EndOfFrame();
        ASSERT_EQ(gMapManager.level, 2);
        EXPECT_EQ(hero->scale, c.scale);
        EXPECT_EQ(hero->anim.layer, c.layer);
        EXPECT_EQ(hero->level, 2);
    }
}

TEST_F(MapExitTest, SteeredCharacterDyingInThePassesIsNeverUsedAndControlGoesBack)
{
    Enter(1, 2, 1);
    MapCall_SetPositionSource(&SteeredPosition);
    auto* steered = new Steered;
    steered->x = 350 * 65536;
    steered->y = 100 * 65536;
    // He is alive when the request is made and dies only in the passes, between the request and
    // its use.
    steered->dies = true;
    gControlledCharacter = steered;
    ASSERT_EQ(gMapManager.RequestCameraChange(EdgeDirection::Right, steered, -1), 1);
    EndOfFrame();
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
        // 0 is the current view, 1 to 4 the neighbour slot whose view holds the point, -1 none.
        // Views are 368 units wide but 375 apart: 373 falls in the gap and still counts as inside,
        // 378 is past 375 and so in slot 4.
        int16_t want;
    } cases[] = {
        {"inside", 100 * u, 100 * u, 0},
        {"5 right of the view, in the gap", 373 * u, 100 * u, 0},
        {"10 right, in the right view", 378 * u, 100 * u, 4},
        {"left of the grid, no camera", -10 * u, 100 * u, -1},
        {"below, in the camera below", 100 * u, 300 * u, 2},
        {"right and below the right view", 378 * u, 250 * u, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gMapManager.DirectionOfPoint(1, 2, Fx16(c.x), Fx16(c.y)), c.want);
    }
    // The point would be inside the view, but it belongs to path 1 while path 2 is current.
    EXPECT_EQ(gMapManager.DirectionOfPoint(1, 1, Fx16(Units(100)), Fx16(Units(100))), -1);
    // The last argument widens the view by a margin: 5 units outside still counts, 7 does not, and
    // without it 5 is outside too.
    EXPECT_TRUE(gMapManager.IsPointInCamera(1, 2, Fx16(Units(-5)), Fx16(Units(10)), 1));
    EXPECT_FALSE(gMapManager.IsPointInCamera(1, 2, Fx16(Units(-7)), Fx16(Units(10)), 1));
    EXPECT_FALSE(gMapManager.IsPointInCamera(1, 2, Fx16(Units(-5)), Fx16(Units(10)), 0));
    MapRect rect{};
    EXPECT_EQ(gMapManager.GetNeighbourRect(4, &rect), 1);
    EXPECT_EQ(rect.left, 375);
    EXPECT_EQ(rect.right, 375 + 368);
    EXPECT_EQ(gMapManager.GetNeighbourRect(3, &rect), 0);
    // There is no slot 7; the call returns 0 without needing the rectangle.
    EXPECT_EQ(gMapManager.GetNeighbourRect(7, nullptr), 0);
    EventBoard_Post(Event::Reset, gMapManager.cameras[0] ? gCameraBackground : nullptr);
    EventBoard_Flip();
    // The rectangle lies well inside the view, so this answer comes from the posted event and not
    // from its position.
    EXPECT_EQ(gMapManager.SideOfRect(MapRect{10, 10, 20, 20}), CameraSide::Reset);
}

TEST_F(MapManagerTest, MovieNumbersSplitIntoDecimalPairs)
{
    Enter(1, 2, 1);
    gMapManager.movieId = 7;
    auto* one = static_cast<CameraTransition*>(gMapManager.CreateMovieTransition(nullptr, 1));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->movieCount, 1);
    EXPECT_STREQ(one->movies[0].fileName, "MIMV07.STR");
    // Read in pairs of decimal digits from the left: 1203 is 12 and 03, played in that order.
    gMapManager.movieId = 1203;
    auto* two = static_cast<CameraTransition*>(gMapManager.CreateMovieTransition(nullptr, 1));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->movieCount, 2);
    EXPECT_STREQ(two->movies[0].fileName, "MIMV12.STR");
    EXPECT_STREQ(two->movies[1].fileName, "MIMV03.STR");
    // 10203 splits into 1, 02 and 03; the leading pair may have a single digit.
    gMapManager.movieId = 10203;
    auto* three = static_cast<CameraTransition*>(gMapManager.CreateMovieTransition(nullptr, 1));
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->movieCount, 3);
    EXPECT_STREQ(three->movies[2].fileName, "MIMV03.STR");
    // Movies the level lacks make no transition: 100 as one movie, 0 inside a pair, a number past the table.
    for (uint16_t bad : {uint16_t(100), uint16_t(1200), uint16_t(1299)}) {
        SCOPED_TRACE(bad);
        gMapManager.movieId = bad;
        EXPECT_EQ(gMapManager.CreateMovieTransition(nullptr, 1), nullptr);
    }
}

TEST_F(MapManagerTest, InitWithoutDataEntersThePlaceEmpty)
{
    // Removed before Init, so even the first load fails. The place is still recorded and nothing
    // stays pending, but slot 0 has no camera.
    std::filesystem::remove(dir / "mi.lvl");
    gMapManager.Init(1, 2, 1, 0, 0, 0);
    EXPECT_EQ(gMapManager.level, 1);
    EXPECT_EQ(gMapManager.path, 2);
    EXPECT_EQ(gMapManager.camera, 1);
    EXPECT_EQ(gMapManager.pending, 0);
    EXPECT_EQ(gMapManager.cameras[0], nullptr);
}

} // namespace
