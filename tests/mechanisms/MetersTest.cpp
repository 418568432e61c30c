// The LCD panels: the rescue tally's numbers and globals, the bar meter's steps, shared count, drain and
// countdown start, the brew machine's count kept in its record and taken by the real hero, and their digits and
// segments drawn into video memory; the LCD screen's scrolling message, its turns and ticks, clipped to its panel.
#include "PSXEmu/Arena.h"
#include "PSXEmu/LIBGPU.h"
#include "PSXEmu/PSXEMU.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Shell.h"
#include "POS/SYS.h"
#include "engine/world/Grid.h"
#include "engine/core/SwitchTable.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/state/QuikSave.h"
#include "engine/world/records/BarMeterRecord.h"
#include "engine/world/records/BrewMachineRecord.h"
#include "engine/world/records/RescueTallyRecord.h"
#include "hero/FartCloud.h"
#include "hero/KivLinks.h"
#include "mechanisms/BarMeter.h"
#include "engine/world/records/LcdScreenRecord.h"
#include "mechanisms/BrewMachine.h"
#include "mechanisms/CollapseCountdown.h"
#include "mechanisms/LcdScreen.h"
#include "mechanisms/RescueTally.h"
#include "tests/mechanisms/MechanismFixture.h"
#include "tools/datakit/FontWriter.h"

#include <set>

namespace {

// Runs the panel objects on small made levels and checks them twice over: by their fields and
// globals, and by the pixels they leave in emulated video memory. The fixture brings up video
// memory, fonts, palettes and an order table; Draw paints a plain background, renders the given
// objects and walks the table, after which Changed and Band read the frame back. Much of the state
// is global (tally figures, the bar meters' count, the countdown, the shared font sheet's user
// count), so SetUp clears what the panels count in. Objects marked Dead need a stepped frame
// before they are gone and their hold on the sheet is released.
constexpr uint16_t kBackground = 0x0421;

// Copies the bytes into a new heap resource and returns its handle. A failed allocation passes
// through as a null handle, which callers catch with ASSERT_NE.
ResourceHandle PutResource(uint32_t type, uint32_t id, const std::vector<uint8_t>& data)
{
    ResourceHandle h = ResourceHeap_Alloc(type, id, uint32_t(data.size()));
    if (h) {
        std::memcpy(ResourceHeap_Data(h), data.data(), data.size());
    }
    return h;
}

// The brew button: one frame whose box reaches 50 units down from the machine's top, where the hero stands.
ResourceHandle MakeButtonArt()
{
    ByteWriter w;
    w.Zeros(28);
    w.U32(16);
    for (int c = 0; c < 16; ++c) {
        // 0x0421 has the lowest bit of each 5-bit channel set, so its multiples make an even ramp
        // of 16 greys from black.
        w.U16(uint32_t(c * 0x0421));
    }
    // 28 + 4 + 32 bytes are written so far, and the padding brings the header to a fixed 316.
    w.Zeros(316 - w.Bytes().size());
    // The frame's offset is not known yet. Its slot lies behind the four 16-bit values written
    // next, at 316 + 8 = 324, and is patched once the frame's place is fixed.
    const size_t frameTable = w.Bytes().size() + 8;
    w.U16(1).U16(1).U16(0).U16(2);
    w.Zeros(4);
    w.AlignTo(4);
    const uint32_t frameAt = uint32_t(w.Bytes().size());
    std::memcpy(&w.Bytes()[frameTable], &frameAt, 4);
    // The frame starts with 8 bytes of its own, then the 12 bytes of the next line, so its picture
    // begins 20 bytes after frameAt. Adding a field in between means changing this sum.
    w.U32(frameAt + 8 + 12).S16(3).S16(0);
    w.S16(-8).S16(0).S16(-10).S16(0).S16(10).S16(50);
    w.U32(28).U8(16).U8(10).U8(4).U8(0);
    // Each of the 10 rows takes 8 bytes, which is 16 pixels at 4 bits. They are all zero, as the
    // tests need the button's box and not its looks.
    w.Zeros(size_t(8 * 10));
    return PutResource(ResourceType_Make("Anim"), 6016, w.Bytes());
}

// Adds working video memory to the mechanism fixture, so that a test can compare what an object
// shows with what it counts.
class MetersTest : public MechanismTest
{
protected:
    void SetUp() override
    {
        MechanismTest::SetUp();
        PSXEMU_Init(0);
        ASSERT_EQ(PSXEMU_SetDispType(DISPTYPE_RGB555), 0);
        ASSERT_EQ(PSXEMU_VideoAlloc(), 0);
        gShellState = ShellState{};
        gShellState.lastFrameTime = timeGetTime();
        gShellState.noSkip = 1;
        gDrawThisFrame = 1;
        gDisplayBuffers.Init();
        Vram_Reset();
        // The edges are inclusive: 240 lines of picture and 32 lines of palettes make rows 0 to
        // 271. The palette area on the next line takes rows 240 to 271 of this block.
        Vram_Reserve(0, 0, 639, 271);
        Palette_InitArea(0, 240, 640, 32);
        ASSERT_NE(PutResource(ResourceType_Make("Font"), 2, FontWriter_Resource(FontWriter_DrawSheet(2))), nullptr);
        ASSERT_NE(MakeButtonArt(), nullptr);
        ot_ = Arena_As<uint32_t>(Arena_Alloc(43 * 4));
        // The table must be initialised before the first Render links something into it; Draw does
        // it again after each walk.
        InitOrderTable(ot_, 43);
        gDisplayBuffers.currentBuffer = 0;
        // These globals outlive a test, so a count left by one would otherwise light segments or
        // change numbers in the next.
        gBarMeterCount = 0;
        gBarMeterDone = 0;
        gTessuksRescued = gTessuksKilled = 0;
        std::fill(std::begin(gTallyAreaGone), std::end(gTallyAreaGone), uint8_t(0));
    }
    void TearDown() override
    {
        // The base class goes first, so that video memory is still there while it tears down.
        MechanismTest::TearDown();
        PSXEMU_VideoRelease();
    }
    // Renders the objects, walks the table into video memory over a plain background.
    void Draw(const std::vector<GameObject*>& objects)
    {
        for (int y = 0; y < 240; ++y) {
            // A row of video memory is 1024 pixels wide and the frame uses the first 640. Filling
            // just those, and 240 rows, leaves the palettes below and whatever lies to the right
            // untouched.
            std::fill_n(&_psxemu_videomem.memory[size_t(y) * 1024], 640, kBackground);
        }
        for (GameObject* o : objects) {
            o->Render(ot_);
        }
        DrawOrderTable(ot_);
        // Empties the table again; otherwise the next Draw would show this call's objects too.
        InitOrderTable(ot_, 43);
    }
    // Pixels other than the background inside a rectangle of the frame (pixels, edges included).
    static int Changed(int x1, int y1, int x2, int y2)
    {
        int n = 0;
        // The rectangle is clamped to the frame, so a test may name one that reaches past its
        // edges.
        for (int y = std::max(y1, 0); y <= std::min(y2, 239); ++y) {
            for (int x = std::max(x1, 0); x <= std::min(x2, 639); ++x) {
                n += _psxemu_videomem.memory[size_t(y) * 1024 + size_t(x)] != kBackground ? 1 : 0;
            }
        }
        return n;
    }
    // The frame's pixels in a band of rows (its picture, to compare two draws).
    static std::vector<uint16_t> Band(int y1, int y2)
    {
        std::vector<uint16_t> out;
        for (int y = y1; y <= y2; ++y) {
            out.insert(out.end(), &_psxemu_videomem.memory[size_t(y) * 1024],
                       &_psxemu_videomem.memory[size_t(y) * 1024 + 640]);
        }
        return out;
    }
    // Describes a tally record to place: the workers of its area, the index of the area's counter,
    // and whether the panel is hidden.
    static PathRecordDesc Tally(int16_t workers, uint8_t area, int16_t hidden, MapRect at = {100, 60, 140, 124})
    {
        RescueTallyRecord r;
        r.areaWorkers = workers;
        r.areaIndex = area;
        r.hidden = hidden;
        return PathRecord_Of(MapRecordType::RescueTally, at, r);
    }
    // Describes a bar meter. The countdown's seconds matter to a meter that counts activations; a
    // nonzero last value makes it drain instead.
    static PathRecordDesc Meter(int16_t switchId, int16_t needed, int16_t seconds, int16_t drain,
                                MapRect at = {200, 100, 250, 110})
    {
        BarMeterRecord r;
        r.switchId = switchId;
        r.activationsNeeded = needed;
        r.countdownSeconds = seconds;
        r.drainMode = drain;
        return PathRecord_Of(MapRecordType::BarMeter, at, r);
    }
    static PathRecordDesc Brew(int16_t initial, uint8_t state)
    {
        BrewMachineRecord r;
        r.initialBrews = initial;
        PathRecordDesc d = PathRecord_Of(MapRecordType::BrewMachine, {280, 150, 320, 201}, r);
        // The state byte belongs to the placed record and not to the brew data, so it is set on
        // the finished description.
        d.state = state;
        return d;
    }

    // Frames left of the collapse countdown one frame after it began (it may have ticked once in that frame),
    // rounded up to whole seconds; -1 while none runs.
    static int32_t CountdownSeconds()
    {
        // A countdown of 90 seconds has 2700 frames. After one tick (2699 + 29) / 30 is still 90,
        // and without a tick (2700 + 29) / 30 is 90 too, so the tests need not know which it was.
        return gCollapseCountdown ? (gCollapseFramesLeft + 29) / 30 : -1;
    }

    uint32_t* ot_ = nullptr;
};

// ---- Rescue tally ----

TEST_F(MetersTest, TallyNumbersAndGlobalsOverRecordsAndLevels)
{
    // The four numbers are the level's own figure, the area's workers still there, and the rescued
    // and killed totals. The second is workers less gone, kept in 8 bits: 12 - 3 = 9, but 2 - 5
    // wraps to 253.
    struct Case
    {
        const char* what;
        int16_t level;
        int16_t workers;
        uint8_t area;
        uint8_t gone;
        int16_t rescued, killed;
        int32_t numbers[4];
    } cases[] = {
        {"mines, nobody gone", 1, 12, 0, 0, 0, 0, {75, 12, 0, 0}},
        {"three of the area gone", 1, 12, 3, 3, 2, 1, {75, 9, 2, 1}},
        {"another level's count", 9, 30, 20, 5, 40, 7, {90, 25, 40, 7}},
        {"more gone than the area holds wraps", 4, 2, 1, 5, 5, 0, {14, 253, 5, 0}},
        {"an area past the counters has none gone", 2, 8, 21, 9, 0, 0, {10, 8, 0, 0}},
        {"a level past the table shows none", 17, 4, 0, 0, 0, 0, {0, 4, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto placed = Level({}, {Tally(c.workers, c.area, 0)});
        gMapManager.level = c.level;
        std::fill(std::begin(gTallyAreaGone), std::end(gTallyAreaGone), uint8_t(0));
        // The case with area 21 lies outside the counter array, so nothing may be written for it
        // here; the tally must then treat the area as having nobody gone.
        if (c.area < kRescueCounterCount) {
            gTallyAreaGone[c.area] = c.gone;
        }
        gTessuksRescued = c.rescued;
        gTessuksKilled = c.killed;
        auto* tally = new RescueTally(Record(placed, 0), Id(placed, 0));
        // The constructor alone publishes the total and the area; no frame has run yet.
        EXPECT_EQ(gTessukTallyTotal, c.workers);
        EXPECT_EQ(gTallyArea, c.area);
        int32_t numbers[4];
        tally->Numbers(numbers);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(numbers[i], c.numbers[i]) << "line " << i;
        }
        EXPECT_EQ(tally->lastRemaining, uint8_t(c.numbers[1]));
        tally->flags |= ObjectFlag::Dead;
        // The frame removes the dead tally and gives up its use of the font sheet, which the check
        // after the loop relies on.
        Harness_StepFrames(1);
        gMapManager.level = 1;
    }
    EXPECT_EQ(gFontSheet2Users, 0) << "the shared sheet is freed after its last user";
}

TEST_F(MetersTest, TallyDigitsShowInVideoMemoryAndAHiddenTallyOnlySetsTheGlobals)
{
    const auto placed = Level({}, {Tally(12, 0, 0), Tally(7, 2, 1, {300, 60, 340, 124})});
    gTessuksRescued = 3;
    gTessuksKilled = 1;
    auto* tally = new RescueTally(Record(placed, 0), Id(placed, 0));
    Draw({tally});
    // Right edge at 133 units = 231 pixels; each line 16 rows.
    for (int line = 0; line < 4; ++line) {
        EXPECT_GT(Changed(150, 60 + 16 * line, 232, 60 + 16 * line + 14), 20) << "line " << line;
    }
    EXPECT_EQ(Changed(0, 0, 639, 59), 0);
    EXPECT_EQ(Changed(240, 0, 639, 239), 0) << "right-aligned to the panel's edge";
    const std::vector<uint16_t> before = Band(108, 122);
    gTessuksKilled = 8;
    Draw({tally});
    EXPECT_NE(Band(108, 122), before) << "the killed line shows the new count";

    auto* hidden = new RescueTally(Record(placed, 1), Id(placed, 1));
    EXPECT_EQ(gTessukTallyTotal, 7);
    EXPECT_EQ(gTallyArea, 2);
    Draw({hidden});
    // Draw repaints the background first, so the visible tally's earlier picture is gone and a
    // single changed pixel would come from the hidden one.
    EXPECT_EQ(Changed(0, 0, 639, 239), 0);
    tally->flags |= ObjectFlag::Dead;
    hidden->flags |= ObjectFlag::Dead;
}

TEST_F(MetersTest, TallyEndsOnCameraChangeAndReset)
{
    const auto placed = Level({}, {Tally(12, 0, 0)});
    auto* tally = new RescueTally(Record(placed, 0), Id(placed, 0));
    tally->OnCameraChange();
    EXPECT_TRUE(tally->Has(ObjectFlag::Dead));
    Harness_StepFrames(1);
    auto* again = new RescueTally(Record(placed, 0), Id(placed, 0));
    EventBoard_Post(Event::Reset, again);
    // Two frames leave time for the posted event to reach the tally and for the dead object to be
    // taken out. The pointer is then looked up in the list, not followed.
    Harness_StepFrames(2);
    EXPECT_FALSE(Harness_IsLive(again));
}

// ---- Bar meter ----

TEST_F(MetersTest, SegmentsPerActivation)
{
    // Except for 0, which counts as 1, needed times segments comes to at least 20 in each pair: 3
    // x 7 = 21, 4 x 5 = 20, 6 x 4 = 24. The last activation therefore fills the bar of 20.
    const std::pair<int16_t, int16_t> cases[] = {{0, 21}, {1, 21}, {2, 11}, {3, 7}, {4, 5},
                                                 {5, 4},  {6, 4},  {10, 3}, {20, 2}, {21, 1}};
    for (const auto& [needed, segments] : cases) {
        EXPECT_EQ(BarMeter_SegmentsPerActivation(needed), segments) << needed << " needed";
    }
}

// Three meters with a switch each need three activations between them. Each switch adds one to the
// global count, and the lit segments then climb towards seven per activation.
TEST_F(MetersTest, MetersShareTheCountFillOneSegmentEvery15FramesAndStartTheCountdownOnce)
{
    const auto placed = Level({}, {Meter(41, 3, 90, 0), Meter(42, 3, 90, 0, {200, 140, 250, 150}),
                                   Meter(43, 3, 90, 0, {200, 180, 250, 190})});
    for (int16_t s : {41, 42, 43}) {
        SwitchTable_Set(s, 0);
    }
    BarMeter* meters[3];
    for (size_t i = 0; i < 3; ++i) {
        meters[i] = new BarMeter(Record(placed, i), Id(placed, i));
        EXPECT_EQ(meters[i]->litSegments, 0);
    }
    // Element n of the result is the first meter's bar after n + 1 frames, which is why the 15th
    // frame is looked up at index 14.
    auto lit = [&](int frames) {
        std::vector<int16_t> out;
        for (int f = 0; f < frames; ++f) {
            Harness_StepFrames(1);
            out.push_back(meters[0]->litSegments);
        }
        return out;
    };
    SwitchTable_Set(41, 1);
    // Seven segments take 7 x 15 = 105 frames. The 20 frames on top are enough for an eighth, so
    // ending at 7 shows that the bar stops at its target.
    const std::vector<int16_t> first = lit(7 * 15 + 20);
    EXPECT_EQ(gBarMeterCount, 1);
    EXPECT_EQ(first[13], 0);
    EXPECT_EQ(first[14], 1) << "the first segment after 15 frames";
    EXPECT_EQ(first[29], 2);
    EXPECT_EQ(first.back(), 7);
    EXPECT_EQ(meters[1]->litSegments, 7) << "every meter of the level follows the shared count";
    SwitchTable_Set(41, 0);
    SwitchTable_Set(41, 1);
    lit(20);
    EXPECT_EQ(gBarMeterCount, 1) << "a meter counts its switch once";
    EXPECT_EQ(CountdownSeconds(), -1);
    EXPECT_EQ(gBarMeterDone, 0);

    SwitchTable_Set(42, 1);
    lit(2);
    EXPECT_EQ(gBarMeterCount, 2);
    EXPECT_EQ(CountdownSeconds(), -1);
    SwitchTable_Set(43, 1);
    lit(1);
    EXPECT_EQ(gBarMeterCount, 3);
    ASSERT_NE(gCollapseCountdown, nullptr) << "the third activation starts the countdown";
    EXPECT_EQ(CountdownSeconds(), 90);
    // The pointer is kept to show that the meters, which all see the full count, do not replace
    // the running countdown.
    const CollapseCountdown* countdown = gCollapseCountdown;
    // From 7 to 20 there are 13 segments left, 195 frames, with a margin of 19. The target is 3 x
    // 7 = 21, so the cap at 20 is tested as well.
    lit(13 * 15 + 19);
    EXPECT_EQ(gCollapseCountdown, countdown) << "and only once";
    EXPECT_EQ(gBarMeterDone, 1);
    EXPECT_EQ(meters[0]->litSegments, 20) << "21 wanted, 20 there are";

    // A meter made now (the hero coming back) starts at the count's segments.
    auto* late = new BarMeter(Record(placed, 0), Id(placed, 0));
    EXPECT_EQ(late->litSegments, 20);

    // A change of camera on the level keeps the count, another level zeroes it; a reset zeroes it too.
    gMapManager.nextLevel = gMapManager.level;
    gMapManager.nextPath = gMapManager.path;
    late->OnCameraChange();
    EXPECT_EQ(gBarMeterCount, 3);
    gMapManager.nextLevel = 2;
    meters[2]->OnCameraChange();
    EXPECT_EQ(gBarMeterCount, 0);
    // Set by hand, because the level change has just zeroed the count and the reset needs
    // something to clear.
    gBarMeterCount = 2;
    EventBoard_Post(Event::Reset, meters[0]);
    Harness_StepFrames(2);
    EXPECT_EQ(gBarMeterCount, 0);
    EXPECT_FALSE(Harness_IsLive(meters[0]));
}

TEST_F(MetersTest, DrainModeStartsFullAndLosesASegmentEvery15FramesWhileTheSwitchIsOn)
{
    const auto placed = Level({}, {Meter(44, 3, 10, 1)});
    // The starting bar depends on the switch at construction: already on means drained, so 0
    // segments, and off means a full 20.
    for (int16_t on : {1, 0}) {
        SwitchTable_Set(44, on);
        auto* m = new BarMeter(Record(placed, 0), Id(placed, 0));
        EXPECT_EQ(m->litSegments, on ? 0 : 20) << on;
        m->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
    SwitchTable_Set(44, 0);
    auto* m = new BarMeter(Record(placed, 0), Id(placed, 0));
    // Set by hand so that its clearing can be seen. The 40 frames that follow are longer than two
    // drain steps, so a meter that ignored its switch would lose segments.
    gBarMeterDone = 1;
    Harness_StepFrames(40);
    EXPECT_EQ(m->litSegments, 20) << "nothing drains while the switch is off";
    EXPECT_EQ(gBarMeterDone, 0) << "a draining meter clears the countdown mark";
    SwitchTable_Set(44, 1);
    // Three steps of 15 frames take 20 down to 17.
    Harness_StepFrames(15 * 3);
    EXPECT_EQ(m->litSegments, 17);
    // This is time for 30 steps with 17 segments left, so the bar must stop at 0 and not go below.
    Harness_StepFrames(15 * 30);
    EXPECT_EQ(m->litSegments, 0);
    EXPECT_EQ(gBarMeterCount, 0) << "draining counts no activations";
    EXPECT_EQ(CountdownSeconds(), -1);
}

TEST_F(MetersTest, BarSegmentsAndCountdownTimeDrawnIntoVideoMemory)
{
    // One activation is enough here, so a single switch starts the 75-second countdown later in
    // the test.
    const auto placed = Level({}, {Meter(45, 1, 75, 0, {100, 100, 150, 110})});
    SwitchTable_Set(45, 0);
    auto* m = new BarMeter(Record(placed, 0), Id(placed, 0));
    // The bar sits 20 to 5 lines above the corner, from 100 units (173 pixels) to 144 units (250 pixels).
    Draw({m});
    EXPECT_EQ(Changed(0, 0, 639, 239), 0) << "no segment lit, no time";

    std::vector<int> perSegment;
    for (int16_t lit = 1; lit <= 20; ++lit) {
        // The field is set directly and no frame is stepped, so the meter cannot move the bar
        // between setting it and drawing it.
        m->litSegments = lit;
        Draw({m});
        perSegment.push_back(Changed(165, 75, 260, 100));
    }
    for (size_t i = 1; i < perSegment.size(); ++i) {
        // Comparing neighbours proves that each step draws something new without fixing the size
        // of a segment.
        EXPECT_GT(perSegment[i], perSegment[i - 1]) << "segment " << i << " adds pixels";
    }
    EXPECT_EQ(Changed(0, 101, 639, 239), 0) << "nothing below the corner";
    EXPECT_EQ(Changed(261, 0, 639, 239), 0) << "the last segment stays inside the bar";
    // Green at the left, red at the right end.
    auto levels = [](int x, int y, int* r, int* g) {
        // The display is in RGB555 with red in bits 10 to 14 and green in bits 5 to 9.
        const uint16_t p = _psxemu_videomem.memory[size_t(y) * 1024 + size_t(x)];
        *r = (p >> 10) & 31;
        *g = (p >> 5) & 31;
    };
    int r = 0, g = 0;
    levels(177, 92, &r, &g);
    EXPECT_GT(g, r) << "the first segments are green";
    levels(246, 92, &r, &g);
    EXPECT_GT(r, g) << "the last segments are red";

    // With the bar dark, the pixels counted below come from the time alone.
    m->litSegments = 0;
    SwitchTable_Set(45, 1);
    Harness_StepFrames(1);
    EXPECT_EQ(CountdownSeconds(), 75);
    // At 30 frames a second 1800 frames are a minute and 5 x 30 five seconds more, so 1:05; the
    // second draw has 7 x 30 for 1:07. Writing the global skips the waiting.
    gCollapseFramesLeft = 1800 + 5 * 30;
    m->litSegments = 0;
    Draw({m});
    const int timeArea = Changed(160, 90, 260, 118);
    EXPECT_GT(timeArea, 30) << "the countdown's time shows from 5 lines above the corner";
    const std::vector<uint16_t> shown = Band(90, 118);
    gCollapseFramesLeft = 1800 + 7 * 30;
    m->litSegments = 0;
    Draw({m});
    EXPECT_NE(Band(90, 118), shown) << "1:05 and 1:07 differ";
}

// ---- Brew machine ----

TEST_F(MetersTest, BrewCountFromTheStateByteAndKeptInIt)
{
    // A state byte of 0 means the machine takes its initial count, 1 to 30 is the count itself,
    // and the larger values tried mean none left. An empty machine therefore keeps 50: a stored 0
    // would fill it up again at the next visit. A negative initial count gives an empty machine.
    struct Case
    {
        int16_t initial;
        uint8_t state;
        int16_t brews;
        uint8_t stateAfter;
    } cases[] = {
        {3, 0, 3, 3}, {3, 1, 1, 1}, {3, 30, 30, 30}, {3, 31, 0, 50}, {3, 50, 0, 50}, {0, 0, 0, 50}, {-2, 0, 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "initial " << c.initial << " state " << int(c.state));
        const auto placed = Level({}, {Brew(c.initial, c.state)});
        auto* machine = new BrewMachine(Record(placed, 0), Id(placed, 0));
        EXPECT_EQ(machine->brewsLeft, c.brews);
        // The machine stands at the middle of its record's width, (280 + 320) / 2 = 300, and at
        // its top edge.
        EXPECT_EQ(machine->x, U(300));
        EXPECT_EQ(machine->y, U(150));
        // The count is looked for in the state byte after a frame has run.
        Harness_StepFrames(1);
        EXPECT_EQ(Record(placed, 0).state(), c.stateAfter);
        machine->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

TEST_F(MetersTest, TheHeroTakesABrewMakesTheCloudAndAnEmptyMachineShowsNoughtNoughtNextVisit)
{
    ASSERT_NE(Mech_MakeAnim(6017, {{3532, 2}}), nullptr); // the cloud
    FartCloud_InstallLinks();
    // The hero reaches the machine through this link. It is a global, so the end of the test
    // clears it.
    gKivLinks.brewCount = &BrewMachine_Count;
    // One brew, so that the first drink empties the machine and the second try meets an empty one.
    const auto placed = Level({{0, 200, 740, 200}}, {Brew(1, 0)});
    auto* machine = new BrewMachine(Record(placed, 0), Id(placed, 0));
    ASSERT_FALSE(machine->Has(ObjectFlag::Dead));
    // He lands on the floor at 200 in the machine's column. The ASSERT below makes sure he is
    // standing idle, since the scripted input assumes it.
    Kiv* hero = DropHero(kFixedOne, int16_t(Grid_SnapX(kFixedOne, 300)), 180, 40);
    ASSERT_EQ(hero->currentMotion, KivMotion::Idle);
    // Drinking and making the cloud are separate: afterwards the brew is ready and the machine is
    // at 0, but no cloud exists until the Fart button is tapped.
    Run(hero, "hold Up 2; wait 80", 80);
    EXPECT_EQ(machine->brewsLeft, 0);
    EXPECT_EQ(hero->brewReady, 1);
    EXPECT_EQ(Record(placed, 0).state(), kBrewStateEmpty);
    EXPECT_TRUE(Harness_ObjectsOfType(ObjectType::FartCloud).empty());
    Run(hero, "tap Fart at 1; wait 3", 4);
    EXPECT_EQ(hero->brewReady, 0);
    EXPECT_EQ(Harness_ObjectsOfType(ObjectType::FartCloud).size(), 1u) << "the brew's cloud";

    // An empty machine refuses: the count stays 0 and no brew is his.
    for (GameObject* c : Harness_ObjectsOfType(ObjectType::FartCloud)) {
        // Removes the first cloud and lets the hero come to rest before he tries the machine
        // again.
        c->flags |= ObjectFlag::Dead;
    }
    Harness_StepFrames(1);
    Run(hero, "wait 30", 30);
    Run(hero, "hold Up 2; wait 80", 80);
    EXPECT_EQ(machine->brewsLeft, 0);
    EXPECT_EQ(hero->brewReady, 0);

    // The next visit reads 50 from the state byte and shows "00".
    machine->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    auto* again = new BrewMachine(Record(placed, 0), Id(placed, 0));
    EXPECT_EQ(again->brewsLeft, 0);
    // The counter is drawn just in the camera the machine was made in, so the current camera must
    // match; the last draw uses the next camera to show that it stays away.
    gMapManager.camera = again->madeInCamera;
    Draw({again});
    // The counter at 5 and 10 units into the machine (285 units = 495 pixels), under the button's picture.
    const std::vector<uint16_t> noughts = Band(162, 175);
    EXPECT_GT(Changed(480, 162, 560, 175), 20) << "the counter is drawn";
    // The field is changed without stepping a frame, so this draw differs from the one before in
    // the digits alone.
    again->brewsLeft = 7;
    Draw({again});
    EXPECT_NE(Band(162, 175), noughts) << "07 is not 00";
    gMapManager.camera = int16_t(again->madeInCamera + 1);
    Draw({again});
    EXPECT_EQ(Changed(0, 162, 639, 175), 0) << "no counter in another camera";
    again->flags |= ObjectFlag::Dead;
    Remove(hero);
    gKivLinks.brewCount = nullptr;
}

// Describes an LCD screen with a fixed message, a range for the random one, and switch 47, which
// puts message 3 in place of the fixed one. Equal ends of the range make the random choice
// certain.
PathRecordDesc Lcd(int16_t fixedKey, int16_t low, int16_t high, MapRect at = {100, 100, 220, 130})
{
    LcdScreenRecord r;
    r.fixedKey = fixedKey;
    r.randomLow = low;
    r.randomHigh = high;
    r.switchKey = 3;
    r.switchId = 47;
    return PathRecord_Of(MapRecordType::LcdScreen, at, r);
}

TEST_F(MetersTest, TheLcdMessageScrollsInFromTheRightClippedToItsPanel)
{
    // The fixed and the random key are the same, so the text is known whichever turn it is.
    const auto placed = Level({}, {Lcd(2, 2, 2)});
    SwitchTable_Set(47, 0);
    auto* lcd = new LcdScreen(Record(placed, 0), Id(placed, 0));
    EXPECT_EQ(std::string(lcd->Shown()), std::string(31, ' ') + "An die Arbeit!");
    EXPECT_EQ(gFontSheet2Users, 1);
    // The panel: 100-220 units (174-383 pixels), its middle at line 115; drawn from 19 above it, 48 lines.
    int firstSeen = -1;
    // Draws after each frame until the first pixel appears. The limit of 200 frames keeps a text
    // that stays out of view from looping for ever.
    for (int f = 0; f < 200 && firstSeen < 0; ++f) {
        Harness_StepFrames(1);
        Draw({lcd});
        if (Changed(0, 0, 639, 239) > 0) {
            firstSeen = f;
        }
    }
    ASSERT_GE(firstSeen, 0) << "the text came into view";
    EXPECT_GT(firstSeen, 20) << "31 spaces scroll by first";
    for (int f = 0; f < 60; ++f) {
        Harness_StepFrames(1);
        Draw({lcd});
        // The panel's 100 to 220 units are pixels 174 to 383, so the two strips on either side
        // must stay background.
        EXPECT_EQ(Changed(0, 0, 173, 239) + Changed(384, 0, 639, 239), 0) << "clipped to the panel, frame " << f;
        EXPECT_EQ(Changed(0, 0, 639, 95) + Changed(0, 144, 639, 239), 0) << "within its 48 lines";
    }
    // Without this the clipping checks above would also pass on a blank screen.
    EXPECT_GT(Changed(174, 96, 383, 143), 0);
}

TEST_F(MetersTest, LcdMessagesTakeTurnsInTheOtherPaletteAndEmptyKeysEndAtOnce)
{
    // The random range holds only an empty key, and one outside the table.
    for (int16_t emptyKey : {30, 500}) {
        const auto placed = Level({}, {Lcd(2, emptyKey, emptyKey)});
        SwitchTable_Set(47, 0);
        auto* lcd = new LcdScreen(Record(placed, 0), Id(placed, 0));
        const PaletteSlot first = lcd->font.paletteSlot;
        std::vector<std::string> shown;
        sounds.calls.clear();
        for (int f = 0; f < 700; ++f) {
            Harness_StepFrames(1);
            // A message is noted when it stands at its first character and differs from the last
            // one noted. The same text twice running would count once, but here an empty turn lies
            // between two messages.
            if (lcd->shownFrom == 0 && (shown.empty() || shown.back() != lcd->Shown())) {
                shown.push_back(lcd->Shown());
            }
            // By then the screen is well into its turns, so both the fixed message and the one the
            // switch selects get a chance to show.
            if (f == 300) {
                SwitchTable_Set(47, 1); // read only when the fixed message is due
            }
        }
        ASSERT_GE(shown.size(), 3u) << emptyKey;
        EXPECT_EQ(shown[0], std::string(31, ' ') + "An die Arbeit!");
        EXPECT_EQ(shown[1], "") << "the empty turn";
        // The third entry depends on timing. If more follow, it came before the switch was seen
        // and is the fixed text; if it is the last, the switch had already changed it.
        EXPECT_EQ(shown[2], std::string(31, ' ') +
                                (shown.size() > 3 ? "An die Arbeit!" : "Zerbrochene Ware muss bezahlt werden."));
        EXPECT_EQ(shown.back(), std::string(31, ' ') + "Zerbrochene Ware muss bezahlt werden.") << "the switch message";
        EXPECT_GT(sounds.calls.size(), 5u) << "it ticks as characters come in";
        // Two palettes alternate, so after an odd number of messages the first one is back. A
        // difference is demanded just when the number is even.
        EXPECT_TRUE(lcd->font.paletteSlot.x != first.x || lcd->font.paletteSlot.y != first.y || shown.size() % 2 == 1)
            << "each message in the other palette";
        lcd->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
        // Checked inside the loop, so a use of the sheet left over from the first key fails before
        // the second begins.
        EXPECT_EQ(gFontSheet2Users, 0) << "the last user freed the sheet";
    }
}

TEST_F(MetersTest, LcdHintsShowTheBoundKeysAndTheTableHasItsShape)
{
    for (int key = 0; key < kLcdMessageCount; ++key) {
        const std::string m = LcdScreen_Message(key);
        // These gaps are part of the table: a key in one of them gives an empty string, which the
        // screen treats as a turn that ends at once.
        const bool empty = key == 0 || (key >= 29 && key <= 48) || (key >= 89 && key <= 94) || key >= 97;
        EXPECT_EQ(m.empty(), empty) << key;
        if (!empty) {
            EXPECT_EQ(m.substr(0, 31), std::string(31, ' ')) << key;
            // Together with the line above this fixes the lead-in at exactly 31 spaces, the run
            // that scrolls by before the text.
            EXPECT_NE(m[31], ' ') << key;
        }
    }
    EXPECT_STREQ(LcdScreen_Message(50), LcdScreen_Message(57));
    // Keys outside the table, on both sides, give an empty string and not a null pointer, so a
    // caller can use the result directly.
    EXPECT_STREQ(LcdScreen_Message(-1), "");
    EXPECT_STREQ(LcdScreen_Message(101), "");
    // Message 52 names a key of the controls. The table holds a control code in its place, and the
    // screen puts the bound key's name there when it takes the message up.
    const auto placed = Level({}, {Lcd(52, 52, 52)});
    SwitchTable_Set(47, 0);
    auto* lcd = new LcdScreen(Record(placed, 0), Id(placed, 0));
    const std::string text = lcd->Shown();
    EXPECT_EQ(text.find('\x09'), std::string::npos) << "the control code became the name of its key";
    // Searching backwards from position 31 and finding the text at 31 means that it starts
    // directly after the spaces.
    EXPECT_EQ(text.rfind("Um hochzuspringen, dr", 31), 31u);
}

} // namespace
