// The ghost trap and its beacon with the real hero on the items' floor at y 200: only his slap breaks an idle
// trap; the beacon flies to the last door of the path with its id and sets its switch, or dies at once without
// one; a set beacon switch keeps the trap from calling; the power trap's rings, flicker and grant (straight away
// for an invisible hero, and on a camera change); the quick-save records and their refusals.
#include "mechanisms/GhostTrap.h"
#include "effects/ColourFlicker.h"
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/records/DoorRecord.h"
#include "engine/world/records/GhostTrapRecord.h"
#include "mechanisms/GhostTrapBeacon.h"
#include "tests/mechanisms/ExplosivesFixture.h"

#include <cstring>
#include <vector>

namespace {

constexpr int16_t kTrapX = 300;
constexpr int16_t kDoorId = 7;
// The two switches tell two moments apart: 111 is toggled by the slap itself, 110 is set only when
// the beacon arrives.
constexpr int16_t kBeaconSwitch = 110;
constexpr int16_t kToggle = 111;

// Trap lays out the floor with a trap record and a door record, Beacon and Power fill the two
// sorts of trap record, and Slap plays the hero's blow. A test can then change one condition at a
// time.
class GhostTrapTest : public ExplosivesTest
{
protected:
    void SetUp() override
    {
        ExplosivesTest::SetUp();
        ASSERT_NE(Mech_MakeAnim(1053, {{6976, 3}, {7056, 1}, {7068, 2}}, {7068}), nullptr);
        ASSERT_NE(Mech_MakeAnim(312, {{1632, 4}}, {1632}), nullptr);
        // Done before a trap is made, because a trap looks at its beacon switch on creation and a
        // value left set would keep it from calling. Switches 0 and 1 are left alone.
        SwitchTable_ClearRange(2, 255);
    }
    // A trap, and a door whose id is doorId (0: no door).
    GhostTrap* Trap(GhostTrapRecord r, int16_t doorId = kDoorId, uint8_t state = 0)
    {
        PathRecordDesc trap = PathRecord_Of(MapRecordType::GhostTrap, MapRect{kTrapX - 15, 156, kTrapX + 15, 200}, r);
        // State 1 is what a slap writes into the record, so passing 1 makes a trap that comes up
        // already spent.
        trap.state = state;
        std::vector<PathRecordDesc> records = {trap};
        DoorRecord door;
        door.doorId = doorId;
        // The door exists only as a record at index 1, and no door object is made. The beacon
        // therefore has to find its target in the path's records.
        records.push_back(PathRecord_Of(MapRecordType::Door, MapRect{580, 130, 620, 200}, door));
        placed_ = Floor(200, records);
        return new GhostTrap(Record(placed_, 0), Id(placed_, 0));
    }
    static GhostTrapRecord Beacon()
    {
        GhostTrapRecord r;
        r.doorId = kDoorId;
        r.beaconSwitch = kBeaconSwitch;
        r.sendsBeacon = 1;
        r.toggleSwitch = kToggle;
        return r;
    }
    static GhostTrapRecord Power()
    {
        GhostTrapRecord r;
        r.powerTrap = 1;
        // An unusual number, so that finding it on the hero later shows that the duration came
        // from this record.
        r.invisibilityDuration = 321;
        r.toggleSwitch = kToggle;
        return r;
    }
    int16_t Slap(GhostTrap* trap, Kiv* hero)
    {
        // The trap judges the attacker by his motion, so this must be set before the call. An
        // accepted slap changes his motion, which is why it is set again each time.
        hero->currentMotion = KivMotion::Slap;
        return trap->TakeDamage(hero);
    }
    std::vector<PathRecordPlacement> placed_;
};

TEST_F(GhostTrapTest, OnlyTheHerosSlapBreaksAnIdleTrapAndItsBeaconOpensTheDoor)
{
    GhostTrap* trap = Trap(Beacon());
    Kiv* hero = DropHero(kFixedOne, 250, 200, 30);
    ASSERT_FALSE(trap->Has(ObjectFlag::Dead));
    EXPECT_EQ(trap->y, U(200)) << "at the middle of the record's bottom edge";
    bool called = false;
    // Stops on the first frame in which the trap calls, so the refusals and the slap below all
    // meet it in the Calling state.
    for (int f = 0; f < 60 && !called; ++f) {
        Harness_StepFrames(1);
        called = trap->state == GhostTrapState::Calling;
    }
    EXPECT_TRUE(called) << "a pending beacon calls";

    hero->currentMotion = KivMotion::Walk;
    EXPECT_EQ(trap->TakeDamage(hero), 0) << "only a slap";
    // The same call from a creature that is not the hero. The slap accepted afterwards shows that
    // neither refusal used the trap up.
    auto* other = new FakeAttacker(ObjectType::Grel, U(280), U(200));
    EXPECT_EQ(trap->TakeDamage(other), 0) << "only the hero";

    ASSERT_EQ(Slap(trap, hero), 1);
    EXPECT_EQ(hero->currentMotion, KivMotion::KnockBack);
    EXPECT_EQ(trap->state, GhostTrapState::Breaking);
    EXPECT_EQ(SwitchTable_Get(kToggle), 1);
    // This is the value Trap's state argument imitates when a test wants a trap made after its
    // slap.
    EXPECT_EQ(Record(placed_, 0).state(), 1) << "its record remembers the slap";
    EXPECT_EQ(LiveCount(ObjectType::DebrisBurst), 1u);
    EXPECT_EQ(Played(106), 1);
    ASSERT_EQ(LiveCount(ObjectType::GhostTrapBeacon), 1u);
    // The pointer is good only while the beacon lives, so the loop below counts live beacons
    // instead of reading it.
    auto* beacon = static_cast<GhostTrapBeacon*>(Harness_ObjectsOfType(ObjectType::GhostTrapBeacon)[0]);
    // The door's record spans x 580 to 620 and y 130 to 200, so its middle is (600, 165) and the
    // target height is 165 - 40 = 125.
    EXPECT_EQ(beacon->targetX, U(600));
    EXPECT_EQ(beacon->targetY, U(165) - U(40)) << "the door's middle, 40 units up";
    // Slap has put the hero back into the slapping motion, so this refusal comes from the trap's
    // state and not from his knock-back.
    EXPECT_EQ(Slap(trap, hero), 0) << "a broken trap is slapped no more";

    int frames = 0;
    while (frames < 400 && LiveCount(ObjectType::GhostTrapBeacon) > 0) {
        // Checked before each step, so the switch must stay 0 for as long as a beacon is in
        // flight. The limit of 400 keeps a beacon that never arrives from hanging the test.
        EXPECT_EQ(SwitchTable_Get(kBeaconSwitch), 0);
        Harness_StepFrames(1);
        ++frames;
    }
    EXPECT_GT(frames, 70) << "it gathers first";
    EXPECT_EQ(SwitchTable_Get(kBeaconSwitch), 1) << "set on arrival";
    EXPECT_EQ(trap->state, GhostTrapState::Spent);
    EXPECT_FALSE(trap->anim.flags & AnimFlag::Visible);
}

TEST_F(GhostTrapTest, NoDoorNoBeaconAndASetSwitchKeepsTheTrapQuiet)
{
    {
        SCOPED_TRACE("no door of that id");
        // The beacon looks for door 7 while the only door on the path has id 99.
        GhostTrap* trap = Trap(Beacon(), 99);
        Kiv* hero = DropHero(kFixedOne, 250, 200, 30);
        ASSERT_EQ(Slap(trap, hero), 1);
        Harness_StepFrames(1);
        EXPECT_EQ(LiveCount(ObjectType::GhostTrapBeacon), 0u) << "dies at once";
        Harness_StepFrames(100);
        EXPECT_EQ(SwitchTable_Get(kBeaconSwitch), 0) << "and sets nothing";
        Remove(hero);
        Engine_DeleteAllObjects();
        // The wipe takes all engine objects, so a new recorder is put in place before the next
        // part steps the game.
        events = new EventRecorder;
    }
    {
        SCOPED_TRACE("beacon switch already set");
        // Set before the trap is made: beaconPending is already 0 right after construction,
        // without a single step.
        SwitchTable_Set(kBeaconSwitch, 1);
        GhostTrap* trap = Trap(Beacon());
        EXPECT_EQ(trap->beaconPending, 0);
        // The first test expects a call within 60 frames, so 400 quiet ones leave ample room for a
        // late one.
        for (int f = 0; f < 400; ++f) {
            Harness_StepFrames(1);
            ASSERT_EQ(trap->state, GhostTrapState::Idle) << "never calls";
        }
    }
}

TEST_F(GhostTrapTest, ThePowerTrapGrantsInvisibilityByRingsAndFlickerOrAtOnce)
{
    struct Case
    {
        const char* name;
        bool invisible;
        bool leaveCamera;
    };
    // The three cases reach the same grant by different ways, so the checks on the hero's power
    // are shared at the end of the loop.
    for (const Case c : {Case{"visible hero", false, false}, Case{"invisible hero", true, false},
                         Case{"camera left while the rings travel", false, true}}) {
        SCOPED_TRACE(c.name);
        GhostTrap* trap = Trap(Power());
        Kiv* hero = DropHero(kFixedOne, 250, 200, 30);
        if (c.invisible) {
            hero->creatureFlags |= CreatureFlag::Invisible;
        }
        ASSERT_EQ(Slap(trap, hero), 1);
        EXPECT_EQ(LiveCount(ObjectType::GhostTrapBeacon), 0u);
        EXPECT_NE(trap->ringId, -1) << "a ring travels to him";
        if (c.leaveCamera) {
            Harness_StepFrames(2);
            // Two frames are too few for the rings to arrive, so the power that he has afterwards
            // can only come from the camera change.
            EXPECT_EQ(hero->invisibilityPower, 0);
            trap->OnCameraChange();
            EXPECT_TRUE(trap->Has(ObjectFlag::Dead));
        } else {
            bool flickered = false;
            for (int f = 0; f < 300 && trap->state != GhostTrapState::Spent; ++f) {
                Harness_StepFrames(1);
                // The flicker may be over before the trap is spent, so having seen it in any frame
                // is remembered.
                flickered |= LiveCount(ObjectType::ColourFlicker) > 0;
            }
            EXPECT_EQ(trap->state, GhostTrapState::Spent);
            EXPECT_EQ(flickered, !c.invisible);
        }
        EXPECT_EQ(hero->invisibilityPower, 1);
        EXPECT_EQ(hero->invisibilityDuration, 321);
        EXPECT_EQ(hero->destroyerPower, 0);
        EXPECT_GE(hero->powerExpiry, gFrameCounter + 199000);
        Remove(hero);
        Engine_DeleteAllObjects();
        events = new EventRecorder;
        // The slap toggled switch 111, so the table is cleared for the next case to start from 0.
        SwitchTable_ClearRange(2, 255);
    }
}

TEST_F(GhostTrapTest, TheSaveRecordsAndTheirRestores)
{
    GhostTrap* trap = Trap(Beacon(), kDoorId, 1);
    EXPECT_EQ(trap->state, GhostTrapState::Spent) << "made after its slap";
    // Two different values, so that a mix-up of the timers at offsets 12 and 20 would show.
    trap->timer = 1234;
    trap->glintTimer = 5678;
    // Four spare bytes behind the record, filled with a pattern, reveal a write past its end.
    uint8_t record[kGhostTrapRecordSize + 4];
    std::memset(record, 0xEE, sizeof record);
    ASSERT_EQ(trap->WriteSaveRecord(record), kGhostTrapRecordSize);
    EXPECT_EQ(record[kGhostTrapRecordSize], 0xEE) << "24 bytes and no more";
    EXPECT_EQ(LoadLE16(record), uint16_t(ObjectType::GhostTrap));
    EXPECT_EQ(LoadLE16(record + 2), 0) << "hidden";
    EXPECT_EQ(LoadS32(record + 4), int32_t(Id(placed_, 0)));
    EXPECT_EQ(LoadS16(record + 8), 1);
    EXPECT_EQ(LoadS16(record + 10), GhostTrapState::Spent);
    EXPECT_EQ(LoadS32(record + 12), 1234);
    EXPECT_EQ(LoadS32(record + 16), -1);
    EXPECT_EQ(LoadS32(record + 20), 5678);
    // The first trap has to be gone before the restore, or the count of one below would not prove
    // that a new trap was made.
    trap->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);

    ASSERT_EQ(GhostTrap_Restore(record, sizeof record), kGhostTrapRecordSize);
    std::vector<GhostTrap*> traps = Live<GhostTrap>(ObjectType::GhostTrap);
    ASSERT_EQ(traps.size(), 1u);
    EXPECT_EQ(traps[0]->state, GhostTrapState::Spent);
    EXPECT_EQ(traps[0]->timer, 1234);
    EXPECT_EQ(traps[0]->glintTimer, 5678);
    Harness_StepFrames(1);
    EXPECT_EQ(SwitchTable_Get(kBeaconSwitch), 1) << "a slapped trap's beacon has arrived";
    traps[0]->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);

    struct Bad
    {
        const char* name;
        size_t at;
        uint32_t value;
    };
    // The door's id does belong to a record of this level, but one of the wrong type. 0xFFFF is
    // read as a signed 16-bit state, that is -1, so the state needs a lower bound as well as an
    // upper one.
    for (const Bad b : {Bad{"foreign record id", 4, 0x7FFF0000u}, Bad{"the door's record", 4, uint32_t(Id(placed_, 1))},
                        Bad{"state past the last", 10, 8}, Bad{"negative state", 10, 0xFFFF}}) {
        SCOPED_TRACE(b.name);
        uint8_t bad[kGhostTrapRecordSize];
        std::memcpy(bad, record, sizeof bad);
        // The record id at offset 4 is 32 bits wide and the state at offset 10 is 16, so the
        // offset decides the width of the store.
        if (b.at == 4) {
            StoreLE32(bad + 4, b.value);
        } else {
            StoreLE16(bad + b.at, uint16_t(b.value));
        }
        // A refused record still reports its full size, so a caller that adds up the sizes lands
        // on the next record.
        EXPECT_EQ(GhostTrap_Restore(bad, sizeof bad), kGhostTrapRecordSize);
        EXPECT_EQ(LiveCount(ObjectType::GhostTrap), 0u);
    }
    EXPECT_EQ(GhostTrap_Restore(record, 10), kGhostTrapRecordSize) << "a short record";
    EXPECT_EQ(LiveCount(ObjectType::GhostTrap), 0u);

    uint8_t beacon[kGhostTrapBeaconRecordSize];
    // Switch 112 is used nowhere else in this test. The beacon is never stepped before the check,
    // so the 1 found there comes from the restore.
    auto* live = new GhostTrapBeacon(kDoorId, 112, U(300), U(160), kFixedOne);
    ASSERT_EQ(live->WriteSaveRecord(beacon), kGhostTrapBeaconRecordSize);
    EXPECT_EQ(LoadLE16(beacon), uint16_t(ObjectType::GhostTrapBeacon));
    EXPECT_EQ(LoadS16(beacon + 2), 112);
    EXPECT_EQ(GhostTrapBeacon_Restore(beacon, sizeof beacon), kGhostTrapBeaconRecordSize);
    EXPECT_EQ(SwitchTable_Get(112), 1) << "a beacon in flight arrives at once on loading";
}

} // namespace
