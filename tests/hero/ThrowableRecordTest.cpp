// The items' quick-save records: what a rolling bone, a tossed rock and resting meat write, what their restore
// rebuilds (the floor line found again before the item moves), and records that are refused with nothing made.
#include "engine/state/QuikSave.h"
#include "tests/hero/ItemsFixture.h"
#include "tests/harness/SaveBytes.h"

#include <vector>

namespace {

using ThrowableRecordTest = ItemsTest;

// Collects the throwables not yet marked Dead. The pointers hold only until the next frame is
// stepped, which may remove an item.
std::vector<Throwable*> LiveItems()
{
    std::vector<Throwable*> out;
    for (GameObject* o : Harness_Objects()) {
        if (Throwable* t = Throwable_From(o); t && !t->Has(ObjectFlag::Dead)) {
            out.push_back(t);
        }
    }
    return out;
}

TEST_F(ThrowableRecordTest, WrittenItemsComeBackAsTheyWere)
{
    Floor(200);
    struct Case
    {
        ObjectType type;
        int32_t size;
    } cases[] = {{ObjectType::Bone, kBoneRecordSize}, {ObjectType::Rock, kRockRecordSize},
                 {ObjectType::Meat, kMeatRecordSize}};
    for (const Case& c : cases) {
        Throwable* item = nullptr;
        if (c.type == ObjectType::Meat) {
            item = Throwable_Made(Meat_Create(U(100), U(150), 2));
        } else if (c.type == ObjectType::Bone) {
            item = Throwable_Made(Bone_Create(U(100), U(150), 2));
        } else {
            item = Throwable_Made(Rock_Create(U(100), U(150), 2));
        }
        ASSERT_NE(item, nullptr);
        // Thrown sideways with no lift from 50 units above the floor, so the fall has to bring it
        // down within the 100 frames allowed.
        item->Throw(U(2), 0);
        // Until it is on the floor (rolling, or landed for the meat).
        for (int f = 0; f < 100 && !item->floorLine && !(c.type == ObjectType::Meat && item->vx == 0); ++f) {
            Harness_StepFrames(1);
        }
        // Copied out now, because the item is removed below and the restored one is compared with
        // these values.
        const int32_t x = item->x, y = item->y, vx = item->vx;
        // Eight spare bytes behind the record keep the fill; the first of them is checked to catch
        // a writer that runs over.
        std::vector<uint8_t> record(size_t(c.size) + 8, 0xEE);
        ASSERT_EQ(item->WriteSaveRecord(record.data()), c.size);
        EXPECT_EQ(LoadLE16(record.data()), uint16_t(c.type));
        EXPECT_EQ(record[size_t(c.size)], 0xEE) << "nothing past the record";
        EXPECT_EQ(LoadS16(record.data() + 42), 2);
        // Read from the record and not fixed in the table, since it depends on how far the item
        // has got when the loop ends.
        const int16_t state = LoadS16(record.data() + 44);
        // Marked used before it dies, so that its removal does not count as a batch lost unused.
        item->used = 1;
        item->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
        // An item still alive here would be mistaken for the restored one.
        ASSERT_TRUE(LiveItems().empty());

        // The table is indexed by the item's type, and its record size must agree with what the
        // writer returned.
        ASSERT_EQ(gQuikSaveRestoreTable[size_t(c.type)].recordSize, c.size);
        EXPECT_EQ(gQuikSaveRestoreTable[size_t(c.type)].restore(record.data(), size_t(c.size)), c.size);
        const std::vector<Throwable*> back = LiveItems();
        ASSERT_EQ(back.size(), 1u);
        Throwable* restored = back[0];
        EXPECT_EQ(restored->type, uint16_t(c.type));
        // Compared before a frame is stepped, since an update may move the item.
        EXPECT_EQ(restored->x, x);
        EXPECT_EQ(restored->y, y);
        EXPECT_EQ(restored->vx, vx);
        EXPECT_EQ(restored->count, 2);
        EXPECT_TRUE(restored->anim.flags & AnimFlag::Visible);
        if (c.type != ObjectType::Meat) {
            auto* rolling = static_cast<RollingThrowable*>(restored);
            EXPECT_EQ(rolling->state, state);
            // The record carries the line's type, not the pointer, so floorLine is null straight
            // after the restore and the first update has to look it up.
            EXPECT_EQ(rolling->floorLine, nullptr);
            Harness_StepFrames(1);
            EXPECT_NE(rolling->floorLine, nullptr) << "the floor found again from the saved line type";
            // Positions are 16.16 fixed point, so 256 allows a difference of 1/256 of a unit.
            EXPECT_NEAR(rolling->y, U(200), 256);
        } else {
            EXPECT_EQ(static_cast<Meat*>(restored)->state, state);
        }
        restored->used = 1;
        restored->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

TEST_F(ThrowableRecordTest, BadRecordsMakeNothing)
{
    Floor(200);
    auto* rock = Throwable_Made(Rock_Create(U(100), U(150), 1));
    ASSERT_NE(rock, nullptr);
    // The cases start from what the writer really produced, so that each one spoils a single
    // thing.
    std::vector<uint8_t> good(kRockRecordSize, 0);
    rock->WriteSaveRecord(good.data());
    rock->used = 1;
    rock->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    struct Case
    {
        const char* what;
        size_t at;
        // Laid over the good record at byte offset at, in as many bytes as the next field says.
        // The short case writes 105, the rock's own type, so only its length is wrong.
        uint32_t value;
        int bytes;
        size_t size;
    } cases[] = {
        {"another type", 0, 11, 2, kRockRecordSize},
        {"a state past the last", 44, 6, 2, kRockRecordSize},
        {"a negative count", 42, 0xFFFF, 2, kRockRecordSize},
        {"a speed the flight cannot hold", 20, 0x7FFFFFFF, 4, kRockRecordSize},
        {"a place past the world", 8, 0x80000000, 4, kRockRecordSize},
        {"a scale of 0", 24, 0, 4, kRockRecordSize},
        {"a line type past the table", 40, 300, 2, kRockRecordSize},
        {"short", 0, 105, 2, kRockRecordSize - 1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        for (int i = 0; i < c.bytes; ++i) {
            // Lowest byte first: 300 at offset 40 becomes 2C 01, and 0xFFFF at offset 42 reads
            // back as a count of -1.
            bad[c.at + size_t(i)] = uint8_t(c.value >> (8 * i));
        }
        // Cut after the bytes are laid in; only the short case gets smaller, by one byte.
        bad.resize(c.size);
        // A refused record still returns the full record size, even when fewer bytes were passed.
        EXPECT_EQ(Rock_Restore(bad.data(), bad.size()), kRockRecordSize) << c.what;
        EXPECT_TRUE(LiveItems().empty()) << c.what;
    }
    // The type at offset 0 is the rock's, and its 56 bytes are also fewer than the 60 of a bone or
    // meat record.
    EXPECT_EQ(Bone_Restore(good.data(), good.size()), kBoneRecordSize);
    EXPECT_EQ(Meat_Restore(good.data(), good.size()), kMeatRecordSize);
    EXPECT_TRUE(LiveItems().empty()) << "a rock's record restores no bone or meat";
}

// The shared head of an item's record, stamped by seed; what the restore does not read (the platform) is set anew.
void StampItem(Throwable& t, int s)
{
    t.flags |= ObjectFlag::Drawable; // an item is always drawn
    // Seed 3 sets HeroCanTake and clears Loop, seed 0 does the reverse, so the expected bytes
    // cover both values of each flag.
    t.flags = uint16_t(s & 1 ? t.flags | ObjectFlag::HeroCanTake : t.flags & ~ObjectFlag::HeroCanTake);
    t.anim.flags = uint16_t(s & 1 ? t.anim.flags & ~AnimFlag::Loop : t.anim.flags | AnimFlag::Loop);
    t.anim.frameIndex = 0;
    // Lands at offsets 36 to 39: seed 0 writes 51 51 00 00, seed 3 writes 54 51 00 00. These are
    // the bytes left out when a restored item is compared.
    t.platformId = 0x5151 + s;
    t.count = int16_t(2 + s);
    t.previousX = 0x00650000 + s;
    t.previousY = -0x00120000 - s;
    // The last four bytes of the bone and meat records, 03 77 07 00 for seed 3. The rock's record
    // ends before this field.
    t.expiryFrame = 0x00077700 + s;
}

// The records of fixed states byte for byte as earlier builds wrote them; those bytes restored write themselves
// again (but the platform, which a restore leaves to the item's next update).
TEST_F(ThrowableRecordTest, TheRecordKeepsItsBytesAndAnEarlierSaveLoads)
{
    Floor(200);
    const std::vector<size_t> platform = {36, 37, 38, 39};
    {
        // Bytes the writer does not touch keep the A5 fill, as at offsets 2 and 3, so the strings
        // also fix which bytes stay unwritten.
        const std::vector<SaveBytesCase> cases = {
            {0,
             "0b00a5a50000ad0b6745230132547600bbdcfeff563402000080000003000500"
             "0700a5a551510000ffff020004000100000065000000eeff00770700"},
            {3,
             "0b00a5a50300ad0b97452301625476008bdcfeff863402003080000006000800"
             "1a00a5a554510000ffff05000200040003006500fdffedff03770700"},
        };
        auto* bone = static_cast<RollingThrowable*>(Throwable_Made(Bone_Create(U(100), U(150), 2)));
        ASSERT_NE(bone, nullptr);
        SaveBytes_ExpectCases("bone", bone, kBoneRecordSize, cases, [](RollingThrowable& b, int s, int32_t) {
            StampItem(b, s);
            // Written at offset 44: Thrown as 4 for seed 0, Rolling as 2 for seed 3. Renumbering
            // the states would break saves already made.
            b.state = int16_t(s & 1 ? BoneState::Rolling : BoneState::Thrown);
            b.bounceCount = int16_t(1 + s);
            b.hitFlags = uint16_t(s & 1);
        });
        bone->used = 1;
        SaveBytes_ExpectReloads("bone", ObjectType::Bone, kBoneRecordSize, cases, Bone_Restore, platform);
    }
    {
        const std::vector<SaveBytesCase> cases = {
            {0,
             "6900a5a50000ad0b6745230132547600bbdcfeff563402000080000003000500"
             "0700a5a551510000ffff020003000200000065000000eeff"},
            {3,
             "6900a5a50300ad0b97452301625476008bdcfeff863402003080000006000800"
             "0a00a5a554510000ffff05000500050003006500fdffedff"},
        };
        auto* rock = static_cast<RollingThrowable*>(Throwable_Made(Rock_Create(U(100), U(150), 2)));
        ASSERT_NE(rock, nullptr);
        SaveBytes_ExpectCases("rock", rock, kRockRecordSize, cases, [](RollingThrowable& r, int s, int32_t) {
            StampItem(r, s);
            // Resting is written as 3 and DroppingOut as 5; a rock's state of 6 is refused on
            // restore.
            r.state = int16_t(s & 1 ? BoneState::DroppingOut : BoneState::Resting);
            r.bounceCount = int16_t(2 + s);
        });
        rock->used = 1;
        SaveBytes_ExpectReloads("rock", ObjectType::Rock, kRockRecordSize, cases, Rock_Restore, platform);
    }
    {
        // Offsets 46 and 47, where the bone and rock keep bounceCount, stay A5 here: meat writes
        // nothing there.
        const std::vector<SaveBytesCase> cases = {
            {0,
             "5400a5a50000ad0b6745230132547600bbdcfeff563402000080000003000500"
             "0700a5a551510000ffff02000000a5a5000065000000eeff00770700"},
            {3,
             "5400a5a50300ad0b97452301625476008bdcfeff863402003080000006000800"
             "0a00a5a554510000ffff05000500a5a503006500fdffedff03770700"},
        };
        auto* meat = static_cast<Meat*>(Throwable_Made(Meat_Create(U(100), U(150), 2)));
        ASSERT_NE(meat, nullptr);
        SaveBytes_ExpectCases("meat", meat, kMeatRecordSize, cases, [](Meat& m, int s, int32_t) {
            StampItem(m, s);
            // Held is written as 0 and DroppingOut as 5, at the same offset 44 as the state of the
            // other kinds.
            m.state = int16_t(s & 1 ? MeatState::DroppingOut : MeatState::Held);
        });
        meat->used = 1;
        SaveBytes_ExpectReloads("meat", ObjectType::Meat, kMeatRecordSize, cases, Meat_Restore, platform);
    }
}

} // namespace
