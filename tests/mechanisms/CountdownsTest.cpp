// The countdowns and the credits camera cycler: the gas clock's switches, ticks, time kept across the clocks of
// a path, the gas released at the end and its text drawn; the collapse countdown's single run, rock fall, save
// record and restore; the credits' camera steps on both paths.
#include "PSXEmu/Arena.h"
#include "PSXEmu/ByteReader.h"
#include "PSXEmu/LIBGPU.h"
#include "PSXEmu/PSXEMU.h"
#include "effects/Alarm.h"
#include "effects/ScreenDissolve.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Shell.h"
#include "POS/SYS.h"
#include "engine/core/SwitchTable.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/state/Game.h"
#include "engine/state/QuikSave.h"
#include "engine/world/MapManager.h"
#include "frontend/FrontEndMenu.h"
#include "mechanisms/CollapseCountdown.h"
#include "mechanisms/CreditsCameraCycler.h"
#include "mechanisms/GasCountdown.h"
#include "mechanisms/RockFallController.h"
#include "tests/harness/EngineHarness.h"
#include "tests/mechanisms/MechanismFixture.h"
#include "tools/datakit/FontWriter.h"

#include <cstring>

namespace {

// Checks two countdowns and the credits' camera steps through the globals they keep, such as
// gGasStartFrame and gCollapseFramesLeft, and through the objects they make. The gas clock derives
// its seconds from the frame its countdown began, so the time outlives any single clock object and
// a new one picks it up. The collapse countdown lowers its own count each frame and can be written
// to a save record and brought back. Most tests step whole frames, while the drawing and credits
// tests call Render or Update directly so that nothing else interferes.
constexpr int16_t kStart = 51, kStop = 52;
constexpr uint16_t kBackground = 0x0421;

class CountdownsTest : public MechanismTest
{
protected:
    void SetUp() override
    {
        MechanismTest::SetUp();
        // Zero means that no gas countdown is running.
        gGasStartFrame = 0;
        gGasReleased = 0;
        // A start frame is told from "not running" by being other than zero, so the counter begins
        // well above it.
        gFrameCounter = 100;
        SwitchTable_Set(kStart, 0);
        SwitchTable_Set(kStop, 0);
    }
    void TearDown() override
    {
        gCreditsRolling = 0;
        MechanismTest::TearDown();
    }
    static PathRecordDesc Clock(uint16_t duration, int16_t start = kStart, int16_t stop = kStop)
    {
        // The switch that starts the clock is at byte 16 of the record, the duration in frames at
        // 18 and the stop switch at 20. At 30 frames a second a duration of 1800 shows as 60
        // seconds.
        return PathRecord_Plain(MapRecordType::GasCountdown, MapRect{100, 40, 140, 56})
            .S16(16, start)
            .U16(18, duration)
            .S16(20, stop);
    }
    GasCountdown* MakeClock(const std::vector<PathRecordPlacement>& placed)
    {
        return new GasCountdown(Record(placed, 0), Id(placed, 0));
    }
    static int AlarmsAlive()
    {
        return int(Harness_ObjectsOfType(ObjectType::Alarm).size());
    }
};

TEST_F(CountdownsTest, TheGasClockStartsOnItsSwitchAndTicksOncePerSecond)
{
    const auto placed = Level({}, {Clock(1800)});
    GasCountdown* clock = MakeClock(placed);
    EXPECT_EQ(clock->secondsLeft, 60) << "01:00 before the start";
    Harness_StepFrames(10);
    EXPECT_EQ(gGasStartFrame, 0);
    EXPECT_EQ(clock->secondsLeft, 60);

    SwitchTable_Set(kStart, 1);
    Harness_StepFrames(1);
    ASSERT_NE(gGasStartFrame, 0);
    EXPECT_EQ(AlarmsAlive(), 1) << "the alarm goes off with the start";
    std::vector<int16_t> shown;
    for (int f = 0; f < 95; ++f) {
        Harness_StepFrames(1);
        shown.push_back(clock->secondsLeft);
    }
    // One frame after the start 1799 frames remain, and 1799 / 30 in whole numbers is 59, so 01:00
    // is gone at once.
    EXPECT_EQ(shown.front(), 59) << "truncated toward zero";
    int changes = 0;
    for (size_t i = 1; i < shown.size(); ++i) {
        changes += shown[i] != shown[i - 1];
        EXPECT_LE(shown[i], shown[i - 1]);
    }
    // The value drops when 31, 61 and 91 frames have passed, giving 58, 57 and 56. The 95 frames
    // watched take in exactly these three.
    EXPECT_EQ(changes, 3) << "a second every 30 frames";

    // The stop switch halts it for good: no gas comes.
    SwitchTable_Set(kStop, 1);
    // Longer than the full 1800 frames, so a countdown that was still running unseen would have
    // let out the gas by now. The start switch is still on, which shows that the stop switch wins.
    Harness_StepFrames(1900);
    EXPECT_EQ(gGasStartFrame, 0);
    EXPECT_EQ(gGasReleased, 0);
    EXPECT_EQ(clock->secondsLeft, 60);
}

TEST_F(CountdownsTest, AStopSwitchAlreadySetKeepsTheClockFromStarting)
{
    const auto placed = Level({}, {Clock(900)});
    // Both switches are set before the clock is made, so it meets them together in its first
    // frame.
    SwitchTable_Set(kStop, 1);
    SwitchTable_Set(kStart, 1);
    GasCountdown* clock = MakeClock(placed);
    Harness_StepFrames(40);
    EXPECT_EQ(gGasStartFrame, 0);
    EXPECT_EQ(clock->secondsLeft, 30);
    EXPECT_EQ(AlarmsAlive(), 0);
}

TEST_F(CountdownsTest, TheTimeGoesOnAcrossTheClocksOfAPathAndIsDroppedOnAnother)
{
    const auto placed = Level({}, {Clock(1800)});
    GasCountdown* clock = MakeClock(placed);
    SwitchTable_Set(kStart, 1);
    Harness_StepFrames(200);
    const int32_t started = gGasStartFrame;
    ASSERT_NE(started, 0);

    // A camera of the same path: the clock goes, the countdown stays, the next camera's clock shows its time.
    gMapManager.nextLevel = gMapManager.level;
    gMapManager.nextPath = gMapManager.path;
    clock->OnCameraChange();
    EXPECT_TRUE(clock->Has(ObjectFlag::Dead));
    Harness_StepFrames(1);
    // The first clock's alarm is removed by hand, so that the single alarm counted later can only
    // come from the new clock.
    for (GameObject* a : Harness_ObjectsOfType(ObjectType::Alarm)) {
        a->flags |= ObjectFlag::Dead;
    }
    Harness_StepFrames(1);
    EXPECT_EQ(gGasStartFrame, started);
    GasCountdown* next = MakeClock(placed);
    // No frame has run since the new clock was made, so its constructor must already have worked
    // out the time left from gGasStartFrame.
    EXPECT_EQ(next->secondsLeft, (1800 - (gFrameCounter - started)) / 30);
    EXPECT_EQ(AlarmsAlive(), 1) << "the new clock makes its own alarm";

    // The hero being placed holds the clock: one frame of delay per frame of placing.
    const int32_t before = gGasStartFrame;
    for (int f = 0; f < 5; ++f) {
        // Posted anew for each frame. The hold works by moving the start frame later, which leaves
        // the time left unchanged; at least 4 of the 5 frames must show up in it.
        EventBoard_Post(Event::HeroPlacing, next);
        Harness_StepFrames(1);
    }
    EXPECT_GE(gGasStartFrame - before, 4);

    // Another path drops the countdown.
    gMapManager.nextPath = int16_t(gMapManager.path + 1);
    next->OnCameraChange();
    EXPECT_EQ(gGasStartFrame, 0);
    gMapManager.nextPath = gMapManager.path;
}

TEST_F(CountdownsTest, AtTheEndTheGasIsLetOutOnce)
{
    // The test sets neither switch and the clock still runs, so switch 1 has to read as on and
    // switch 0 as off. The duration of 60 frames gives two seconds.
    const auto placed = Level({}, {Clock(60, 1, 0)});
    GasCountdown* clock = MakeClock(placed);
    // 00:00 shows from the last second on, and the gas comes with it.
    Harness_StepFrames(25);
    EXPECT_EQ(clock->secondsLeft, 1);
    EXPECT_EQ(gGasReleased, 0);
    EXPECT_EQ(gScreenDissolveCount, 0);
    // About 35 frames have now passed, and the 25 or so that remain divide by 30 to 0. The gas
    // therefore comes with the display, nearly a second before the 60 frames are over.
    Harness_StepFrames(10);
    EXPECT_EQ(clock->secondsLeft, 0);
    EXPECT_EQ(gGasReleased, 1);
    EXPECT_EQ(gScreenDissolveCount, 1) << "the screen dissolves into gas at 00:00";
    Harness_StepFrames(120);
    EXPECT_EQ(gScreenDissolveCount, 1) << "only once";
    EXPECT_EQ(clock->secondsLeft, 0) << "never below 00:00";

    // ResetCountdowns takes it back to the start; the running switch starts it again at once.
    EventBoard_Post(Event::ResetCountdowns, clock);
    Harness_StepFrames(1);
    EXPECT_EQ(gGasReleased, 0);
}

TEST_F(CountdownsTest, TheClockDrawsItsTimeIntoVideoMemory)
{
    PSXEMU_Init(0);
    gShellState = ShellState{};
    gShellState.lastFrameTime = timeGetTime();
    gShellState.noSkip = 1;
    gDrawThisFrame = 1;
    ASSERT_EQ(PSXEMU_SetDispType(DISPTYPE_RGB555), 0);
    ASSERT_EQ(PSXEMU_VideoAlloc(), 0);
    gDisplayBuffers.Init();
    gDisplayBuffers.currentBuffer = 0;
    Vram_Reset();
    // The reserved area covers the 240 picture lines and the 32 palette rows below them, which
    // keeps other allocations out of both.
    Vram_Reserve(0, 0, 639, 271);
    Palette_InitArea(0, 240, 640, 32);
    const std::vector<uint8_t> font = FontWriter_Resource(FontWriter_DrawSheet(2));
    // The clock's text needs a font in the resource heap, so a generated sheet is copied in as
    // "Font" number 2 before the clock is made.
    ResourceHandle h = ResourceHeap_Alloc(ResourceType_Make("Font"), 2, uint32_t(font.size()));
    ASSERT_NE(h, nullptr);
    std::memcpy(ResourceHeap_Data(h), font.data(), font.size());
    auto* ot = Arena_As<uint32_t>(Arena_Alloc(43 * 4));
    const auto placed = Level({}, {Clock(1800)});
    GasCountdown* clock = MakeClock(placed);
    // Each call fills the 640 x 240 picture with the background value, sets the seconds by hand
    // and renders. No frame is stepped, so Update cannot replace the chosen time. Rows in video
    // memory are 1024 pixels apart, though only 640 are looked at.
    auto draw = [&](int16_t seconds) {
        for (int y = 0; y < 240; ++y) {
            std::fill_n(&_psxemu_videomem.memory[size_t(y) * 1024], 640, kBackground);
        }
        InitOrderTable(ot, 43);
        clock->secondsLeft = seconds;
        clock->Render(ot);
        DrawOrderTable(ot);
        std::vector<uint16_t> band;
        int changed = 0;
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 640; ++x) {
                const uint16_t p = _psxemu_videomem.memory[size_t(y) * 1024 + size_t(x)];
                if (p != kBackground) {
                    ++changed;
                    // Every changed pixel must lie in rows 40 to 59 and at x 170 or beyond. The
                    // same 20 rows are returned whole for comparison.
                    EXPECT_TRUE(y >= 40 && y < 60 && x >= 170) << x << "," << y << " outside the clock's place";
                }
                if (y >= 40 && y < 60) {
                    band.push_back(p);
                }
            }
        }
        // Without this a clock that drew nothing would pass the check of its place.
        EXPECT_GT(changed, 40);
        return band;
    };
    const std::vector<uint16_t> oneMinute = draw(60);
    EXPECT_NE(draw(59), oneMinute) << "01:00 and 00:59 differ";
    // Drawing 60 again after 59 has to give the same picture, so the result depends on the time
    // alone.
    EXPECT_EQ(draw(60), oneMinute);
    PSXEMU_VideoRelease();
}

TEST_F(CountdownsTest, TheCollapseCountdownRunsOnceStartsTheRockFallAndIsSaved)
{
    CollapseCountdown* c = CollapseCountdown_Start(65);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(gCollapseCountdown, c);
    Harness_StepFrames(10);
    // The argument of 1000 is ignored, and the count stays at 65 - 10 = 55.
    EXPECT_EQ(CollapseCountdown_Start(1000), c) << "a second start returns the running one";
    EXPECT_EQ(gCollapseFramesLeft, 55) << "its time is not reset";

    // Four spare bytes filled with 0xEE show whether the writer goes past its eight: the type is
    // at 0 and the frames left at 4.
    uint8_t record[kCollapseCountdownRecordSize + 4];
    std::memset(record, 0xEE, sizeof record);
    ASSERT_EQ(c->WriteSaveRecord(record), kCollapseCountdownRecordSize);
    EXPECT_EQ(LoadLE16(record), uint16_t(ObjectType::CollapseCountdown));
    EXPECT_EQ(LoadS32(record + 4), 55);
    EXPECT_EQ(record[8], 0xEE) << "eight bytes and no more";

    // 54 frames take 55 down to 1 with no rock fall yet. The single step after that reaches 0 and
    // makes it.
    Harness_StepFrames(54);
    EXPECT_EQ(gCollapseFramesLeft, 1);
    EXPECT_EQ(gRockFallController, nullptr);
    Harness_StepFrames(1);
    EXPECT_EQ(gCollapseFramesLeft, 0);
    EXPECT_NE(gRockFallController, nullptr) << "the rock fall is made at zero";
    EXPECT_FALSE(c->Has(ObjectFlag::UpdateEnabled)) << "and the countdown sleeps";
    EXPECT_TRUE(Harness_IsLive(c));

    // Another path ends it; the restore brings back the saved time.
    gMapManager.nextLevel = gMapManager.level;
    gMapManager.nextPath = gMapManager.path;
    c->OnCameraChange();
    EXPECT_FALSE(c->Has(ObjectFlag::Dead)) << "a camera of the same path keeps it";
    gMapManager.nextPath = int16_t(gMapManager.path + 1);
    c->OnCameraChange();
    gMapManager.nextPath = gMapManager.path;
    // The count and the pointer are read after this frame, in which the countdown is removed.
    Harness_StepFrames(1);
    EXPECT_EQ(gCollapseCountdown, nullptr);
    EXPECT_EQ(gCollapseFramesLeft, 0);

    // The record was written with 55 frames left, so that value returns even though the countdown
    // had since run out and been removed.
    EXPECT_EQ(CollapseCountdown_Restore(record, kCollapseCountdownRecordSize), kCollapseCountdownRecordSize);
    ASSERT_NE(gCollapseCountdown, nullptr);
    EXPECT_EQ(gCollapseFramesLeft, 55);
}

TEST_F(CountdownsTest, ABadCollapseRecordRestoresNothingAndReportsItsSize)
{
    uint8_t wrongType[8] = {};
    StoreLE16(wrongType, uint16_t(ObjectType::Grel));
    // The type is right here, so only the length can cause the rejection.
    uint8_t shortRecord[4] = {};
    StoreLE16(shortRecord, uint16_t(ObjectType::CollapseCountdown));
    struct Case
    {
        const char* name;
        const uint8_t* bytes;
        size_t size;
    };
    for (const Case& c : {Case{"wrong type", wrongType, 8}, Case{"short", shortRecord, 4}, Case{"none", nullptr, 0}}) {
        SCOPED_TRACE(c.name);
        // The full record size is returned even when nothing is restored and whatever size was
        // passed in.
        EXPECT_EQ(CollapseCountdown_Restore(c.bytes, c.size), kCollapseCountdownRecordSize);
        EXPECT_EQ(gCollapseCountdown, nullptr);
    }
    uint8_t negative[8] = {};
    StoreLE16(negative, uint16_t(ObjectType::CollapseCountdown));
    StoreLE32(negative + 4, uint32_t(-500));
    CollapseCountdown_Restore(negative, 8);
    EXPECT_EQ(gCollapseFramesLeft, 0) << "a negative time counts as run out";
}

TEST_F(CountdownsTest, TheCreditsStepThroughTheirCamerasEvery160Frames)
{
    // The first two fields are where the credits stand, the other four what the cycler must ask
    // for. Camera 36 ends path 1 and leads to level 0, while camera 22 ends path 2 and leads back
    // to camera 1 of the same path.
    struct Step
    {
        int16_t path, fromCamera;
        int16_t level, toPath, toCamera, kind;
    };
    const Step steps[] = {
        {1, 1, 16, 1, 2, 3},   {1, 35, 16, 1, 36, 3}, {1, 36, 0, 1, 1, 0},
        {2, 21, 16, 2, 22, 3}, {2, 22, 16, 2, 1, 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "path " << s.path << " camera " << s.fromCamera);
        gMapManager.level = 16;
        gMapManager.path = s.path;
        gMapManager.camera = s.fromCamera;
        // With -1 in the next fields, a request made too early can be told from none.
        gMapManager.nextLevel = gMapManager.nextPath = gMapManager.nextCamera = -1;
        gMapManager.purgeAnimations = 0;
        gCreditsRolling = 0;
        CreditsCameraCycler_Create(MapRecord(), nullptr, 0);
        EXPECT_EQ(gCreditsRolling, 1);
        CreditsCameraCycler_Create(MapRecord(), nullptr, 0);
        const auto cyclers = Harness_ObjectsOfType(ObjectType::None);
        CreditsCameraCycler* cycler = nullptr;
        int made = 0;
        for (GameObject* o : cyclers) {
            // The cycler has the type None, which other objects may share, so the cast picks out
            // the real ones.
            if (auto* c = dynamic_cast<CreditsCameraCycler*>(o)) {
                cycler = c;
                ++made;
            }
        }
        ASSERT_EQ(made, 1) << "no second cycler while the credits roll";
        const int32_t due = gFrameCounter + 160;
        // The counter and Update are driven by hand, so that no full frame runs and acts on the
        // camera change. The loop stops one frame short of 160, and the call after it is the one
        // that must ask.
        while (gFrameCounter < due - 1) {
            ++gFrameCounter;
            cycler->Update();
        }
        EXPECT_EQ(gMapManager.nextCamera, -1) << "not before 160 frames";
        ++gFrameCounter;
        cycler->Update();
        EXPECT_EQ(gMapManager.nextLevel, s.level);
        EXPECT_EQ(gMapManager.nextPath, s.toPath);
        EXPECT_EQ(gMapManager.nextCamera, s.toCamera);
        EXPECT_EQ(gMapManager.transitionKind, s.kind);
        EXPECT_EQ(gMapManager.purgeAnimations, 1) << "the change frees the art";
        // The request is withdrawn and the place set back before a real frame is stepped, so that
        // the change is not carried out.
        gMapManager.pending = 0;
        gMapManager.level = 1;
        gMapManager.path = 3;
        cycler->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
        EXPECT_EQ(gCreditsRolling, 0) << "the cycler's end clears the credits' mark";
    }
    gMapManager.level = 1;
    gMapManager.path = 3;
    gMapManager.camera = 1;
    gMapManager.pending = 0;
}

} // namespace
