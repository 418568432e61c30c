// The lift: its speeds and stops, docking, the mover's trips, riders, ropes and wheels, its quick-save record,
// and the real hero stepping on, riding both ways on the lift's deciding frames and stepping off.
#include "engine/core/EventBoard.h"
#include "engine/core/SwitchTable.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapRecordFactory.h"
#include "engine/world/records/LiftMoverRecord.h"
#include "engine/world/records/LiftStopRecord.h"
#include "hero/KivLinks.h"
#include "mechanisms/Lift.h"
#include "mechanisms/LiftMover.h"
#include "mechanisms/Rope.h"
#include "tests/mechanisms/MechanismFixture.h"

#include <algorithm>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace lift_test {

namespace {

constexpr int16_t kSwitch = 44;
// The stops lie 80 units apart, so a ride at 4 units a frame takes 20 frames from one to the next
// and 40 for the whole shaft. The frame limits in the tests below leave ample room over that, even
// at half speed.
constexpr int16_t kTop = 60, kMiddle = 140, kBottom = 220;

// Only key-on calls are counted, matched by the program and note of the effect's table row. Two
// effects that share both would be counted as one, so tests clear the recorder just before the
// moment they measure.
int CountSfx(const SoundRecorder& sounds, int16_t sfx)
{
    const SoundEffectDef& def = kSoundEffectTable[size_t(sfx)];
    int n = 0;
    for (const RecordedSound& s : sounds.calls) {
        n += s.call.kind == SoundCallKind::KeyOn && s.call.program == def.program && s.call.note == def.note;
    }
    return n;
}

// All stops made here carry lift id 5, the id that the mover's record in Shaft() names too; change
// one and the mover no longer finds its lift.
LiftStopRecord Stop(LiftStopKind kind, int16_t home = 0, int16_t scale = 0, int16_t pass = 0)
{
    LiftStopRecord r;
    r.liftId = 5;
    r.homeStop = home;
    r.stopKind = int16_t(kind);
    r.scale = scale;
    r.passThrough = pass;
    return r;
}

class LiftTest : public MechanismTest
{
protected:
    void SetUp() override
    {
        MechanismTest::SetUp();
        ASSERT_NE(Mech_MakeAnim(1032, {{1936, 1}}), nullptr);
        // The sets must be given in rising order without overlap, or Mech_MakeAnim returns null.
        // These two just touch: a set takes 8 bytes plus 4 for each frame, so 4 frames from 4760
        // end at 4760 + 24 = 4784. A fifth frame in the first set would fail here.
        ASSERT_NE(Mech_MakeAnim(1001, {{4760, 4}, {4784, 4}}), nullptr);
        ASSERT_NE(Mech_MakeAnim(1000, {{748, 1}}), nullptr);
        // The hero calls the real lift.
        gKivLinks.liftSetVelocity = &Lift_SetVelocityOf;
        gKivLinks.liftAtStop = &Lift_AtStopOf;
        SwitchTable_Set(kSwitch, 0);
    }
    // A shaft at x 62-162 (a wheel at its top) with floors right of it at the top and bottom stops, and a
    // middle stop when asked; placed[0] top, [1] bottom, [2] middle, then the mover when asked.
    std::vector<PathRecordPlacement> Shaft(int16_t scale = 0, int16_t middlePass = -1, int16_t mover = -1)
    {
        std::vector<PathRecordDesc> records = {
            PathRecord_Of(MapRecordType::LiftStop, MapRect{62, kTop, 162, kTop + 30}, Stop(LiftStopKind::Top, 0, scale)),
            PathRecord_Of(MapRecordType::LiftStop, MapRect{62, kBottom, 162, kBottom + 30},
                          Stop(LiftStopKind::Bottom, 1, scale)),
        };
        // Minus 1 leaves the middle stop out, while 0 and 1 make it and become its pass-through
        // field: 0 for a stop that halts the lift, 1 for one that it rides past.
        if (middlePass >= 0) {
            records.push_back(PathRecord_Of(MapRecordType::LiftStop, MapRect{62, kMiddle, 162, kMiddle + 30},
                                            Stop(LiftStopKind::Middle, 0, scale, middlePass)));
        }
        // Minus 1 again means none; 0 or 1 is the starting direction, 1 being up. The mover's
        // index depends on the middle stop: placed[3] with one, placed[2] without.
        if (mover >= 0) {
            LiftMoverRecord m;
            m.switchId = kSwitch;
            m.liftId = 5;
            m.startUpwards = mover;
            records.push_back(PathRecord_Of(MapRecordType::LiftMover, MapRect{300, 100, 310, 110}, m));
        }
        // The wheel goes in last so that it never shifts the indices the tests use for the stops
        // and the mover. Its top edge at y 20 is what the rope test measures from.
        records.push_back(PathRecord_Of(MapRecordType::LiftWheel, MapRect{100, 20, 110, 30}, LiftStopRecord{}));
        // The upper two floors begin at x 162, the shaft's right edge. Inside the shaft nothing
        // but the lift can hold the hero at a stop's height; the floor at 255 lies below both.
        return Level({{162, kTop, 740, kTop}, {162, kBottom, 740, kBottom}, {0, 255, 740, 255}}, records);
    }
    // Callers don't delete the lift. They end it by setting its Dead flag and stepping a frame,
    // after which the pointer must not be used.
    Lift* MakeAt(const std::vector<PathRecordPlacement>& placed, size_t stop)
    {
        return new Lift(Record(placed, stop), Id(placed, stop));
    }
    // Frames until the lift stops moving (at most limit).
    int RunUntilStill(Lift* lift, int limit = 200)
    {
        // Bit 0 of moving is set while the lift is under way. A lift already at rest gives 0 at
        // once, and one that never stops gives the limit, so callers check afterwards where it
        // stands.
        int n = 0;
        while (n < limit && (lift->moving & 1)) {
            Harness_StepFrames(1);
            ++n;
        }
        return n;
    }
};

TEST_F(LiftTest, SpeedsAndStops)
{
    struct Case
    {
        const char* name;
        int16_t scale;
        int32_t heroVy;  // what a rider asks
        int32_t liftVy;  // what the lift moves a frame
        // Indices into the placements from Shaft(), 0 for the top stop and 1 for the bottom one;
        // the choice between IsAtTopStop and IsAtBottomStop below relies on that.
        size_t from, to; // stops
        uint8_t fromState;
    };
    const Case cases[] = {
        {"up at full scale", 0, -U(4), -U(4), 1, 0, 1},
        {"down at full scale", 0, U(4), U(4), 0, 1, 1},
        {"up at half scale", 1, -U(4), -U(2), 1, 0, 1},
        {"down at half scale", 1, U(4), U(2), 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto placed = Shaft(c.scale);
        Lift* lift = MakeAt(placed, c.from);
        ASSERT_FALSE(lift->Has(ObjectFlag::Dead));
        EXPECT_EQ(lift->LineY(), Record(placed, c.from).rect().top) << "made on its stop";
        // A stop's state byte reads 3 while the lift is at it and 1 once the lift has left. The
        // factory and the save record depend on the same two values.
        EXPECT_EQ(Record(placed, c.from).state(), 3);
        EXPECT_TRUE(c.from == 0 ? lift->IsAtTopStop() : lift->IsAtBottomStop());
        sounds.calls.clear();
        lift->SetVelocity(0, c.heroVy, 0);
        // Read after SetVelocity and before the frame, so the difference is one frame's move. With
        // scale 1 the asked 4 units come out as 2.
        const int32_t y0 = lift->y;
        Harness_StepFrames(1);
        EXPECT_EQ(lift->y - y0, c.liftVy);
        EXPECT_FALSE(lift->IsAtStop()) << "left its stop";
        EXPECT_EQ(Record(placed, c.from).state(), c.fromState) << "the stop it left remembers it";
        // 160 units take 40 frames at full scale and 80 at half, so the default limit of 200 isn't
        // reached unless the lift misses its stop.
        RunUntilStill(lift);
        EXPECT_EQ(lift->LineY(), Record(placed, c.to).rect().top) << "snapped onto the stop";
        EXPECT_TRUE(c.to == 0 ? lift->IsAtTopStop() : lift->IsAtBottomStop());
        EXPECT_EQ(lift->vy, 0);
        EXPECT_EQ(Record(placed, c.to).state(), 3);
        EXPECT_EQ(lift->currentStopId, int32_t(Id(placed, c.to)));
        EXPECT_EQ(CountSfx(sounds, SfxId::LiftStop), 2) << "the stop sound twice";
        Harness_StepFrames(1);
        EXPECT_GE(events->Count(Event::SuspiciousNoise, lift), 1);
        // The next case calls Shaft(), which rewrites the path bytes behind the records. This lift
        // has to be gone before that, and the frame is what removes it.
        lift->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

TEST_F(LiftTest, AtItsEndStopAFurtherPushArrivesAtOnceQuietly)
{
    const auto placed = Shaft();
    Lift* lift = MakeAt(placed, 0);
    const int32_t y0 = lift->y;
    sounds.calls.clear();
    // The push points out of the shaft. The lift does count as moving for a moment, but it settles
    // within two frames without leaving its line.
    lift->SetVelocity(0, -U(4), 0);
    EXPECT_EQ(lift->moving & 1, 1);
    Harness_StepFrames(2);
    EXPECT_EQ(lift->moving & 1, 0);
    EXPECT_EQ(lift->y, y0) << "no snap, no move";
    EXPECT_TRUE(lift->IsAtTopStop());
    EXPECT_EQ(CountSfx(sounds, SfxId::LiftStop), 0);
    Harness_StepFrames(1);
    // A push that goes nowhere is checked for Noise, where the arrival after a real ride is
    // checked for SuspiciousNoise.
    EXPECT_GE(events->Count(Event::Noise, lift), 1);
}

TEST_F(LiftTest, StoppedNearAStopItDocksAtTwoUnitsAFrame)
{
    const auto placed = Shaft(0, 0);
    Lift* lift = MakeAt(placed, 1);
    lift->SetVelocity(0, -U(4), 0);
    // Up to 10 units under the middle stop, then let go.
    while (lift->LineY() > kMiddle + 10) {
        Harness_StepFrames(1);
    }
    sounds.calls.clear();
    lift->SetVelocity(0, 0, 0);
    EXPECT_EQ(lift->moving & 1, 1) << "a stop request keeps it moving";
    std::vector<int32_t> steps;
    int32_t before = lift->y;
    for (int i = 0; i < 20 && (lift->moving & 1); ++i) {
        Harness_StepFrames(1);
        steps.push_back(lift->y - before);
        before = lift->y;
        EXPECT_FALSE(lift->IsAtStop() && (lift->moving & 1)) << "not at a stop while docking";
    }
    ASSERT_GE(steps.size(), 3u);
    // The first step after the request is left unchecked; the second is the one that must show the
    // docking speed. The size check above makes sure it exists.
    EXPECT_EQ(steps[1], -U(2));
    EXPECT_EQ(lift->LineY(), kMiddle);
    EXPECT_TRUE(lift->IsAtMiddleStop());
    EXPECT_EQ(CountSfx(sounds, SfxId::LiftStop), 2);
    EXPECT_EQ(Record(placed, 2).state(), 3);
}

TEST_F(LiftTest, MoverPassesPassThroughStopsHaltsAndReturns)
{
    const auto placed = Shaft(0, 1, 1);
    // The mover is made before any lift, and the switch is turned on while there is still none.
    // Neither may take it out of Idle; the switch being on already, it sets off once the lift
    // exists.
    auto* mover = new LiftMover(Record(placed, 3), Id(placed, 3));
    Harness_StepFrames(3);
    EXPECT_EQ(mover->state, LiftMoverState::Idle) << "no lift: it waits";
    SwitchTable_Set(kSwitch, 1);
    Harness_StepFrames(3);
    EXPECT_EQ(mover->state, LiftMoverState::Idle) << "still no lift";

    Lift* lift = MakeAt(placed, 1);
    bool sawMiddle = false;
    for (int i = 0; i < 120 && mover->state != LiftMoverState::Halted; ++i) {
        Harness_StepFrames(1);
        // A window of less than 4 units either side can't be jumped over by steps of 4, so a lift
        // that passes the middle is seen in at least one frame.
        sawMiddle = sawMiddle || std::abs(lift->LineY() - kMiddle) < 4;
    }
    EXPECT_TRUE(sawMiddle);
    EXPECT_EQ(mover->state, LiftMoverState::Halted);
    EXPECT_TRUE(lift->IsAtTopStop()) << "the pass-through stop did not halt it";

    // Turning the switch off sends the halted lift back. The mover's velocity must end pointing up
    // again, or the next switching on would push the lift down from the bottom.
    SwitchTable_Set(kSwitch, 0);
    for (int i = 0; i < 120 && mover->state != LiftMoverState::Idle; ++i) {
        Harness_StepFrames(1);
    }
    EXPECT_EQ(mover->state, LiftMoverState::Idle);
    EXPECT_TRUE(lift->IsAtBottomStop()) << "back where it came from";
    EXPECT_EQ(mover->velocity, -U(4)) << "ready to go up again";
}

TEST_F(LiftTest, AStopRequestHaltsAtAnyMiddleStop)
{
    const auto placed = Shaft(0, 1);
    Lift* lift = MakeAt(placed, 1);
    lift->SetVelocity(0, -U(4), 0);
    Harness_StepFrames(2);
    // Asked for after two frames, at about 212, so the lift still has some 72 units to go. It
    // rides on to the middle stop and halts there although that stop is marked pass-through, which
    // the mover's trip above rides past.
    lift->RequestStop();
    RunUntilStill(lift);
    EXPECT_NEAR(lift->LineY(), kMiddle, 30);
    EXPECT_TRUE(lift->IsAtMiddleStop());
    EXPECT_FALSE(lift->IsAtHaltingStop()) << "a pass-through stop";
}

TEST_F(LiftTest, ARiddenLiftOutlivesResetAndLevelChange)
{
    const auto placed = Shaft();
    Lift* lift = MakeAt(placed, 1);
    // The count is set by hand; no hero is needed. It alone protects the lift, as the same
    // OnCameraChange call ends it once the count is back to 0.
    lift->riderCount = 1;
    EventBoard_Post(Event::Reset, nullptr);
    Harness_StepFrames(2);
    EXPECT_FALSE(lift->Has(ObjectFlag::Dead));
    gMapManager.nextLevel = int16_t(gMapManager.level + 1);
    lift->OnCameraChange();
    EXPECT_FALSE(lift->Has(ObjectFlag::Dead));
    lift->riderCount = 0;
    lift->OnCameraChange();
    EXPECT_TRUE(lift->Has(ObjectFlag::Dead));
    // The map manager is global, so the pretended level change is taken back before anything else
    // runs.
    gMapManager.nextLevel = gMapManager.level;
}

TEST_F(LiftTest, RopesHangFromTheTopWheelAndWheelsTurnOnlyWhileMoving)
{
    const auto placed = Shaft();
    Lift* lift = MakeAt(placed, 1);
    EXPECT_TRUE(lift->stopFlags & LiftStopFlag::HasUpperWheel);
    auto* left = static_cast<Rope*>(gObjectIds->Find(lift->leftRopeId));
    auto* right = static_cast<Rope*>(gObjectIds->Find(lift->rightRopeId));
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(left->segmentCount, 17);
    Harness_StepFrames(1);
    EXPECT_FALSE(lift->lowerWheel.flags & AnimFlag::Animate) << "standing";
    for (Rope* rope : {left, right}) {
        // At the bottom stop this is 220 + 25 = 245, and the top is 20 - 19 = 1, from the wheel
        // record's upper edge. The lower end follows the platform during the ride; the upper one
        // belongs to the wheel.
        EXPECT_EQ(rope->bottom, lift->LineY() + 25);
        EXPECT_EQ(rope->top, 20 - 19);
    }
    lift->SetVelocity(0, -U(4), 0);
    Harness_StepFrames(3);
    EXPECT_TRUE(lift->lowerWheel.flags & AnimFlag::Animate);
    EXPECT_TRUE(lift->lowerWheel.state & AnimState::Reverse) << "going up, the platform's wheel turns back";
    EXPECT_EQ(left->bottom, lift->LineY() + 25);
    EXPECT_NE(left->y, right->y) << "the ropes run opposite ways";
    // The ids are copied while the lift still exists, since its fields can't be read after it is
    // removed.
    const int32_t ropeIds[2] = {lift->leftRopeId, lift->rightRopeId};
    lift->flags |= ObjectFlag::Dead;
    Harness_StepFrames(2);
    for (int32_t id : ropeIds) {
        EXPECT_EQ(gObjectIds->Find(id), nullptr) << "its ropes end with it";
    }
}

TEST_F(LiftTest, SaveRecordRestoresWhereItWasAndRefusesBadRecords)
{
    const auto placed = Shaft(0, 0);
    Lift* lift = MakeAt(placed, 1);
    lift->SetVelocity(0, -U(4), 0);
    while (!lift->IsAtMiddleStop()) {
        Harness_StepFrames(1);
    }
    lift->SetVelocity(0, 0, 0);
    RunUntilStill(lift);
    uint8_t saved[kLiftRecordSize];
    ASSERT_EQ(lift->WriteSaveRecord(saved), kLiftRecordSize);
    // Copied out for the comparison after the restore, because this lift is ended on the next
    // line.
    const int32_t x = lift->x, y = lift->y;
    lift->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);

    struct Bad
    {
        const char* name;
        // Byte offset of the field in the saved record; width says whether 4 or 2 bytes are
        // written there, low byte first.
        size_t at;
        uint32_t value;
        int width;
    };
    const Bad bads[] = {
        {"no such record", 12, 0xFFFF, 4},
        {"current stop is no record", 16, 3, 4},
        {"stop kind", 24, 9, 2},
        {"unknown bits", 26, 0x0100, 2},
        {"type", 0, 77, 2},
    };
    for (const Bad& b : bads) {
        SCOPED_TRACE(b.name);
        uint8_t record[kLiftRecordSize];
        // Each case starts from the good record again, so exactly one field is wrong and the
        // refusal can be put down to it.
        std::copy(saved, saved + kLiftRecordSize, record);
        if (b.width == 4) {
            StoreLE32(record + b.at, b.value);
        } else {
            StoreLE16(record + b.at, uint16_t(b.value));
        }
        const uint8_t states[3] = {Record(placed, 0).state(), Record(placed, 1).state(), Record(placed, 2).state()};
        // A refused record still reports its full size, so the result doesn't tell refusal from
        // success. The test looks for a lift and for changed stop states instead: a bad record
        // must be turned down before any stop is touched.
        EXPECT_EQ(Lift_Restore(record, sizeof record), kLiftRecordSize);
        EXPECT_TRUE(Harness_ObjectsOfType(ObjectType::Lift).empty());
        EXPECT_EQ(Record(placed, 0).state(), states[0]);
        EXPECT_EQ(Record(placed, 1).state(), states[1]);
        EXPECT_EQ(Record(placed, 2).state(), states[2]);
    }
    EXPECT_EQ(Lift_Restore(saved, 10), kLiftRecordSize) << "short";
    EXPECT_TRUE(Harness_ObjectsOfType(ObjectType::Lift).empty());

    // The ride had already left this stop at 1. Putting it back to 3, as in a level where the lift
    // is still at its start, gives the restore something to correct; without this the last check
    // would pass by itself.
    Record(placed, 1).SetState(3);
    EXPECT_EQ(Lift_Restore(saved, sizeof saved), kLiftRecordSize);
    const auto lifts = Harness_ObjectsOfType(ObjectType::Lift);
    ASSERT_EQ(lifts.size(), 1u);
    auto* back = static_cast<Lift*>(lifts[0]);
    EXPECT_EQ(back->x, x);
    EXPECT_EQ(back->y, y);
    EXPECT_EQ(back->LineY(), kMiddle);
    EXPECT_TRUE(back->IsAtMiddleStop());
    EXPECT_EQ(back->currentStopId, int32_t(Id(placed, 2)));
    EXPECT_EQ(Record(placed, 2).state(), 3) << "the stop says it is there";
    EXPECT_EQ(Record(placed, 1).state(), 1) << "the stop it was made from says it is gone";
}

TEST_F(LiftTest, MoverSaveRecordRelinksToItsLift)
{
    const auto placed = Shaft(0, -1, 0);
    auto* mover = new LiftMover(Record(placed, 2), Id(placed, 2));
    // Set by hand, with no lift in the level, so the saved state differs from the Idle of a new
    // mover and the restore has to bring it back.
    mover->state = LiftMoverState::Halted;
    uint8_t saved[kLiftMoverRecordSize];
    ASSERT_EQ(mover->WriteSaveRecord(saved), kLiftMoverRecordSize);
    mover->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);

    uint8_t bad[kLiftMoverRecordSize];
    std::copy(saved, saved + kLiftMoverRecordSize, bad);
    StoreLE32(bad + 4, uint32_t(Id(placed, 0))); // a lift stop, not a mover
    EXPECT_EQ(LiftMover_Restore(bad, sizeof bad), kLiftMoverRecordSize);
    // The right id goes back in before the state is spoiled, so this second refusal is for the
    // state alone.
    StoreLE32(bad + 4, uint32_t(Id(placed, 2)));
    StoreLE16(bad + 8, 6);
    EXPECT_EQ(LiftMover_Restore(bad, sizeof bad), kLiftMoverRecordSize);
    EXPECT_TRUE(Harness_ObjectsOfType(ObjectType::LiftMover).empty());

    ASSERT_EQ(LiftMover_Restore(saved, sizeof saved), kLiftMoverRecordSize);
    const auto movers = Harness_ObjectsOfType(ObjectType::LiftMover);
    ASSERT_EQ(movers.size(), 1u);
    auto* back = static_cast<LiftMover*>(movers[0]);
    EXPECT_EQ(back->state, LiftMoverState::Halted);
    // The saved mover can come back before its lift does. The mark stays at 1 from frame to frame
    // until a lift is found, and is cleared only when the new lift's object id has been taken
    // over.
    EXPECT_EQ(back->relink, 1);
    Harness_StepFrames(2);
    EXPECT_EQ(back->relink, 1) << "waits for its lift";
    Lift* lift = MakeAt(placed, 0);
    Harness_StepFrames(1);
    EXPECT_EQ(back->relink, 0);
    EXPECT_EQ(back->liftObjectId, lift->id);
}

// The lift-stop factory makes one lift for the shaft: at the home stop while it was never moved, afterwards at
// the stop where it docked, once its last lift has gone.
TEST_F(LiftTest, TheShaftMakesItsLiftAtHomeThenWhereItDocked)
{
    const auto placed = Shaft();
    gMapManager.gridX = 0;
    gMapManager.gridY = 0;
    // Runs the factory for the lift-stop records alone, lets one frame pass and returns the lifts
    // now alive. It is called on a fresh shaft, while the lift lives, and after it has gone.
    const auto makeLifts = [&] {
        PathData_CreateCameraObjects(&path_, 0, 0, FactoryMode::Create, int32_t(MapRecordType::LiftStop));
        Harness_StepFrames(1);
        return Harness_ObjectsOfType(ObjectType::Lift);
    };
    auto lifts = makeLifts();
    ASSERT_EQ(lifts.size(), 1u) << "one lift for both stops";
    auto* lift = static_cast<Lift*>(lifts[0]);
    EXPECT_EQ(lift->LineY(), kBottom) << "at its home stop";
    lift->SetVelocity(0, -U(4), 0);
    RunUntilStill(lift);
    ASSERT_TRUE(lift->IsAtTopStop());
    EXPECT_EQ(makeLifts().size(), 1u) << "no second lift while it lives";
    lift->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    // The stops' state bytes outlast the lift. The top's 3 outweighs the bottom's home mark, so
    // the factory makes the next lift at the top.
    EXPECT_EQ(Record(placed, 0).state(), 3);
    EXPECT_EQ(Record(placed, 1).state(), 1);
    lifts = makeLifts();
    ASSERT_EQ(lifts.size(), 1u);
    EXPECT_EQ(static_cast<Lift*>(lifts[0])->LineY(), kTop) << "made again where it docked";
}

// The real hero: he walks onto the lift at the bottom, rides it up with UP held (the ride decides on frame 5
// and the last frame only), stops at the top, rides down and steps off at the bottom stop.
TEST_F(LiftTest, HeroStepsOnRidesUpAndDownAndStepsOff)
{
    const auto placed = Shaft();
    Lift* lift = MakeAt(placed, 1);
    Harness_StepFrames(1);
    // Dropped 30 units above the stop at x 112, the middle of the shaft from 62 to 162, so the
    // lift is what catches him.
    Kiv* hero = DropHero(kFixedOne, 112, kBottom - 30, 60);
    ASSERT_EQ(hero->currentMotion, KivMotion::Idle);
    EXPECT_EQ(hero->platformId, lift->id) << "he stands on the lift";
    EXPECT_EQ(lift->riderCount, 1);

    HeroTrace up = Run(hero, "hold Up 120; wait 10", 130);
    EXPECT_GE(up.First(KivMotion::LiftUp), 0);
    for (int16_t frame : up.LeftAtFrames(KivMotion::LiftUp)) {
        EXPECT_TRUE(frame == 5 || frame == kKivMotionFrames[KivMotion::LiftUp] - 1) << frame;
    }
    EXPECT_TRUE(lift->IsAtTopStop());
    EXPECT_EQ(lift->LineY(), kTop);
    EXPECT_EQ(hero->y, U(kTop)) << "carried up with it";
    EXPECT_EQ(hero->platformId, lift->id);

    HeroTrace down = Run(hero, "hold Down 100; wait 30", 130);
    EXPECT_GE(down.First(KivMotion::LiftDown), 0);
    EXPECT_TRUE(lift->IsAtBottomStop());
    EXPECT_EQ(hero->y, U(kBottom));
    // LiftDown's first row was checked to be 0 or later, so this demands both that he steps off
    // and that he does so after the ride down has begun.
    EXPECT_GE(down.First(KivMotion::LiftLeave), down.First(KivMotion::LiftDown)) << "steps off at the stop";
    EXPECT_EQ(down.rows.back().motion, KivMotion::Idle);
    Remove(hero);
}

} // namespace

} // namespace lift_test
