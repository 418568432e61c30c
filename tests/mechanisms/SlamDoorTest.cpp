// The slam door: it slams on the real hero, shoving him half a block aside and knocking him back; closed it
// stands as two wall lines he cannot walk through; its switch values, the go-away door and its save record.
#include "mechanisms/SlamDoor.h"
#include "PSXEmu/ByteReader.h"
#include "engine/core/SwitchTable.h"
#include "engine/state/QuikSave.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/records/SlamDoorRecord.h"
#include "tests/mechanisms/MechanismFixture.h"

#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace slam_door_test {

namespace {

constexpr int16_t kSwitch = 71;
constexpr int16_t kFloor = 200;
constexpr int16_t kDoorX = 400;

// Each test drives the door through one switch and finds it again through placed_, since the door
// pointer is no use once the object has been removed.
class SlamDoorTest : public MechanismTest
{
protected:
    void SetUp() override
    {
        MechanismTest::SetUp();
        ASSERT_NE(Mech_MakeAnim(2020, {{2640, 3}, {2672, 2}, {2688, 1}}), nullptr);
        SwitchTable_Set(kSwitch, 0);
    }
    // Lays a fresh level with one floor and one record 28 units wide (386 to 414), then builds the
    // door directly. The constructor reads the switch at once, so a test that wants a door closed
    // from the start sets the switch before calling this.
    SlamDoor* Make(const SlamDoorRecord& r)
    {
        placed_ =
            Level({{0, kFloor, 740, kFloor}},
                  {PathRecord_Of(MapRecordType::SlamDoor, MapRect{kDoorX - 14, kFloor - 10, kDoorX + 14, kFloor}, r)});
        return new SlamDoor(Record(placed_, 0), Id(placed_, 0));
    }
    static SlamDoorRecord Plain()
    {
        SlamDoorRecord r;
        r.switchId = kSwitch;
        return r;
    }
    std::vector<PathRecordPlacement> placed_;
};

TEST_F(SlamDoorTest, ItSlamsOnTheHeroShovingAndKnockingHimBack)
{
    SlamDoor* door = Make(Plain());
    EXPECT_FALSE(door->Closed());
    EXPECT_EQ(door->walls[0], nullptr);
    EXPECT_NEAR(door->y, U(kFloor), U(1)) << "on the floor below its record";
    // One unit right of the door's middle, so the nearer side is the right one and the shove has
    // to increase x.
    Kiv* hero = DropHero(kFixedOne, kDoorX + 1, kFloor, 60);
    ASSERT_EQ(hero->currentMotion, KivMotion::Idle);
    const int32_t before = hero->x;

    SwitchTable_Set(kSwitch, 1);
    Harness_StepFrames(1);
    EXPECT_TRUE(door->Closed());
    ASSERT_NE(door->walls[0], nullptr);
    ASSERT_NE(door->walls[1], nullptr);
    // The block width is 16.16 fixed point; the shift leaves whole units. With a block of 25, the
    // left wall is at 400 - 12.5 = 387.5, cut to 387, and the right one at 387 + 25 = 412.
    const int32_t block = Grid_BlockWidth(kFixedOne) >> 16;
    EXPECT_EQ(door->walls[0]->x1, kDoorX - 13) << "half a block left, 12.5 units, in whole units";
    EXPECT_EQ(door->walls[1]->x1, kDoorX - 13 + block);
    EXPECT_EQ(door->walls[0]->y1, door->wallFootY - 80);
    EXPECT_EQ(door->walls[0]->y2, door->wallFootY);
    EXPECT_EQ(door->walls[0]->type, uint8_t(LineType::WallA));
    EXPECT_EQ(door->walls[1]->type, uint8_t(LineType::WallB));
    EXPECT_GE(hero->x - before, U(block) / 2) << "shoved to the nearer side, half a block and more";
    EXPECT_EQ(hero->currentMotion, KivMotion::KnockBack) << "the door hurt him";
    Remove(hero);
}

TEST_F(SlamDoorTest, TheHeroCannotWalkThroughAClosedDoor)
{
    SwitchTable_Set(kSwitch, 1);
    SlamDoor* door = Make(Plain());
    ASSERT_TRUE(door->Closed());
    EXPECT_TRUE(door->anim.flags & AnimFlag::Visible);
    EXPECT_TRUE(door->Has(ObjectFlag::HitByThrowables));
    Kiv* hero = DropHero(kFixedOne, 300, kFloor, 60);
    SwitchTable_Set(kSwitch, 1); // the new hero cleared the switches
    Harness_StepFrames(1);
    ASSERT_NE(door->walls[0], nullptr);
    // He starts at 300 and the left wall is at 387, so the hold has to last long enough to cover
    // those 87 units and then press on against the wall.
    PadScript_Start(PadScript_Parse("hold Right 120"));
    Harness_StepFrames(120);
    EXPECT_LT(hero->x, U(door->walls[0]->x1)) << "stopped at the wall";
    Remove(hero);
    SwitchTable_Set(kSwitch, 0);
    // Closed() and the walls end with the switch, but the door stays visible while its opening
    // plays, so a single frame would be too few for the Visible check.
    Harness_StepFrames(5);
    EXPECT_FALSE(door->Closed());
    EXPECT_EQ(door->walls[0], nullptr);
    EXPECT_FALSE(door->anim.flags & AnimFlag::Visible) << "hidden once the opening has played";
    EXPECT_FALSE(door->Has(ObjectFlag::HitByThrowables)) << "thrown items pass an open door";
}

TEST_F(SlamDoorTest, OnlyExactlyOneOrZeroClosesIt)
{
    // Value 2 is the telling case: it leaves the door open under both record settings, so the
    // switch is compared with exactly 1 or exactly 0 and not just tested for being non-zero.
    struct Case
    {
        int16_t closedWhenOff;
        int32_t value;
        bool closed;
    } cases[] = {{0, 1, true}, {0, 0, false}, {0, 2, false}, {1, 0, true}, {1, 1, false}, {1, 2, false}};
    for (const Case& c : cases) {
        SlamDoorRecord r = Plain();
        r.closedWhenOff = c.closedWhenOff;
        SwitchTable_Set(kSwitch, c.value);
        SlamDoor* door = Make(r);
        Harness_StepFrames(1);
        EXPECT_EQ(door->Closed(), c.closed) << "record " << c.closedWhenOff << " switch " << c.value;
        EXPECT_EQ(door->walls[0] != nullptr, c.closed);
        // The dead door has to be removed by a frame before the next case lays its level;
        // otherwise two doors would answer to the same switch.
        door->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

TEST_F(SlamDoorTest, AGoAwayDoorIsNotMadeAgainOnceOpen)
{
    SlamDoorRecord r = Plain();
    r.goesAway = 1;
    SwitchTable_Set(kSwitch, 1);
    SlamDoor* door = Make(r);
    MapRecord record = Record(placed_, 0);
    // Make builds the door directly, so the test sets the Created mark itself. It is read back at
    // the end through a new Record, so SetFlags has to reach the placed record and not just this
    // local.
    record.SetFlags(uint8_t(record.flags() | MapRecordFlag::Created));
    SwitchTable_Set(kSwitch, 0);
    Harness_StepFrames(6);
    EXPECT_EQ(GameObject::FindIdByOriginalId(int32_t(Id(placed_, 0))), -1) << "gone once its opening played";
    (void)door;
    EXPECT_TRUE(Record(placed_, 0).Has(MapRecordFlag::Created)) << "its record keeps it from being made again";
}

TEST_F(SlamDoorTest, SaveRecordRebuildsTheDoorFromItsRecordAndSwitch)
{
    SwitchTable_Set(kSwitch, 1);
    SlamDoor* door = Make(Plain());
    // Filled with 0xEE so that a field the door fails to write shows up: the two bytes at offset 2
    // must really be written as 0.
    std::vector<uint8_t> saved(kSlamDoorRecordSize, 0xEE);
    ASSERT_EQ(door->WriteSaveRecord(saved.data()), kSlamDoorRecordSize);
    EXPECT_EQ(LoadLE16(saved.data()), uint16_t(ObjectType::SlamDoor));
    EXPECT_EQ(LoadLE16(saved.data() + 2), 0);
    EXPECT_EQ(LoadLE32(saved.data() + 4), Id(placed_, 0));
    // The first door goes before the restore, so the lookup by id below can only find the restored
    // one.
    door->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    const QuikSaveRestoreEntry entry = gQuikSaveRestoreTable[size_t(ObjectType::SlamDoor)];
    ASSERT_NE(entry.restore, nullptr);
    ASSERT_EQ(entry.restore(saved.data(), saved.size()), kSlamDoorRecordSize);
    auto* back = static_cast<SlamDoor*>(gObjectIds->Find(GameObject::FindIdByOriginalId(int32_t(Id(placed_, 0)))));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->Closed());
    EXPECT_NE(back->walls[0], nullptr);
    back->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    // Neither an id that names another record (low byte at offset 4 changed) nor a buffer that
    // ends before the id may bring the door back, yet both calls still return the full record
    // size.
    std::vector<uint8_t> foreign = saved;
    foreign[4] = uint8_t(foreign[4] + 2);
    EXPECT_EQ(entry.restore(foreign.data(), foreign.size()), kSlamDoorRecordSize);
    EXPECT_EQ(entry.restore(saved.data(), 4), kSlamDoorRecordSize);
    EXPECT_EQ(GameObject::FindIdByOriginalId(int32_t(Id(placed_, 0))), -1);
}

} // namespace

} // namespace slam_door_test
