// The work wheel: its switch against the turned frames, threshold and limit, what stopping does, the wheel's
// sound, and when it outlives a camera change.
#include "engine/core/SwitchTable.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/records/WorkWheelRecord.h"
#include "mechanisms/WorkWheel.h"
#include "tests/mechanisms/MechanismFixture.h"

#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace work_wheel_test {

namespace {

// Turns a work wheel for a counted number of frames and compares its switch, frame count, sounds
// and survival with what its record asks for. Each test fills a record, lets Make place it above a
// floor and build the wheel, then starts it and steps frames through Turn. The switch table is
// global, so the fixture and the case loops set the switch to 0 before a new wheel starts.
constexpr int16_t kSwitch = 42;

class WorkWheelTest : public MechanismTest
{
protected:
    void SetUp() override
    {
        MechanismTest::SetUp();
        ASSERT_NE(Mech_MakeAnim(320, {{2716, 1}, {2728, 8}}), nullptr);
        SwitchTable_Set(kSwitch, 0);
    }
    WorkWheel* Make(const WorkWheelRecord& r)
    {
        const auto placed =
            Level({{0, 200, 740, 200}}, {PathRecord_Of(MapRecordType::WorkWheel, MapRect{90, 190, 130, 200}, r)});
        return new WorkWheel(Record(placed, 0), Id(placed, 0));
    }
    // The switch after each of n frames.
    std::vector<int> Turn(int n)
    {
        // Entry i is the switch after frame i + 1, so the fourth entry belongs to the fourth
        // turned frame.
        std::vector<int> values;
        for (int i = 0; i < n; ++i) {
            Harness_StepFrames(1);
            values.push_back(SwitchTable_Get(kSwitch));
        }
        return values;
    }
};

TEST_F(WorkWheelTest, SwitchFollowsTheTurnedFrames)
{
    struct Case
    {
        const char* name;
        int16_t threshold, limit;
        std::vector<int> switchByFrame; // frames 1-6
    };
    // Both bounds are passed strictly: with threshold 3 the switch comes on at frame 4, and with
    // limit 4 it is still on at frame 4 and goes off at frame 5. A limit of 0 means no limit.
    const Case cases[] = {
        {"on once past the threshold", 3, 0, {0, 0, 0, 1, 1, 1}},
        {"off again past the limit", 2, 4, {0, 0, 1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkWheelRecord r;
        r.switchId = kSwitch;
        r.threshold = c.threshold;
        r.limit = c.limit;
        SwitchTable_Set(kSwitch, 0);
        WorkWheel* wheel = Make(r);
        EXPECT_NEAR(wheel->y, U(200), U(1)) << "stands on the floor under its record's top";
        wheel->StartTurning();
        EXPECT_EQ(Turn(6), c.switchByFrame);
        // The old wheel is flagged dead and given a frame to go, because the next case's wheel
        // works the same switch.
        wheel->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

TEST_F(WorkWheelTest, StoppingResetsTheCountAndClearsOnlyWhenAskedAndAllowed)
{
    struct Case
    {
        const char* name;
        int16_t flags, clear;
        int after;
    };
    // The switch is cleared only when both the record's flag and the caller's argument are 1;
    // either one alone leaves it on.
    const Case cases[] = {
        {"torn off", 1, 0, 1},
        {"let go, the record keeps the switch", 0, 1, 1},
        {"let go, the record clears it", 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkWheelRecord r;
        r.switchId = kSwitch;
        r.threshold = 2;
        r.flags = c.flags;
        SwitchTable_Set(kSwitch, 0);
        WorkWheel* wheel = Make(r);
        wheel->StartTurning();
        Turn(4);
        ASSERT_EQ(SwitchTable_Get(kSwitch), 1);
        WorkWheel_Release(wheel, c.clear); // the hero's way of letting go
        EXPECT_EQ(SwitchTable_Get(kSwitch), c.after);
        Turn(1);
        EXPECT_EQ(wheel->turnedFrames, 0);
        // Turning again must pass the threshold again.
        SwitchTable_Set(kSwitch, 0);
        wheel->StartTurning();
        EXPECT_EQ(Turn(3), (std::vector<int>{0, 0, 1}));
        wheel->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

TEST_F(WorkWheelTest, WithoutASwitchItOnlyTurnsAndSounds)
{
    WorkWheelRecord r;
    r.threshold = 1;
    WorkWheel* wheel = Make(r);
    SwitchTable_Set(0, 0);
    wheel->StartTurning();
    Turn(30);
    EXPECT_EQ(wheel->turnedFrames, 30);
    EXPECT_EQ(sounds.CountSequence(SoundCallKind::Sequence, SeqId::Wheel), 3) << "every 10th frame in view";
    EXPECT_EQ(SwitchTable_Get(kSwitch), 0);
}

TEST_F(WorkWheelTest, OutlivesACameraChangeOnlyWhileTurningInItsPath)
{
    WorkWheelRecord r;
    WorkWheel* wheel = Make(r);
    // The next level and path start out equal to the current ones, so the first camera change
    // stays within the wheel's path.
    gMapManager.nextLevel = gMapManager.level;
    gMapManager.nextPath = gMapManager.path;
    wheel->StartTurning();
    wheel->OnCameraChange();
    EXPECT_FALSE(wheel->Has(ObjectFlag::Dead));
    gMapManager.nextPath = int16_t(gMapManager.path + 1);
    wheel->OnCameraChange();
    EXPECT_TRUE(wheel->Has(ObjectFlag::Dead));
    // No frame has run since the flag was set, so the wheel still exists and can be tried again.
    // With the path put back, only the stop can account for the second death.
    wheel->flags &= uint16_t(~ObjectFlag::Dead);
    gMapManager.nextPath = gMapManager.path;
    wheel->StopTurning(0);
    wheel->OnCameraChange();
    EXPECT_TRUE(wheel->Has(ObjectFlag::Dead));
}

} // namespace

} // namespace work_wheel_test
