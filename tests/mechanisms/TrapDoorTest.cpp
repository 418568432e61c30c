// The trap door: the real hero standing on it drops through when its switch opens it, the automatic close on
// the exact frame with the switch set back, a door made open, the line slot it gives up, and its save record.
#include "mechanisms/TrapDoor.h"
#include "PSXEmu/ByteReader.h"
#include "engine/core/SwitchTable.h"
#include "engine/state/QuikSave.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/records/TrapDoorRecord.h"
#include "tests/mechanisms/MechanismFixture.h"

#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace trap_door_test {

namespace {

constexpr int16_t kSwitch = 70;
constexpr int16_t kFloor = 200;
// Both swings last this many frames, so tests that wait for the door to be open must step past
// them.
constexpr int kSwingFrames = 4;

class TrapDoorTest : public MechanismTest
{
protected:
    void SetUp() override
    {
        MechanismTest::SetUp();
        ASSERT_NE(Mech_MakeAnim(1004, {{4788, 1}, {4800, 1}, {4812, kSwingFrames}, {4840, kSwingFrames}}), nullptr);
        SwitchTable_Set(kSwitch, 0);
    }
    // A pit 72 units wide under the door, the pit's floor 100 below.
    TrapDoor* Make(const TrapDoorRecord& r)
    {
        // The floor has a gap from 300 to 372, exactly the door's width, so in there only the
        // door's own line can hold the hero up. The door reads its switch as it is made, so a test
        // that wants it open sets the switch before calling this.
        placed_ = Level({{0, kFloor, 300, kFloor}, {372, kFloor, 740, kFloor}, {250, 300, 420, 300}},
                        {PathRecord_Of(MapRecordType::TrapDoor, MapRect{300, kFloor, 372, kFloor + 41}, r)});
        return new TrapDoor(Record(placed_, 0), &path_, Id(placed_, 0));
    }
    // The door is open while its switch equals openValue, here 1. SetUp leaves the switch at 0, so
    // a plain door starts closed.
    static TrapDoorRecord Plain()
    {
        TrapDoorRecord r;
        r.switchId = kSwitch;
        r.openValue = 1;
        return r;
    }
    std::vector<PathRecordPlacement> placed_;
};

TEST_F(TrapDoorTest, TheHeroOnTheDoorFallsWhenItsSwitchOpensIt)
{
    TrapDoor* door = Make(Plain());
    ASSERT_NE(door->line, nullptr);
    EXPECT_EQ(door->line->y1, kFloor);
    // x = 336 is the middle of the gap, so he lands on the door and touches neither side of the
    // floor.
    Kiv* hero = DropHero(kFixedOne, 336, kFloor - 20, 60);
    ASSERT_EQ(hero->currentMotion, KivMotion::Idle);
    EXPECT_EQ(hero->platformId, door->id) << "he rides the door";
    EXPECT_NEAR(hero->y, U(kFloor), U(1));

    SwitchTable_Set(kSwitch, 1);
    // A single step must do all three: start the swing, take the line away and let the rider go. A
    // hero still tied to the door would not fall.
    Harness_StepFrames(1);
    EXPECT_EQ(door->state, TrapDoorState::Opening);
    EXPECT_EQ(door->line, nullptr) << "the line goes with the riders";
    EXPECT_EQ(hero->platformId, -1) << "sent off in the frame it opened";
    // Time for the four swing frames and for the fall of 100 units to the line at y = 300.
    Harness_StepFrames(40);
    EXPECT_NEAR(hero->y, U(300), U(1)) << "he fell to the pit's floor";
    EXPECT_EQ(door->state, TrapDoorState::Open);
    Remove(hero);
}

TEST_F(TrapDoorTest, AnAutoClosingDoorClosesOnItsFrameAndResetsItsSwitch)
{
    TrapDoorRecord r = Plain();
    r.autoClose = 1;
    r.openFrames = 6;
    TrapDoor* door = Make(r);
    SwitchTable_Set(kSwitch, 1);
    int32_t openAt = -1, closingAt = -1, closedAt = -1;
    for (int f = 0; f < 40 && closedAt < 0; ++f) {
        Harness_StepFrames(1);
        if (openAt < 0 && door->state == TrapDoorState::Open) {
            openAt = gFrameCounter;
        }
        if (closingAt < 0 && door->state == TrapDoorState::Closing) {
            closingAt = gFrameCounter;
        }
        // The door is Closed before it first opens as well, so this counts only once the closing
        // has been seen.
        if (closedAt < 0 && closingAt >= 0 && door->state == TrapDoorState::Closed) {
            closedAt = gFrameCounter;
        }
    }
    ASSERT_GE(openAt, 0);
    // If the door is first seen open in frame 20, it must be closing in frame 26.
    EXPECT_EQ(closingAt, openAt + 6) << "closes in the 6th update after it opened";
    ASSERT_GE(closedAt, 0);
    // Were the switch left at 1, the closed door would find its open value again and swing open,
    // which the three extra steps below would show.
    EXPECT_EQ(SwitchTable_Get(kSwitch), 0) << "the switch goes back to the closed value";
    ASSERT_NE(door->line, nullptr);
    EXPECT_EQ(door->line->y1, kFloor);
    Harness_StepFrames(3);
    EXPECT_EQ(door->state, TrapDoorState::Closed) << "it stays closed until the switch is worked again";
}

TEST_F(TrapDoorTest, ADoorMadeOpenHasNoLineAndItsOldSlotIsNotEmptiedAgain)
{
    // Set before the door is made, so it starts in Open without a swing and never puts a line in
    // the table.
    SwitchTable_Set(kSwitch, 1);
    TrapDoor* door = Make(Plain());
    EXPECT_EQ(door->state, TrapDoorState::Open);
    EXPECT_EQ(door->line, nullptr);
    // Another object takes a spare slot; the door ending must not take it away.
    CollisionLine* other = gCollisionLines->AddLine(10, 50, 60, 50, uint8_t(LineType::Floor));
    ASSERT_NE(other, nullptr);
    // The door ends without a line of its own, so its removal must leave the table as it is.
    door->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    CollisionLine* hit = nullptr;
    Fixed16 hx, hy;
    // The ray runs straight down at x = 30 from y = 40 to 60, so it crosses the new line at y = 50
    // if that line is still there.
    EXPECT_TRUE(gCollisionLines->Raycast(Fx16(Units(30)), Fx16(Units(40)), Fx16(Units(30)), Fx16(Units(60)), &hit, &hx,
                                         &hy, 1u));
    EXPECT_EQ(hit, other);
}

TEST_F(TrapDoorTest, SaveRecordRoundTripsAndBadRecordsMakeNothing)
{
    TrapDoorRecord r = Plain();
    r.autoClose = 1;
    r.openFrames = 50;
    TrapDoor* door = Make(r);
    SwitchTable_Set(kSwitch, 1);
    // Four frames of swing and four to spare bring the door to Open, with most of its 50 frames
    // still to count down.
    Harness_StepFrames(kSwingFrames + 4);
    ASSERT_EQ(door->state, TrapDoorState::Open);
    std::vector<uint8_t> saved(kTrapDoorRecordSize, 0xEE);
    ASSERT_EQ(door->WriteSaveRecord(saved.data()), kTrapDoorRecordSize);
    EXPECT_EQ(LoadLE16(saved.data()), uint16_t(ObjectType::TrapDoor));
    EXPECT_EQ(LoadS16(saved.data() + 2), int16_t(TrapDoorState::Open));
    EXPECT_EQ(int32_t(LoadLE32(saved.data() + 4)), door->closeCountdown);
    EXPECT_EQ(LoadLE32(saved.data() + 8), Id(placed_, 0));
    // Copied before the door is removed, to compare with the restored one.
    const int32_t countdown = door->closeCountdown;
    door->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);

    const QuikSaveRestoreEntry entry = gQuikSaveRestoreTable[size_t(ObjectType::TrapDoor)];
    ASSERT_NE(entry.restore, nullptr);
    EXPECT_EQ(entry.recordSize, kTrapDoorRecordSize);
    ASSERT_EQ(entry.restore(saved.data(), saved.size()), kTrapDoorRecordSize);
    auto* back = static_cast<TrapDoor*>(gObjectIds->Find(GameObject::FindIdByOriginalId(int32_t(Id(placed_, 0)))));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->state, TrapDoorState::Open);
    EXPECT_EQ(back->closeCountdown, countdown);
    // A door restored as Open must come back without its line, or the hero could stand on an open
    // door.
    EXPECT_EQ(back->line, nullptr);
    back->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);

    // Each pass changes one byte of a good record: the id at 8 so that it names no record, the
    // state at 2, and the type at 0.
    for (auto [at, value] : {std::pair{8, uint8_t(saved[8] + 2)}, {2, uint8_t(4)}, {0, uint8_t(0)}}) {
        std::vector<uint8_t> b = saved;
        b[size_t(at)] = value;
        // The full size comes back even for a refused record, so the missing object is the only
        // sign of the refusal.
        EXPECT_EQ(entry.restore(b.data(), b.size()), kTrapDoorRecordSize);
        EXPECT_EQ(GameObject::FindIdByOriginalId(int32_t(Id(placed_, 0))), -1) << "byte " << at;
    }
}

} // namespace

} // namespace trap_door_test
