// The switch logic: the trigger zone worked by the real hero walking in, the relay's four steps and its save
// record, the timed group arming and disarming against its limit, and the status light's colours and blinking.
#include "PSXEmu/ByteReader.h"
#include "engine/core/SwitchTable.h"
#include "engine/state/QuikSave.h"
#include "engine/world/Grid.h"
#include "engine/world/records/StatusLightRecord.h"
#include "engine/world/records/SwitchRelayRecord.h"
#include "engine/world/records/TimedSwitchGroupRecord.h"
#include "engine/world/records/TriggerZoneRecord.h"
#include "mechanisms/StatusLight.h"
#include "mechanisms/SwitchRelay.h"
#include "mechanisms/TimedSwitchGroup.h"
#include "mechanisms/TriggerZone.h"
#include "tests/mechanisms/MechanismFixture.h"

#include <array>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace switch_logic_test {

namespace {

constexpr int16_t kFloor = 200;
// The trigger zone and the timed group drive this switch, while the relay and the status light
// read it.
constexpr int16_t kIn = 60;
// These serve as the relay's outputs but as the timed group's inputs. They stay clear of 0 and 1,
// which the relay skips as outputs.
constexpr int16_t kOuts[] = {61, 62, 63};

class SwitchLogicTest : public MechanismTest
{
protected:
    void SetUp() override
    {
        MechanismTest::SetUp();
        // The status light test expects these two sets: 240 with its main switch on, 252 with it
        // off.
        ASSERT_NE(Mech_MakeAnim(373, {{240, 1}, {252, 1}}), nullptr);
        // Starts at 2 because switch 1 has to keep its value: the relay test expects it to read 1,
        // and the timed group tests name it in their unused input places.
        for (int16_t s = 2; s < 100; ++s) {
            SwitchTable_Set(s, 0);
        }
    }
    // The level with the one record; its object made from it.
    template <class T, class Layout> T* One(MapRecordType type, MapRect rect, const Layout& r)
    {
        // Each call builds the level anew, so tests that make several objects flag the last one
        // Dead and step a frame before calling again. placed_ is a member so that a test can still
        // ask for the record's id after its object is gone.
        placed_ = Level({{0, kFloor, 740, kFloor}}, {PathRecord_Of(type, rect, r)});
        return new T(Record(placed_, 0), Id(placed_, 0));
    }
    std::vector<PathRecordPlacement> placed_;
};

TEST_F(SwitchLogicTest, TriggerZoneFiresItsDelayAfterTheHeroWalksIn)
{
    TriggerZoneRecord r;
    r.switchId = kIn;
    r.switchOp = int16_t(SwitchOp::Toggle);
    r.delay = 5;
    r.scaleFilter = 1;
    auto* zone = One<TriggerZone>(MapRecordType::TriggerZone, MapRect{200, 100, 260, kFloor}, r);
    Kiv* hero = DropHero(kFixedOne, 150, kFloor, 60);
    // He must be standing still before the pad script starts, so that the walk into the zone comes
    // from the held button alone.
    ASSERT_EQ(hero->currentMotion, KivMotion::Idle);
    PadScript_Start(PadScript_Parse("hold Right 200"));
    int32_t entered = -1, fired = -1;
    for (int f = 0; f < 200 && fired < 0; ++f) {
        Harness_StepFrames(1);
        // Both frame numbers are read after the step, so they compare directly. If he crosses x =
        // 200 in frame 100, the zone sees him in frame 101 and the switch changes in frame 106.
        if (entered < 0 && hero->x >= U(200)) {
            entered = gFrameCounter;
        }
        if (SwitchTable_Get(kIn) == 1) {
            fired = gFrameCounter;
        }
    }
    ASSERT_GE(entered, 0);
    EXPECT_EQ(fired, entered + 1 + 5) << "the zone, updated before him, sees him the next frame, then waits";
    // Having fired, the zone is back in its waiting state.
    EXPECT_EQ(zone->state, 0);
    Remove(hero);
}

TEST_F(SwitchLogicTest, TriggerZoneFiltersByScaleAndIgnoresAnOffZoneOnAnOffSwitch)
{
    struct Case
    {
        // With 0 only a hero at half scale sets the zone off, with 1 only one at full scale, and
        // with 2 either of them.
        int16_t filter;
        int32_t heroScale;
        SwitchOp op;
        int32_t before;
        bool fires;
    } cases[] = {
        {0, kFixedOne, SwitchOp::On, 0, false},     {0, kFixedOne / 2, SwitchOp::On, 0, true},
        {1, kFixedOne / 2, SwitchOp::On, 0, false}, {2, kFixedOne / 2, SwitchOp::On, 0, true},
        {2, kFixedOne, SwitchOp::Off, 0, false},    {2, kFixedOne, SwitchOp::Off, 1, true},
    };
    for (const Case& c : cases) {
        TriggerZoneRecord r;
        r.switchId = kIn;
        r.switchOp = int16_t(c.op);
        r.delay = 2;
        r.scaleFilter = c.filter;
        auto* zone = One<TriggerZone>(MapRecordType::TriggerZone, MapRect{100, 100, 200, kFloor}, r);
        // The switch gets its starting value before the hero is dropped inside the zone, since the
        // zone may fire as soon as it sees him.
        SwitchTable_Set(kIn, c.before);
        Kiv* hero = DropHero(c.heroScale, 150, kFloor, 30);
        Harness_StepFrames(4);
        // Firing is judged by the switch leaving its starting value, so Off on a switch already at
        // 0 counts as not firing.
        const bool fired = SwitchTable_Get(kIn) != c.before;
        EXPECT_EQ(fired, c.fires) << "filter " << c.filter << " scale " << c.heroScale << " op " << int(c.op);
        Remove(hero);
        // The zone has to go before the next case, or two zones would work the same switch.
        zone->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

// The relay takes the input's value at its making as its rest value. Leaving that value toggles
// the outputs once the delay has passed, and coming back to it toggles them again, so a relay made
// with its input at 1 reacts first to a 0.
TEST_F(SwitchLogicTest, RelayTogglesItsOutputsAfterTheDelayBothWays)
{
    for (int32_t armed : {0, 1}) {
        // This must come before the relay is made, because armedValue is taken from the input at
        // that moment.
        SwitchTable_Set(kIn, armed);
        SwitchRelayRecord r;
        r.inputSwitchId = kIn;
        r.delay = 4;
        // The real outputs are in places 0 and 2 with a skipped one after each, so a skipped place
        // must not end the relay's pass over the list.
        r.output0 = kOuts[0];
        r.output1 = 1; // skipped
        r.output2 = kOuts[1];
        r.output3 = 0; // skipped
        auto* relay = One<SwitchRelay>(MapRecordType::SwitchRelay, MapRect{10, 10, 20, 20}, r);
        EXPECT_EQ(relay->armedValue, armed);
        // An input still at its armed value starts nothing.
        Harness_StepFrames(3);
        EXPECT_EQ(relay->state, 0);
        SwitchTable_Set(kIn, 1 - armed);
        // Read before the next step. If this is frame 50, the relay sees the change in frame 51
        // and toggles in frame 55.
        const int32_t changed = gFrameCounter;
        std::vector<int32_t> toggled;
        // The toggle comes in the fifth step. The three that follow give a wrong second toggle
        // time to turn kOuts[1] back to 0, which the check after the loop would catch.
        for (int f = 0; f < 8; ++f) {
            Harness_StepFrames(1);
            if (SwitchTable_Get(kOuts[0]) == 1 && toggled.empty()) {
                toggled.push_back(gFrameCounter);
            }
        }
        ASSERT_EQ(toggled.size(), 1u) << "armed " << armed;
        EXPECT_EQ(toggled[0], changed + 1 + 4) << "seen in the next update, fired the delay later";
        EXPECT_EQ(SwitchTable_Get(kOuts[1]), 1);
        EXPECT_EQ(SwitchTable_Get(1), 1) << "switch 1 is never toggled";
        EXPECT_EQ(relay->state, 2);
        SwitchTable_Set(kIn, armed);
        // The way back takes the same five steps, one to see the input and four of delay, with one
        // to spare.
        Harness_StepFrames(6);
        EXPECT_EQ(SwitchTable_Get(kOuts[0]), 0) << "toggled back";
        EXPECT_EQ(SwitchTable_Get(kOuts[1]), 0);
        EXPECT_EQ(relay->state, 0);
        relay->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
        // Cleared only after the relay is gone, so the second pass starts with its outputs at 0
        // whatever the first one left.
        SwitchTable_Set(kOuts[0], 0);
        SwitchTable_Set(kOuts[1], 0);
    }
}

// The states are set by hand and OnCameraChange is called directly, so no switch or delay has to
// be played through to reach each of the four.
TEST_F(SwitchLogicTest, RelaySurvivesACameraChangeOnlyWhileFiring)
{
    for (int16_t state : {0, 1, 2, 3}) {
        SwitchRelayRecord r;
        r.inputSwitchId = kIn;
        auto* relay = One<SwitchRelay>(MapRecordType::SwitchRelay, MapRect{10, 10, 20, 20}, r);
        relay->state = state;
        // With the next level and path equal to the present ones, the area and the relay's state
        // are what the expected result depends on.
        gMapManager.nextLevel = gMapManager.level;
        gMapManager.nextPath = gMapManager.path;
        relay->OnCameraChange();
        const bool sameArea = gMapManager.GetNextAreaId() == gMapManager.areaId;
        // In the same area states 1 and 3 keep the relay alive, so a delay already running can
        // finish, while 0 and 2 let it go. If the area changes, it goes in every state.
        EXPECT_EQ(relay->Has(ObjectFlag::Dead), !(sameArea && (state == 1 || state == 3))) << state;
        relay->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

TEST_F(SwitchLogicTest, RelaySaveRecordRoundTripsAndBadRecordsMakeNothing)
{
    SwitchRelayRecord r;
    r.inputSwitchId = kIn;
    // Long enough that the relay is still in the middle of its wait when it is saved three frames
    // later.
    r.delay = 30;
    r.output0 = kOuts[0];
    auto* relay = One<SwitchRelay>(MapRecordType::SwitchRelay, MapRect{10, 10, 20, 20}, r);
    SwitchTable_Set(kIn, 1);
    Harness_StepFrames(3);
    ASSERT_EQ(relay->state, 1);
    // The 0xEE filling shows up any byte the writer leaves untouched.
    std::vector<uint8_t> saved(kSwitchRelayRecordSize, 0xEE);
    ASSERT_EQ(relay->WriteSaveRecord(saved.data()), kSwitchRelayRecordSize);
    EXPECT_EQ(LoadLE16(saved.data()), uint16_t(ObjectType::SwitchRelay));
    EXPECT_EQ(LoadLE16(saved.data() + 2), 0) << "unwritten bytes are zero";
    EXPECT_EQ(LoadLE32(saved.data() + 4), Id(placed_, 0));
    // The record holds the frames left and not the frame to fire on, because the frame counter can
    // stand elsewhere when the record is restored.
    const int32_t left = relay->timer - gFrameCounter;
    EXPECT_EQ(int32_t(LoadLE32(saved.data() + 8)), left);
    EXPECT_EQ(LoadS16(saved.data() + 12), 1);
    EXPECT_EQ(LoadS16(saved.data() + 14), 0);
    // The first relay has to be gone, or the lookup by the record's id could find it instead of
    // the restored one.
    relay->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);

    const QuikSaveRestoreEntry entry = gQuikSaveRestoreTable[size_t(ObjectType::SwitchRelay)];
    ASSERT_NE(entry.restore, nullptr);
    EXPECT_EQ(entry.recordSize, kSwitchRelayRecordSize);
    const int32_t at = gFrameCounter;
    EXPECT_EQ(entry.restore(saved.data(), saved.size()), kSwitchRelayRecordSize);
    // The restored relay is a new object, so it is looked up by the id of its map record, which
    // gives the object id to find it with.
    auto* back = static_cast<SwitchRelay*>(gObjectIds->Find(GameObject::FindIdByOriginalId(int32_t(Id(placed_, 0)))));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->state, 1);
    EXPECT_EQ(back->timer, at + left);
    // The input is 1 at this point and a newly made relay would take that as its rest value. The
    // restore has to put the saved 0 back, or the relay would wait for the wrong change.
    EXPECT_EQ(back->armedValue, 0) << "the saved armed value, not the input's value now";
    back->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);

    // Each broken record is a copy of the good one with a single byte changed, so a refusal can
    // only come from that byte.
    auto bad = [&](size_t offset, uint8_t value) {
        std::vector<uint8_t> b = saved;
        b[offset] = value;
        return b;
    };
    // Byte 11 is the top byte of the little-endian wait stored at 8, so 0x40 there makes a wait of
    // over a billion frames.
    const std::vector<std::vector<uint8_t>> broken = {
        bad(4, uint8_t(saved[4] + 2)), // names no record
        bad(12, 4),                    // no such state
        bad(11, 0x40),                 // a wait no relay has
        bad(0, 0),                     // another type
    };
    for (const auto& b : broken) {
        // A refused record still returns the full size. The return value is no sign of success, so
        // the test looks for the missing object.
        EXPECT_EQ(entry.restore(b.data(), b.size()), kSwitchRelayRecordSize);
        EXPECT_EQ(GameObject::FindIdByOriginalId(int32_t(Id(placed_, 0))), -1);
    }
    EXPECT_EQ(entry.restore(saved.data(), 3), kSwitchRelayRecordSize) << "a short record";
    EXPECT_EQ(GameObject::FindIdByOriginalId(int32_t(Id(placed_, 0))), -1);
}

class TimedGroupTest : public SwitchLogicTest
{
protected:
    // Here kIn is the output. An input of 1 marks an unused place, but 0 does not: it counts as an
    // input that is never set.
    TimedSwitchGroup* Make(int16_t limit, std::array<int16_t, 6> inputs)
    {
        TimedSwitchGroupRecord r;
        r.outputSwitchId = kIn;
        r.outputOp = int16_t(SwitchOp::Toggle);
        r.timeLimit = uint16_t(limit);
        r.input0 = inputs[0];
        r.input1 = inputs[1];
        r.input2 = inputs[2];
        r.input3 = inputs[3];
        r.input4 = inputs[4];
        r.input5 = inputs[5];
        return One<TimedSwitchGroup>(MapRecordType::TimedSwitchGroup, MapRect{10, 10, 20, 20}, r);
    }
};

TEST_F(TimedGroupTest, AllSetWithinTheLimitFiresThenAllClearedFiresAgain)
{
    TimedSwitchGroup* group = Make(10, {kOuts[0], kOuts[1], kOuts[2], 1, 1, 1});
    Harness_StepFrames(2);
    SwitchTable_Set(kOuts[0], 1);
    // The group sees the first switch in the first of these steps, so the other two arrive well
    // inside the limit of 10.
    Harness_StepFrames(5);
    SwitchTable_Set(kOuts[1], 1);
    SwitchTable_Set(kOuts[2], 1);
    Harness_StepFrames(1);
    EXPECT_EQ(SwitchTable_Get(kIn), 1) << "all three set 6 frames after the first";
    EXPECT_EQ(group->mode & 1, 1) << "now disarming";
    for (int16_t s : kOuts) {
        SwitchTable_Set(s, 0);
    }
    Harness_StepFrames(2);
    EXPECT_EQ(SwitchTable_Get(kIn), 0) << "cleared together: the output goes back";
    EXPECT_EQ(group->mode & 1, 0);
}

TEST_F(TimedGroupTest, TooLateKeepsClearingTheInputsUntilMadeAgain)
{
    TimedSwitchGroup* group = Make(10, {kOuts[0], kOuts[1], 1, 1, 1, 1});
    Harness_StepFrames(1);
    SwitchTable_Set(kOuts[0], 1);
    Harness_StepFrames(8);
    SwitchTable_Set(kOuts[1], 1);
    Harness_StepFrames(1);
    EXPECT_EQ(SwitchTable_Get(kIn), 1) << "in time";
    // The first group has fired and is now disarming, so the late case needs a new one that is
    // still arming.
    group->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    SwitchTable_Set(kIn, 0);
    for (int16_t s : kOuts) {
        SwitchTable_Set(s, 0);
    }

    group = Make(10, {kOuts[0], kOuts[1], 1, 1, 1, 1});
    Harness_StepFrames(1);
    SwitchTable_Set(kOuts[0], 1);
    int cleared = -1;
    // f = 0 is the update that first sees the switch set. At f = 10 exactly 10 frames have passed,
    // which is still allowed, and f = 11 is the first one over the limit.
    for (int f = 0; f < 20 && cleared < 0; ++f) {
        Harness_StepFrames(1);
        if (SwitchTable_Get(kOuts[0]) == 0) {
            cleared = f;
        }
    }
    EXPECT_EQ(cleared, 11) << "the limit ran out (more than 10 frames since the first): the inputs are cleared";
    SwitchTable_Set(kOuts[0], 1);
    // After eleven steps the group is 10 frames past first seeing the switch, so it has not
    // cleared it yet. The twelfth step finds both set, but at 11 frames.
    Harness_StepFrames(11);
    SwitchTable_Set(kOuts[1], 1);
    Harness_StepFrames(1);
    EXPECT_EQ(SwitchTable_Get(kIn), 0) << "completed one frame too late";
    // The completion is recorded although it came too late to work the output.
    EXPECT_NE(group->completionFrame, 0);
    Harness_StepFrames(1);
    EXPECT_EQ(SwitchTable_Get(kOuts[0]) + SwitchTable_Get(kOuts[1]), 0) << "cleared again";
    // Set together these would be well within the limit, so it is the recorded completion that
    // holds the output back.
    SwitchTable_Set(kOuts[0], 1);
    SwitchTable_Set(kOuts[1], 1);
    Harness_StepFrames(2);
    EXPECT_EQ(SwitchTable_Get(kIn), 0) << "the completion frame stays: no second chance on this visit";
}

TEST_F(TimedGroupTest, AnInputAtIdZeroNeverCompletes)
{
    // With a limit of 100 and only five steps, running out of time cannot be what keeps the output
    // at 0.
    TimedSwitchGroup* group = Make(100, {kOuts[0], 0, 1, 1, 1, 1});
    SwitchTable_Set(kOuts[0], 1);
    Harness_StepFrames(5);
    EXPECT_EQ(SwitchTable_Get(kIn), 0);
    EXPECT_EQ(group->mode & 1, 0);
}

TEST_F(SwitchLogicTest, StatusLightShowsItsSwitchesSteadyBlinkingOrDark)
{
    struct Case
    {
        int32_t main, other;
        int16_t otherId;
        int32_t expectSet;
        // A count of 4 means blinking, 8 steady and 0 dark. Only the number of lit frames is
        // checked, not which ones they are.
        int shownOf8; // frames shown in 8
    } cases[] = {
        {1, 1, kOuts[0], 240, 4}, // all on: blinks
        {1, 0, 0, 240, 4},        // all unused: blinks
        {1, 0, kOuts[0], 240, 8}, // a used one off: steady
        {0, 0, kOuts[0], 252, 0}, // all off: dark
        {0, 1, kOuts[0], 252, 4}, // some on: blinks in the off colour
    };
    for (const Case& c : cases) {
        StatusLightRecord r;
        r.mainSwitchId = kIn;
        r.switch1 = c.otherId;
        // Free placement puts the light at the middle of its rectangle: (100 + 120) / 2 = 110 and
        // (50 + 70) / 2 = 60.
        r.freePlacement = 1;
        auto* light = One<StatusLight>(MapRecordType::StatusLight, MapRect{100, 50, 120, 70}, r);
        EXPECT_EQ(light->x, U(110));
        EXPECT_EQ(light->y, U(60));
        // The switches are set after the light is made, so it has to read them in its updates.
        SwitchTable_Set(kIn, c.main);
        SwitchTable_Set(kOuts[0], c.other);
        int shown = 0;
        for (int f = 0; f < 8; ++f) {
            Harness_StepFrames(1);
            const bool visible = (light->anim.flags & AnimFlag::Visible) != 0;
            shown += visible;
        }
        EXPECT_EQ(shown, c.shownOf8) << "main " << c.main << " other " << c.other << " id " << c.otherId;
        EXPECT_EQ(light->anim.animSetOffset, c.expectSet);
        light->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

TEST_F(SwitchLogicTest, StatusLightHangsAboveTheFloorOnTheGrid)
{
    StatusLightRecord r;
    auto* light = One<StatusLight>(MapRecordType::StatusLight, MapRect{100, 150, 120, 170}, r);
    EXPECT_EQ(light->x >> 16, Grid_SnapX(kFixedOne, 110));
    // Without free placement the height comes from the floor: 200 - 56 = 144, not the rectangle's
    // middle at 160.
    EXPECT_NEAR(light->y, U(kFloor - 56), U(1));
    EXPECT_EQ(light->renderFlags & kRenderTintByShadowZones, 0) << "no shadow zone dims its colours";
}

} // namespace

} // namespace switch_logic_test
