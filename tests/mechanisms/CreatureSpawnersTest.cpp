// The guard and dog spawners on a bound path with the real hero: the switch, the guard's life and the repeat
// bit, the dogs' interval and random spread, the live limit, the total kept across visits, and the guard
// spawner's record across a quick save.
#include "engine/core/ControlledCharacter.h"
#include "engine/world/records/GrelSpawnerRecord.h"
#include "hero/Kiv.h"
#include "mechanisms/BrakSpawner.h"
#include "mechanisms/GrelSpawner.h"
#include "tests/creatures/BrakWorld.h"

namespace {

// Sets spawners in a bound path, turns their switch on and watches which creatures appear, when,
// and what is left in the map record. Dogs are followed through gLiveBrakCount, sampled after
// every frame, and guards through the list of live objects. The record's state byte and Done flag
// carry a dog spawner's progress from one visit to the next, so tests read the record again after
// the spawner has gone. Every spawner here listens to the same switch, kSwitch.
class CreatureSpawnersTest : public BrakWorld
{
protected:
    static constexpr int16_t kSwitch = 9;

    static PathRecordDesc DogSpawner(const BrakSpawnerRecord& f)
    {
        return PathRecord_Of(MapRecordType::BrakSpawner, MapRect{300, int16_t(kFloorY - 10), 320, kFloorY}, f);
    }
    // A guard-spawner record: a still guard at (250, floor - 10), the switch and the repeat bit.
    static PathRecordDesc GuardSpawner(bool repeat)
    {
        GrelRecord still;
        still.startKind = 5;
        // The guard's own record is laid down first and the spawner's fields are then written over
        // it at their offsets. Values of one byte go in as such and all others as 16 bits, so a
        // wider field would be cut short. The write at byte 79 makes the record 80 bytes long.
        PathRecordDesc r = PathRecord_Of(MapRecordType::GrelSpawner,
                                         MapRect{250, int16_t(kFloorY - 10), 270, kFloorY}, still);
        GrelSpawnerRecord s;
        s.switchId = kSwitch;
        s.repeatBits = repeat ? 1 : 0;
        RecordLayout_ForEachValue(s, [&r](uint32_t offset, uint32_t size, uint32_t value) {
            size == 1 ? r.U8(offset, uint8_t(value)) : r.U16(offset, uint16_t(value));
        });
        r.U8(79, 0); // the guard's whole 80 bytes
        return r;
    }
    static BrakSpawnerRecord DogFields(uint16_t total, uint16_t mostAlive, uint16_t interval)
    {
        BrakSpawnerRecord f;
        f.total = total;
        f.mostAlive = mostAlive;
        f.interval = interval;
        f.switchId = kSwitch;
        f.faceBits = 1;
        f.chaseDelay = 200;
        return f;
    }
    template <class T> T* Make(MapRecordType t)
    {
        const MapRecord r = RecordOf(t);
        return new T(r, gPathData->IdFromRecord(r));
    }
    // The frames at which new dogs appeared over the run.
    std::vector<int32_t> DogFrames(int frames, std::vector<Brak*>* made = nullptr)
    {
        std::vector<int32_t> out;
        // Only a rise over the frame before counts as a new dog. The last value is also lowered
        // when a dog goes, so the next one is noticed.
        int16_t last = gLiveBrakCount;
        for (int f = 0; f < frames; ++f) {
            Harness_StepFrames(1);
            if (gLiveBrakCount > last) {
                out.push_back(gFrameCounter);
                if (made) {
                    made->push_back(Newest());
                }
            }
            last = gLiveBrakCount;
        }
        return out;
    }
    Brak* Newest() const
    {
        const std::vector<Brak*> dogs = Live<Brak>(ObjectType::Brak);
        // Relies on the list being in order of creation, with the latest dog at the back.
        return dogs.empty() ? nullptr : dogs.back();
    }
    Grel* Guard() const
    {
        const std::vector<Grel*> guards = Live<Grel>(ObjectType::Grel);
        return guards.empty() ? nullptr : guards.front();
    }
};

TEST_F(CreatureSpawnersTest, DogsComeAtTheIntervalPlusUpToSevenFramesWhileTheSwitchIsOn)
{
    BindDogs({DogSpawner(DogFields(5, 5, 30))});
    Hero(40);
    auto* s = Make<BrakSpawner>(MapRecordType::BrakSpawner);
    EXPECT_TRUE(DogFrames(100).empty()) << "nothing while the switch is off";
    SwitchTable_Set(kSwitch, 1);
    std::vector<Brak*> dogs;
    const uint8_t firstIndex = gRandomIndex;
    // Four gaps of at most 38 frames make 152, so 200 frames leave room for all five dogs.
    const std::vector<int32_t> at = DogFrames(200, &dogs);
    ASSERT_EQ(at.size(), 5u);
    for (size_t i = 1; i < at.size(); ++i) {
        // The gap is the interval of 30, a random 0 to 7 and one frame more: 31 at the least and
        // 38 at the most.
        EXPECT_GE(at[i] - at[i - 1], 31) << i;
        EXPECT_LE(at[i] - at[i - 1], 38) << i;
    }
    (void)firstIndex;
    for (Brak* d : dogs) {
        EXPECT_EQ(d->recordId, kBrakSpawnedRecordId);
        EXPECT_EQ(d->brainIndex, BrakBrain::Attack);
        EXPECT_EQ(d->chaseDelay, 200);
        EXPECT_TRUE(d->FacesLeft()) << "faces left by the record";
        EXPECT_EQ(d->x, U(300));
    }
    EXPECT_FALSE(Harness_IsLive(s)) << "used up at its total";
    const MapRecord r = RecordOf(MapRecordType::BrakSpawner);
    // The state byte holds the number of dogs made, here the whole total of 5, and Done marks the
    // record as used up.
    EXPECT_EQ(r.state(), 5);
    EXPECT_TRUE(r.FlagsAndState() & MapRecordFlag::Done);
}

TEST_F(CreatureSpawnersTest, WithOneAliveTheNextDogWaitsUntilThePreviousIsGone)
{
    BindDogs({DogSpawner(DogFields(3, 1, 10))});
    Hero(40);
    Make<BrakSpawner>(MapRecordType::BrakSpawner);
    SwitchTable_Set(kSwitch, 1);
    std::vector<Brak*> dogs;
    // With an interval of 10 there would be time for all three dogs in 100 frames, so it is the
    // limit of one alive that holds the others back.
    EXPECT_EQ(DogFrames(100, &dogs).size(), 1u);
    ASSERT_EQ(dogs.size(), 1u);
    dogs[0]->flags |= ObjectFlag::Dead;
    const int32_t gone = gFrameCounter;
    const std::vector<int32_t> next = DogFrames(30);
    ASSERT_EQ(next.size(), 1u);
    // The interval is not counted again from the death, so the next dog follows almost at once.
    EXPECT_LE(next[0] - gone, 2) << "the interval had long passed";
}

// Total 3, two made before the camera changed: the next visit makes one more and the record is used up.
TEST_F(CreatureSpawnersTest, TheCountSurvivesACameraChangeInTheStateByte)
{
    BindDogs({DogSpawner(DogFields(3, 5, 5))});
    Hero(40);
    auto* s = Make<BrakSpawner>(MapRecordType::BrakSpawner);
    SwitchTable_Set(kSwitch, 1);
    std::vector<int32_t> at;
    while (at.size() < 2) {
        // Run one frame at a time to stop right at the second dog. The next is at least 6 frames
        // away, so the count is still 2 when the camera changes.
        const std::vector<int32_t> more = DogFrames(1);
        at.insert(at.end(), more.begin(), more.end());
    }
    s->OnCameraChange();
    Harness_StepFrames(1);
    EXPECT_FALSE(Harness_IsLive(s));
    EXPECT_EQ(RecordOf(MapRecordType::BrakSpawner).state(), 2);
    auto* again = Make<BrakSpawner>(MapRecordType::BrakSpawner);
    // Read before any frame has run, so the constructor takes the count from the state byte.
    EXPECT_EQ(again->count, 2);
    EXPECT_EQ(DogFrames(100).size(), 1u);
    EXPECT_FALSE(Harness_IsLive(again));
    EXPECT_TRUE(RecordOf(MapRecordType::BrakSpawner).FlagsAndState() & MapRecordFlag::Done);
}

// A repeating guard spawner: the switch makes one guard; when he dies the switch is cleared, and only setting it
// again brings the next.
TEST_F(CreatureSpawnersTest, ARepeatingGuardSpawnerClearsItsSwitchWhenItsGuardDies)
{
    BindDogs({GuardSpawner(true)});
    Hero(40);
    auto* s = Make<GrelSpawner>(MapRecordType::GrelSpawner);
    Harness_StepFrames(20);
    EXPECT_EQ(Guard(), nullptr);
    SwitchTable_Set(kSwitch, 1);
    Harness_StepFrames(2);
    Grel* first = Guard();
    ASSERT_NE(first, nullptr);
    // The guard carries the spawner's own record id, since both come from the same record.
    EXPECT_EQ(first->recordId, s->recordId);
    EXPECT_EQ(s->state, 1);
    EXPECT_EQ(SwitchTable_Get(kSwitch), 1) << "the switch stays while the guard lives";
    first->flags |= ObjectFlag::Dead;
    // Time for the dead guard to be removed and for the spawner to notice that he is gone.
    Harness_StepFrames(2);
    EXPECT_EQ(SwitchTable_Get(kSwitch), 0);
    EXPECT_EQ(s->state, 0);
    Harness_StepFrames(30);
    EXPECT_EQ(Guard(), nullptr) << "nothing while the switch stays off";
    SwitchTable_Set(kSwitch, 1);
    Harness_StepFrames(2);
    EXPECT_NE(Guard(), nullptr);
    EXPECT_TRUE(Harness_IsLive(s));
}

TEST_F(CreatureSpawnersTest, AOneShotGuardSpawnerLeavesItsRecordDone)
{
    BindDogs({GuardSpawner(false)});
    Hero(40);
    auto* s = Make<GrelSpawner>(MapRecordType::GrelSpawner);
    SwitchTable_Set(kSwitch, 1);
    Harness_StepFrames(2);
    EXPECT_NE(Guard(), nullptr);
    // Without the repeat bit the spawner leaves as soon as it has made its guard and does not wait
    // for him to die.
    EXPECT_FALSE(Harness_IsLive(s));
    EXPECT_TRUE(RecordOf(MapRecordType::GrelSpawner).FlagsAndState() & MapRecordFlag::Done);
}

// Across a quick save the spawner finds its guard again by the original id both share.
TEST_F(CreatureSpawnersTest, GuardSpawnerRecordRoundTripAndRelink)
{
    BindDogs({GuardSpawner(true)});
    Hero(40);
    auto* s = Make<GrelSpawner>(MapRecordType::GrelSpawner);
    SwitchTable_Set(kSwitch, 1);
    Harness_StepFrames(2);
    Grel* guard = Guard();
    ASSERT_NE(guard, nullptr);
    uint8_t b[16];
    // The record fills the buffer exactly: the type at 0, the record id at 4, the state at 8 and
    // the guard's original id at 12.
    std::memset(b, 0xEE, sizeof b);
    ASSERT_EQ(s->WriteSaveRecord(b), 16);
    EXPECT_EQ(LoadLE16(b), uint16_t(ObjectType::GrelSpawner));
    EXPECT_EQ(int32_t(LoadLE32(b + 4)), s->recordId);
    EXPECT_EQ(int32_t(LoadLE32(b + 8)), 1);
    EXPECT_EQ(int32_t(LoadLE32(b + 12)), guard->originalId);
    // Only the spawner is removed. The guard lives on, so there is someone to find after the
    // restore.
    s->flags |= ObjectFlag::Dead;
    const int32_t oldGuardId = guard->id;
    Harness_StepFrames(1);
    EXPECT_EQ(GrelSpawner_Restore(b, sizeof b), 16);
    const std::vector<GrelSpawner*> spawners = Live<GrelSpawner>(ObjectType::GrelSpawner);
    ASSERT_EQ(spawners.size(), 1u);
    GrelSpawner* back = spawners[0];
    // The link is checked after a frame has run. The record holds his originalId, while guardId
    // must end up as the id he has in play.
    Harness_StepFrames(1);
    EXPECT_EQ(back->guardId, oldGuardId);
    EXPECT_EQ(back->state, 1);

    // A record id that names no guard spawner makes nothing.
    back->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    for (uint32_t bad : {MapRecordId_Make(1, 1, 0x7FF0), MapRecordId_Make(4, 2, 0x40), 0u}) {
        StoreLE32(b + 4, bad);
        // The size is returned even when no spawner is made, and the same holds for the call below
        // with only 8 bytes.
        EXPECT_EQ(GrelSpawner_Restore(b, sizeof b), 16);
        EXPECT_TRUE(Live(ObjectType::GrelSpawner).empty()) << bad;
    }
    EXPECT_EQ(GrelSpawner_Restore(b, 8), 16);
}

} // namespace
