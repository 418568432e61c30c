// The lever: a pull taken only when idle, the switch operated at the pull's end, the switch sounds and the
// noise guards hear, and what a camera change does to it.
#include "engine/core/EventBoard.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/records/LeverRecord.h"
#include "mechanisms/Lever.h"
#include "tests/mechanisms/MechanismFixture.h"

// Its own namespace: the test programs compile their files in batches.
namespace lever_test {

namespace {

// An ordinary switch that the tests can write to, unlike switch 1 in the quiet case, which stays
// on.
constexpr int16_t kSwitch = 40;

class LeverTest : public MechanismTest
{
protected:
    void SetUp() override
    {
        MechanismTest::SetUp();
        ASSERT_NE(Mech_MakeAnim(1009, {{5696, 1}, {5708, 6}, {5760, 4}, {5796, 6}, {5848, 4}}), nullptr);
    }
    // Builds a fresh level with the one record and then the lever itself, without going through a
    // factory. A test that calls it in a loop marks the old lever dead first.
    Lever* Make(const LeverRecord& r)
    {
        const auto placed = Level({{0, 200, 740, 200}}, {PathRecord_Of(MapRecordType::Lever, {90, 180, 130, 200}, r)});
        return new Lever(Record(placed, 0), Id(placed, 0));
    }
    // Steps until the lever is idle again; true when the switch changed on the way, with the noise seen.
    void RunPull(Lever* lever, bool* noise)
    {
        *noise = false;
        // The first frame runs whatever the state is, and the limit of 20 ends the loop if the
        // lever does not come back to idle. The noise is looked at after each frame and kept,
        // since the board may no longer hold it at the end.
        for (int i = 0; i < 20 && (i == 0 || lever->leverState != LeverState::Idle); ++i) {
            Harness_StepFrames(1);
            *noise = *noise || EventBoard_Get(Event::Noise) == lever;
        }
    }
};

TEST_F(LeverTest, PullOperatesTheSwitchOncePerCycle)
{
    LeverRecord r;
    r.switchOp = int16_t(SwitchOp::Toggle);
    r.switchId = kSwitch;
    r.onSound = 3;
    r.offSound = 3;
    Lever* lever = Make(r);
    ASSERT_FALSE(lever->Has(ObjectFlag::Dead));
    EXPECT_NEAR(lever->y, U(200), U(1)) << "stands on the floor within 24 units below its top";
    SwitchTable_Set(kSwitch, 0);

    // The argument is the side the lever is pulled to, and bit 0 of its flags keeps it: set after
    // Pull(1), clear after Pull(0).
    EXPECT_EQ(lever->Pull(1), 1);
    EXPECT_EQ(lever->leverFlags & 1, 1);
    EXPECT_EQ(lever->Pull(0), 0) << "busy while pulling";
    // Three frames are still inside the pull, so a lever that worked the switch at the start would
    // be caught here.
    Harness_StepFrames(3);
    EXPECT_EQ(SwitchTable_Get(kSwitch), 0) << "the switch moves at the pull's end";
    bool noise = false;
    RunPull(lever, &noise);
    EXPECT_EQ(SwitchTable_Get(kSwitch), 1);
    EXPECT_TRUE(noise);
    EXPECT_EQ(lever->leverState, LeverState::Idle);

    // The lever is idle again, so the pull is taken, and the toggle brings the switch from 1 back
    // to 0.
    EXPECT_EQ(lever->Pull(0), 1);
    EXPECT_EQ(lever->leverFlags & 1, 0);
    RunPull(lever, &noise);
    EXPECT_EQ(SwitchTable_Get(kSwitch), 0);
}

TEST_F(LeverTest, APullThatChangesNothingIsQuiet)
{
    struct Case
    {
        int16_t switchId;
        SwitchOp op;
        int16_t soundKind;
    } cases[] = {
        {kSwitch, SwitchOp::On, 3}, // already on
        {1, SwitchOp::Toggle, 3},   // the always-on switch
        {kSwitch, SwitchOp::Toggle, 5}, // changes, but the hum makes no noise
    };
    for (const Case& c : cases) {
        LeverRecord r;
        r.switchOp = int16_t(c.op);
        r.switchId = c.switchId;
        r.onSound = r.offSound = c.soundKind;
        Lever* lever = Make(r);
        // With the switch at 1, the On case has nothing to change, while the toggle with sound 5
        // really takes it to 0 and is quiet only because of its sound.
        SwitchTable_Set(kSwitch, 1);
        ASSERT_EQ(lever->Pull(1), 1);
        // Starts as true so that the check passes only if RunPull has cleared it and heard
        // nothing.
        bool noise = true;
        RunPull(lever, &noise);
        EXPECT_FALSE(noise) << "switch " << c.switchId << " kind " << c.soundKind;
        lever->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

TEST_F(LeverTest, SwitchSoundsByKind)
{
    struct Case
    {
        int16_t kind;
        bool on;
        SwitchSound expected;
    } cases[] = {
        {0, true, {-1, 0, 0, false}},   {1, false, {20, 105, 25, true}}, {2, true, {11, 125, 25, true}},
        {2, false, {11, 135, 25, true}}, {3, true, {57, 90, 15, true}},   {4, true, {49, 60, 25, true}},
        {4, false, {49, 105, 25, true}}, {5, true, {48, 60, 25, false}},  {5, false, {48, 110, 75, false}},
        {6, true, {30, 60, 25, true}},   {7, true, {-1, 0, 0, false}},
    };
    for (const Case& c : cases) {
        const SwitchSound s = Lever_SwitchSound(c.kind, c.on);
        EXPECT_EQ(s.sfx, c.expected.sfx) << "kind " << c.kind;
        // An effect of -1 means no sound, as for kinds 0 and 7, and then the volumes and the noise
        // mark carry no meaning and are not compared.
        if (c.expected.sfx >= 0) {
            EXPECT_EQ(s.loud, c.expected.loud) << "kind " << c.kind << " on " << c.on;
            EXPECT_EQ(s.quiet, c.expected.quiet) << "kind " << c.kind << " on " << c.on;
            EXPECT_EQ(s.noise, c.expected.noise) << "kind " << c.kind;
        }
    }
}

TEST_F(LeverTest, CameraChangeKeepsOnlyAnAreaLeverInItsArea)
{
    // The same value is the record's flag: 0 for a lever that goes with any camera change, 1 for
    // one that may stay within its area.
    for (int16_t survives : {0, 1}) {
        LeverRecord r;
        r.flags = survives;
        Lever* lever = Make(r);
        gMapManager.nextLevel = gMapManager.level;
        gMapManager.nextPath = gMapManager.path;
        lever->OnCameraChange();
        // Whether the next place lies in the same area is asked of the map and not assumed, so the
        // expectation holds for whatever areas the test level has.
        const bool sameArea = gMapManager.GetNextAreaId() == gMapManager.areaId;
        EXPECT_EQ(lever->Has(ObjectFlag::Dead), !(survives && sameArea));
        // The lever kept by flag 1 has to go now, because a new level overrides the flag.
        gMapManager.nextLevel = int16_t(gMapManager.level + 1);
        lever->OnCameraChange();
        EXPECT_TRUE(lever->Has(ObjectFlag::Dead)) << "another level";
        Harness_StepFrames(1);
    }
}

} // namespace

} // namespace lever_test
