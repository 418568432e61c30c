// The bird portal's and the work wheel's quick-save records: every field at its offset, the state a restored
// object resumes in, and damaged or foreign records that make nothing.
#include "PSXEmu/ByteReader.h"
#include "engine/core/SwitchTable.h"
#include "engine/state/QuikSave.h"
#include "engine/world/records/BirdPortalRecord.h"
#include "engine/world/records/WorkWheelRecord.h"
#include "mechanisms/BirdPortal.h"
#include "mechanisms/PortalHalf.h"
#include "mechanisms/WorkWheel.h"
#include "tests/mechanisms/MechanismFixture.h"

#include <array>
#include <string>
#include <vector>

namespace {

// Builds portals and wheels by hand from a small placed level, saves them, kills them and restores
// them through the quick-save table, then compares the survivors with what was saved. The fixture
// carries the steps the tests share: the level comes first, Saved fills the record, KillAll clears
// the originals so that a later count finds just the restored objects, and Restore dispatches by
// object type. The objects live in the global object list and find their map records by id in the
// bound path, so both must exist before a restore can make something.
constexpr int16_t kWheelSwitch = 43;

// Collects the objects of one type in list order, leaving out those marked Dead but not yet
// removed. The cast to T is unchecked, so the type passed in must be the one T is made with.
template <class T> std::vector<T*> Live(ObjectType type)
{
    std::vector<T*> found;
    // The walk stops at the first null item as well as at the count, and a missing list gives an
    // empty result.
    for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (o->type == uint16_t(type) && !o->Has(ObjectFlag::Dead)) {
            found.push_back(static_cast<T*>(o));
        }
    }
    return found;
}

// Counts live objects of whatever type, so that a stray object of an unexpected type shows up as
// well.
int LiveObjects()
{
    int n = 0;
    for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        n += !static_cast<GameObject*>(gObjectList->items[i])->Has(ObjectFlag::Dead);
    }
    return n;
}

class MechanismSaveTest : public MechanismTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the art, switches and level below are set up on top
        // of it.
        MechanismTest::SetUp();
        // The wheel test expects set 2716 on a still wheel and 2728 on a turning one.
        ASSERT_NE(Mech_MakeAnim(320, {{2716, 1}, {2728, 8}}), nullptr);
        ASSERT_NE(Mech_MakeAnim(kPortalHalfAnim, {{kPortalHalfOpenSet, 2}, {kPortalHalfOpeningSet, 3},
                                                  {kPortalHalfClosingSet, 3}}),
                  nullptr);
        SwitchTable_Set(kWheelSwitch, 0);
        // Five charges and a threshold of 20 are the figures the tests count from: two charges
        // used leave 3, and a wheel saved at 20 frames throws its switch.
        BirdPortalRecord portal;
        portal.kind = 2;
        portal.counter = 5;
        WorkWheelRecord wheel;
        wheel.switchId = kWheelSwitch;
        wheel.threshold = 20;
        // The order matters, since the tests pick records by index: 0 is the portal, 1 the wheel,
        // 2 the lever. The lever serves as a real record of the wrong type.
        placed_ = Level({{0, 200, 740, 200}},
                        {PathRecord_Of(MapRecordType::BirdPortal, MapRect{300, 100, 340, 200}, portal),
                         PathRecord_Of(MapRecordType::WorkWheel, MapRect{90, 190, 130, 200}, wheel),
                         PathRecord_Plain(MapRecordType::Lever, MapRect{500, 170, 520, 200})});
    }
    // Marks the portals, wheels and portal halves Dead, then runs one frame so that the list can
    // drop them. The halves are included because a restored portal may bring two of its own.
    void KillAll()
    {
        for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
            auto* o = static_cast<GameObject*>(gObjectList->items[i]);
            if (o->type == uint16_t(ObjectType::BirdPortal) || o->type == uint16_t(ObjectType::WorkWheel) ||
                o->type == uint16_t(ObjectType::PortalHalf)) {
                o->flags |= ObjectFlag::Dead;
            }
        }
        Harness_StepFrames(1);
    }
    // Restores through the table as a loader would, checking that the table's size agrees with the
    // record. It returns what the restore function returns, or 0 without an entry; EXPECT is used
    // because ASSERT cannot leave a function that returns a value.
    static int32_t Restore(ObjectType type, const std::vector<uint8_t>& record)
    {
        const QuikSaveRestoreEntry entry = gQuikSaveRestoreTable[size_t(type)];
        EXPECT_NE(entry.restore, nullptr);
        EXPECT_EQ(entry.recordSize, record.size());
        return entry.restore ? entry.restore(record.data(), record.size()) : 0;
    }
    // A record written over a pattern fill: every byte the class does not own must come out zero.
    template <class T> static std::vector<uint8_t> Saved(T* object, size_t size)
    {
        // Four spare bytes follow the record, and the first of them must keep its pattern, which
        // catches a write one byte too long.
        std::vector<uint8_t> b(size + 4, 0xA5);
        EXPECT_EQ(object->WriteSaveRecord(b.data()), int32_t(size));
        EXPECT_EQ(b[size], 0xA5) << "nothing past the record";
        // The spare bytes are cut off so that two records can be compared as whole vectors.
        b.resize(size);
        return b;
    }

    std::vector<PathRecordPlacement> placed_;
};

TEST_F(MechanismSaveTest, PortalRecordKeepsStateChargesUsedAndRecordId)
{
    auto* portal = new BirdPortal(Record(placed_, 0), Id(placed_, 0));
    // The record stores charges used, not charges left: two uses of the five give 2 in byte 3, and
    // the restored counter is 5 - 2 = 3.
    portal->UseCharge();
    portal->UseCharge();
    // Open is chosen because it resumes as itself; a state that resumes as another would break the
    // unchanged second save at the end.
    portal->state = int16_t(BirdPortalState::Open);
    const std::vector<uint8_t> b = Saved(portal, kBirdPortalRecordSize);
    EXPECT_EQ(LoadLE16(b.data()), uint16_t(ObjectType::BirdPortal));
    EXPECT_EQ(b[2], uint8_t(BirdPortalState::Open));
    EXPECT_EQ(b[3], 2) << "charges used";
    EXPECT_EQ(LoadLE32(b.data() + 4), uint32_t(Id(placed_, 0)));

    // Without this the original would still be live and the count of one portal would fail.
    KillAll();
    ASSERT_EQ(Restore(ObjectType::BirdPortal, b), kBirdPortalRecordSize);
    const auto portals = Live<BirdPortal>(ObjectType::BirdPortal);
    ASSERT_EQ(portals.size(), 1u);
    EXPECT_EQ(portals[0]->counter, 3);
    EXPECT_EQ(portals[0]->originalId, int32_t(Id(placed_, 0)));
    EXPECT_EQ(portals[0]->updateDelay, 1) << "it skips its first update";
    EXPECT_EQ(Saved(portals[0], kBirdPortalRecordSize), b) << "saved again unchanged";
}

TEST_F(MechanismSaveTest, RestoredPortalResumesOpenOrGrantingElseFromTheStart)
{
    using S = BirdPortalState;
    struct Case
    {
        S saved, resumed;
        bool halves;
    };
    // The stages leading up to the open portal resume in Open and those around the power in
    // GrantPower, both with halves. The rest go back to Start, where no halves exist yet.
    const Case cases[] = {
        {S::Perched, S::Start, false},       {S::Gather, S::Open, true},     {S::Parting, S::Open, true},
        {S::Open, S::Open, true},            {S::PowerUp, S::GrantPower, true}, {S::GrantPower, S::GrantPower, true},
        {S::Closing, S::Start, false},       {S::Departed, S::Start, false}, {S::Arrived, S::Start, false},
        {S::Fading, S::Start, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("saved state " + std::to_string(int(c.saved)));
        auto* portal = new BirdPortal(Record(placed_, 0), Id(placed_, 0));
        portal->state = int16_t(c.saved);
        const std::vector<uint8_t> b = Saved(portal, kBirdPortalRecordSize);
        KillAll();
        // A fixed frame number makes the restored timer predictable: it holds an absolute frame,
        // so 1000 gives 1020, which is 20 frames ahead.
        gFrameCounter = 1000;
        Restore(ObjectType::BirdPortal, b);
        const auto portals = Live<BirdPortal>(ObjectType::BirdPortal);
        ASSERT_EQ(portals.size(), 1u);
        EXPECT_EQ(portals[0]->state, int16_t(c.resumed));
        if (c.resumed == S::GrantPower) {
            EXPECT_EQ(portals[0]->timer, 1020);
        }
        const auto halves = Live<PortalHalf>(ObjectType::PortalHalf);
        // This must be an ASSERT, as the lines below index both halves. The upper half comes first
        // in the list, the lower one second.
        ASSERT_EQ(halves.size(), c.halves ? 2u : 0u);
        if (c.halves) {
            // Parted as far as an opening parts them: 45 units each way at full scale.
            EXPECT_EQ(portals[0]->y - halves[0]->y, U(45));
            EXPECT_EQ(halves[1]->y - portals[0]->y, U(45));
            EXPECT_EQ(halves[0]->anim.animSetOffset, kPortalHalfOpenSet);
        }
        // Clears the restored portal and its halves, or the next case would count them too.
        KillAll();
    }
}

TEST_F(MechanismSaveTest, WheelRecordResumesTurningWithItsCount)
{
    struct Case
    {
        const char* name;
        bool turning;
        uint16_t frames;
        int switchAfterOneFrame;
    };
    // One frame after the restore, 12 turned frames are still short of the threshold of 20 and the
    // switch stays 0, while a count of 20 turns it to 1.
    const Case cases[] = {
        {"turning past half its threshold", true, 12, 0},
        {"turning at its threshold", true, 20, 1},
        {"still", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case at the threshold leaves the switch on, so each case starts by clearing it.
        SwitchTable_Set(kWheelSwitch, 0);
        auto* wheel = new WorkWheel(Record(placed_, 1), Id(placed_, 1));
        if (c.turning) {
            wheel->StartTurning();
        }
        // Written after StartTurning, so the saved count is the case's own whatever starting does
        // to it.
        wheel->turnedFrames = c.frames;
        const std::vector<uint8_t> b = Saved(wheel, kWorkWheelRecordSize);
        // The type is in byte 0, the frame count in byte 8 and the turning flag in byte 12. The
        // zeros also prove that the pattern fill was overwritten.
        const std::array<uint8_t, 16> expected = {
            uint8_t(ObjectType::WorkWheel), 0, 0, 0, 0, 0, 0, 0, uint8_t(c.frames), 0, 0, 0, uint8_t(c.turning), 0, 0, 0};
        std::array<uint8_t, 16> got{};
        // The array holds 16 bytes, so the wheel's record must not grow past that without this
        // array growing too.
        std::copy(b.begin(), b.end(), got.begin());
        EXPECT_EQ(LoadLE32(b.data() + 4), uint32_t(Id(placed_, 1)));
        // The id depends on where the level builder put the record, so it is checked by itself
        // above and blanked here before the whole comparison.
        std::fill_n(got.begin() + 4, 4, uint8_t(0));
        EXPECT_EQ(got, expected);

        KillAll();
        ASSERT_EQ(Restore(ObjectType::WorkWheel, b), kWorkWheelRecordSize);
        const auto wheels = Live<WorkWheel>(ObjectType::WorkWheel);
        ASSERT_EQ(wheels.size(), 1u);
        EXPECT_EQ(wheels[0]->turning, c.turning ? 1 : 0);
        EXPECT_EQ(wheels[0]->turnedFrames, c.frames);
        EXPECT_EQ(wheels[0]->anim.animSetOffset, c.turning ? 2728 : 2716);
        Harness_StepFrames(1);
        EXPECT_EQ(SwitchTable_Get(kWheelSwitch), c.switchAfterOneFrame) << "the count goes on from where it was";
        KillAll();
    }
}

// Each case damages a copy of a good record. The restore function must make no object, yet still
// return the full record size, even when it was handed fewer bytes.
TEST_F(MechanismSaveTest, BadRecordsMakeNothing)
{
    auto* portal = new BirdPortal(Record(placed_, 0), Id(placed_, 0));
    auto* wheel = new WorkWheel(Record(placed_, 1), Id(placed_, 1));
    wheel->StartTurning();
    const std::vector<uint8_t> goodPortal = Saved(portal, kBirdPortalRecordSize);
    const std::vector<uint8_t> goodWheel = Saved(wheel, kWorkWheelRecordSize);
    KillAll();
    const uint32_t lever = uint32_t(Id(placed_, 2));
    // The same offset as the portal's record but under another path: matching the offset alone
    // would wrongly accept it.
    const uint32_t otherPath = uint32_t(MapRecordId_Make(1, 4, placed_[0].offset));
    struct Case
    {
        const char* name;
        ObjectType type;
        size_t at;
        std::vector<uint8_t> bytes; // written over the good record at the offset
        size_t size;                // 0: the whole record
    };
    auto le32 = [](uint32_t v) {
        return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    };
    // The ids fail in different ways: one points between records, one at a real record of another
    // type, one into another path. Two cases leave the bytes intact and shorten just the length.
    const Case cases[] = {
        {"portal: short", ObjectType::BirdPortal, 0, {}, 7},
        {"portal: another type", ObjectType::BirdPortal, 0, {uint8_t(ObjectType::WorkWheel)}, 0},
        {"portal: a state past the last", ObjectType::BirdPortal, 2, {23}, 0},
        {"portal: no record there", ObjectType::BirdPortal, 4, le32(uint32_t(Id(placed_, 0)) + 2), 0},
        {"portal: a lever's record", ObjectType::BirdPortal, 4, le32(lever), 0},
        {"portal: a record of another path", ObjectType::BirdPortal, 4, le32(otherPath), 0},
        {"wheel: short", ObjectType::WorkWheel, 0, {}, 15},
        {"wheel: another type", ObjectType::WorkWheel, 0, {uint8_t(ObjectType::BirdPortal)}, 0},
        {"wheel: a turning flag of 2", ObjectType::WorkWheel, 12, {2}, 0},
        {"wheel: the portal's record", ObjectType::WorkWheel, 4, le32(uint32_t(Id(placed_, 0))), 0},
    };
    // Taken after KillAll, so whatever else is alive belongs to the baseline and one extra object
    // fails the case.
    const int before = LiveObjects();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> b = c.type == ObjectType::BirdPortal ? goodPortal : goodWheel;
        std::copy(c.bytes.begin(), c.bytes.end(), b.begin() + ptrdiff_t(c.at));
        // The entry is called directly because Restore would itself fail on a length that differs
        // from the table's.
        const QuikSaveRestoreEntry entry = gQuikSaveRestoreTable[size_t(c.type)];
        EXPECT_EQ(entry.restore(b.data(), c.size ? c.size : b.size()), entry.recordSize);
        EXPECT_EQ(LiveObjects(), before);
    }
    // Without a bound path nothing can be looked up.
    gPathData = nullptr;
    // These records are undamaged and would restore with a path bound. They too must report their
    // full size and make nothing.
    EXPECT_EQ(Restore(ObjectType::WorkWheel, goodWheel), kWorkWheelRecordSize);
    EXPECT_EQ(Restore(ObjectType::BirdPortal, goodPortal), kBirdPortalRecordSize);
    EXPECT_EQ(LiveObjects(), before);
}

} // namespace
