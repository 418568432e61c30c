// Doors from their records: start states from the switch, opening and closing, the hero arriving through one,
// the close-behind memory, combination doors, placement, and the train door.
#include "engine/core/SwitchTable.h"
#include "engine/world/Grid.h"
#include "engine/world/records/DoorRecord.h"
#include "mechanisms/Door.h"
#include "mechanisms/TrainDoor.h"
#include "tests/mechanisms/MechanismFixture.h"

// Its own namespace: the test programs compile their files in batches.
namespace door_test {

namespace {

// Constructs doors from map records on small levels and reads back the state, placement and switch
// values they settle on. Most tests lay a record with OneDoor, construct from it with Make, then
// change the switch table or the hero's motion and either step frames or call Update directly.
// SetUp clears kSwitch, so a test that cares about the start state sets it before construction.
// Where a loop builds several doors, each is flagged Dead and given one frame to go before the
// next is made.
constexpr int16_t kSwitch = 40;
// Spans y 130 to 210, so the floor line at y 200 passes through it. Its centre is x 120, the value
// the placement test snaps to the grid.
constexpr MapRect kDoorRect{100, 130, 140, 210};

class DoorTest : public MechanismTest
{
protected:
    void SetUp() override
    {
        MechanismTest::SetUp();
        // Each pair is a frame set's offset and its number of frames. A four-frame set ends at
        // index 3, the frame the closing test waits for.
        ASSERT_NE(Mech_MakeAnim(2012, {{8692, 1}, {8704, 4}}), nullptr);
        ASSERT_NE(Mech_MakeAnim(2013, {{4740, 1}, {4752, 4}}), nullptr);
        SwitchTable_Set(kSwitch, 0);
    }
    // Keep the returned placements when a second door is to be made from the same record, or when
    // the record is read back after the door has changed it.
    std::vector<PathRecordPlacement> OneDoor(const DoorRecord& r, uint8_t stateByte = 0)
    {
        PathRecordDesc desc = PathRecord_Of(MapRecordType::Door, kDoorRect, r);
        desc.state = stateByte;
        return Level({{0, 200, 740, 200}}, {desc});
    }
    // Constructs straight from record 0, without the factory. The tests do not delete the result:
    // a door that must go gets its Dead flag and a stepped frame.
    Door* Make(const std::vector<PathRecordPlacement>& placed)
    {
        return new Door(Record(placed, 0), Id(placed, 0));
    }
    static bool Visible(const Door* d) { return (d->anim.flags & AnimFlag::Visible) != 0; }
};

TEST_F(DoorTest, StartStateFollowsTheSwitchAndTheFlag)
{
    struct Case
    {
        int16_t recordSwitch;
        int32_t value;
        int16_t openWhenOn;
        DoorState start;
        DoorState afterUpdate;
    } cases[] = {
        {kSwitch, 1, 0, DoorState::Closed, DoorState::Closed}, {kSwitch, 0, 0, DoorState::Open, DoorState::Open},
        {kSwitch, 0, 1, DoorState::Closed, DoorState::Closed}, {kSwitch, 1, 1, DoorState::Open, DoorState::Open},
        // A value of 2 counts as on only once the door runs: it starts open and starts closing.
        {kSwitch, 2, 0, DoorState::Open, DoorState::Closing},
        // Record switch 1 reads switch 0, which is always off.
        {1, 0, 0, DoorState::Open, DoorState::Open}, {1, 0, 1, DoorState::Closed, DoorState::Closed},
    };
    for (const Case& c : cases) {
        // The two rows whose record names switch 1 are not affected by this write, so their value
        // column only labels a failure.
        SwitchTable_Set(kSwitch, c.value);
        DoorRecord r;
        r.switchId = c.recordSwitch;
        r.openWhenOn = c.openWhenOn;
        Door* door = Make(OneDoor(r));
        ASSERT_FALSE(door->Has(ObjectFlag::Dead));
        // Read before any frame is stepped, so this is the constructor's choice alone. With the
        // switch at 1 and openWhenOn 0 the two differ and the door is closed; at 1 and 1 they
        // agree and it is open.
        EXPECT_EQ(door->state, c.start) << "switch " << c.recordSwitch << " = " << c.value;
        // An open door is not drawn at all, so visibility has to be the exact opposite of the open
        // start state.
        EXPECT_EQ(Visible(door), c.start == DoorState::Closed);
        EXPECT_EQ(door->IsOpen(), c.start == DoorState::Open ? 1 : 0);
        Harness_StepFrames(1);
        EXPECT_EQ(door->state, c.afterUpdate) << "switch " << c.recordSwitch << " = " << c.value;
        door->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

TEST_F(DoorTest, ClosesForwardsAndOpensBackwardsFromFrameThree)
{
    DoorRecord r;
    r.switchId = kSwitch;
    Door* door = Make(OneDoor(r));
    SwitchTable_Set(kSwitch, 1);
    std::vector<int16_t> frames;
    // The limit of 8 keeps a door that never closes from hanging the test; the state check after
    // the loop then fails instead.
    for (int i = 0; i < 8 && door->state != DoorState::Closed; ++i) {
        Harness_StepFrames(1);
        // A closing door already counts as not open, from its first frame on.
        EXPECT_EQ(door->IsOpen(), 0);
        frames.push_back(door->anim.frameIndex);
    }
    EXPECT_EQ(door->state, DoorState::Closed);
    EXPECT_TRUE(Visible(door));
    EXPECT_EQ(frames.back(), 3);

    SwitchTable_Set(kSwitch, 0);
    frames.clear();
    for (int i = 0; i < 8 && door->state != DoorState::Open; ++i) {
        Harness_StepFrames(1);
        frames.push_back(door->anim.frameIndex);
    }
    EXPECT_EQ(door->state, DoorState::Open);
    // Must stop the test here: the next check forms begin() + 4, which is invalid on a shorter
    // vector.
    ASSERT_GE(frames.size(), 4u);
    EXPECT_EQ(std::vector<int16_t>(frames.begin(), frames.begin() + 4), (std::vector<int16_t>{3, 2, 1, 0}));
    // Visibility is read one step after the state turns Open, so the check does not demand that
    // the door hides on the very same frame.
    Harness_StepFrames(1);
    EXPECT_FALSE(Visible(door));
}

TEST_F(DoorTest, ArrivingHeroFindsTheDoorOpenUntilHisMotionEnds)
{
    DoorRecord r;
    r.switchId = kSwitch;
    r.doorId = 7;
    const auto placed = OneDoor(r);
    Kiv* hero = DropHero(kFixedOne, 300, 180, 30);
    SwitchTable_Set(kSwitch, 1); // after the new hero's reset of the switches
    hero->currentMotion = KivMotion::DoorExit;
    // Matches the record's doorId of 7, which outweighs the switch: at 1 it would otherwise start
    // this door closed.
    hero->travelWellId = 7;
    Door* door = Make(placed);
    EXPECT_EQ(door->state, DoorState::Open);
    hero->travelWellId = 8;
    Door* other = Make(placed);
    EXPECT_EQ(other->state, DoorState::Closed) << "only the door he travels to";

    // Shut by hand, to show that Update as well as the constructor opens the door while the
    // arrival lasts.
    door->SetClosed();
    hero->travelWellId = 7;
    door->Update();
    EXPECT_EQ(door->state, DoorState::Open);
    EXPECT_EQ(door->doorId, 7);

    hero->currentMotion = KivMotion::Idle;
    door->Update();
    // Giving up the id ends the match with travelWellId, still 7 here, and leaves the door to its
    // switch, which is on and so closes it.
    EXPECT_EQ(door->doorId, -1);
    EXPECT_EQ(door->state, DoorState::Closing);
}

TEST_F(DoorTest, CloseBehindIsRememberedByTheRecord)
{
    DoorRecord r;
    r.switchId = kSwitch;
    r.closeBehind = 1;
    const auto placed = OneDoor(r);
    Door* door = Make(placed);
    ASSERT_EQ(door->state, DoorState::Open);
    door->Close();
    // Close turns the rule round rather than touching the switch. The switch is still 0, which
    // meant open before and means closed now.
    EXPECT_EQ(door->openWhenOn, 1);
    EXPECT_EQ(door->state, DoorState::Closing);
    EXPECT_EQ(Record(placed, 0).state(), 1);
    // Removing the door must clear Created, so that the record can make a door again, but must
    // leave the state byte alone.
    door->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    EXPECT_FALSE(Record(placed, 0).Has(MapRecordFlag::Created));
    EXPECT_EQ(Record(placed, 0).state(), 1);

    Door* again = Make(placed);
    // The record's own openWhenOn field was not changed; the 1 comes from the saved state byte.
    EXPECT_EQ(again->openWhenOn, 1);
    EXPECT_EQ(again->state, DoorState::Closed);
    again->Close();
    EXPECT_EQ(again->state, DoorState::Closed) << "a closed door stays as it is";
}

TEST_F(DoorTest, CombinationDoorsFollowAllEightInputs)
{
    for (int16_t kind : {int16_t(DoorKind::Combination), int16_t(DoorKind::CombinationAtOnce)}) {
        DoorRecord r;
        r.switchId = kSwitch;
        r.kind = kind;
        r.openWhenOn = 1; // closed until the switch is on
        for (int i = 0; i < 8; ++i) {
            // Inputs are switches 50 to 57, all on before the door is made.
            r.inputSwitches[size_t(i)] = int16_t(50 + i);
            SwitchTable_Set(int16_t(50 + i), 1);
        }
        SwitchTable_Set(kSwitch, 0);
        Door* door = Make(OneDoor(r));
        EXPECT_EQ(SwitchTable_Get(kSwitch), kind == int16_t(DoorKind::CombinationAtOnce) ? 1 : 0)
            << "only kind 3 sets its switch when made";
        Harness_StepFrames(1);
        EXPECT_EQ(SwitchTable_Get(kSwitch), 1);
        // Either state passes, since the two kinds turn the switch on at different moments; what
        // matters is that the door has left Closed.
        EXPECT_TRUE(door->state == DoorState::Opening || door->state == DoorState::Open) << "kind " << kind;
        // Turning off the fourth of the eight inputs is enough to clear the door's switch on the
        // next frame.
        SwitchTable_Set(53, 0);
        Harness_StepFrames(1);
        EXPECT_EQ(SwitchTable_Get(kSwitch), 0);
        door->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

TEST_F(DoorTest, StandsOnTheFloorOrAtTheRecordCorner)
{
    DoorRecord r;
    r.offsetX = 3;
    r.offsetY = -2;
    for (int16_t scale : {0, 1}) {
        r.scale = scale;
        const int32_t s = scale ? kFixedOne / 2 : kFixedOne;
        // The floor of his layer: 15 in the foreground, 240 (background types) at half scale.
        const uint8_t floorType = uint8_t(scale ? LineType::BgFloor : LineType::Floor);
        PathLineDesc floor{0, 200, 740, 200};
        floor.type = floorType;
        const auto placed = Level({floor}, {PathRecord_Of(MapRecordType::Door, kDoorRect, r)});
        Door* door = Make(placed);
        EXPECT_EQ(door->scale, s);
        // The 12-unit lift shrinks with the scale but the record's offset does not: 200 - 12 - 2 =
        // 186 at full scale, 200 - 6 - 2 = 192 at half.
        EXPECT_EQ(door->y, U(200) - 12 * s + U(-2));
        EXPECT_EQ(door->x, U(Grid_SnapX(s, 120) + 3));
        door->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
    // With no floor line to stand on, the door falls back to the record's corner: x 100 + 12 + 3 =
    // 115, y 130 + 24 - 2 = 152. The record still has scale 1 from the loop's last round, yet 12
    // and 24 are not halved.
    const auto bare = Level({}, {PathRecord_Of(MapRecordType::Door, kDoorRect, r)});
    Door* door = Make(bare);
    EXPECT_EQ(door->x, U(kDoorRect.left + 12 + 3));
    EXPECT_EQ(door->y, U(kDoorRect.top + 24 - 2));
}

TEST_F(DoorTest, ALevelWithoutDoorsLeavesItDead)
{
    const auto placed = OneDoor(DoorRecord{});
    // Changed before construction, because the door gives itself up inside its constructor when
    // the level has no door art.
    gMapManager.level = 16;
    Door* none = Make(placed);
    EXPECT_TRUE(none->Has(ObjectFlag::Dead));
    EXPECT_FALSE(none->Has(ObjectFlag::Drawable));
    gMapManager.level = 1;
    EXPECT_EQ(Door_ArtRow(6, 108).closedSet, 6604) << "area 108 has its own door";
}

TEST_F(DoorTest, TrainDoorClosesForGoodOnceTheHeroIsOut)
{
    PathRecordDesc desc = PathRecord_Plain(MapRecordType::TrainDoor, MapRect{200, 100, 240, 200});
    desc.U16(16, 1);
    const auto placed = Level({}, {desc});
    Kiv* hero = DropHero(kFixedOne, 300, 180, 30);
    hero->currentMotion = KivMotion::DoorExit;
    auto* door = new TrainDoor(Record(placed, 0), Id(placed, 0));
    EXPECT_EQ(door->state, DoorState::Open);
    EXPECT_TRUE(door->FacesLeft());
    // The base point is the record's corner plus 12 and 24: 200 + 12 and 100 + 24.
    EXPECT_EQ(gTrainDoorBase.x, U(212));
    EXPECT_EQ(gTrainDoorBase.y, U(124));
    // Calling Update directly makes the door see exactly the motion set by hand, without the hero
    // running a frame of his own.
    door->Update();
    EXPECT_EQ(door->state, DoorState::Open);
    hero->currentMotion = KivMotion::Idle;
    door->Update();
    // Goes straight to Closed in one update, with no Closing state in between.
    EXPECT_EQ(door->state, DoorState::Closed);
    EXPECT_TRUE(door->anim.flags & AnimFlag::Visible);
    // Its record's state byte, written when it goes, makes it closed on later visits.
    Record(placed, 0).SetState(1);
    auto* again = new TrainDoor(Record(placed, 0), Id(placed, 0));
    EXPECT_EQ(again->state, DoorState::Closed);
}

} // namespace

} // namespace door_test
