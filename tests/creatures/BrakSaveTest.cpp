// The guard dog's 120-byte record: a dog from its map record and a spawned one come back with their state and
// their target relinked, the live count stays right, and records that name nothing make nothing.
#include "engine/core/ControlledCharacter.h"
#include "engine/core/EventBoard.h"
#include "hero/Kiv.h"
#include "tests/creatures/BrakWorld.h"

#include <cstring>

namespace {

// Each test takes a dog to some state, writes its record into a byte buffer, deletes the dog and
// rebuilds one from those bytes with Brak_Restore, then compares fields and globals. Deletion
// takes two steps: the Dead flag is set, then one harness frame removes the object, so anything
// needed from the old dog must be copied before that frame. The live count and the dogs' random
// index are globals that outlast a dog, so they are checked along with it.
class BrakSaveTest : public BrakWorld
{
protected:
    // The buffer starts as 0xA5 in every byte, so a byte that WriteSaveRecord leaves alone can be
    // told from one written as zero.
    std::vector<uint8_t> Save(Brak* dog)
    {
        std::vector<uint8_t> b(kBrakSaveRecordSize, 0xA5);
        EXPECT_EQ(dog->WriteSaveRecord(b.data()), kBrakSaveRecordSize);
        return b;
    }
    // Null when no dog lives, which is how the tests see that a restore made nothing.
    Brak* LastDog() const
    {
        const std::vector<Brak*> dogs = Live<Brak>(ObjectType::Brak);
        return dogs.empty() ? nullptr : dogs.back();
    }
};

// The first round saves the dog of the map record, the second one made by BrakAtPoint, which has
// no map record to be rebuilt from.
TEST_F(BrakSaveTest, RecordAndSpawnedDogsComeBackMidAttack)
{
    BindDogs({DogRecord(Fields(), 100)});
    Kiv* hero = Hero(500);
    for (bool spawned : {false, true}) {
        Brak* dog = spawned ? Brak::BrakAtPoint(U(150), U(kFloorY), kFixedOne, 1, 6) : MakeDog();
        SwitchTable_Set(7, 1);
        RunDog(dog, 30);
        ASSERT_EQ(dog->brainIndex, BrakBrain::Attack);
        ASSERT_EQ(dog->targetId, hero->id);
        // Odd values set by hand, so that a match after the restore can't come from a fresh dog's
        // defaults.
        dog->anger = 33;
        dog->leapBudget = 44;
        dog->growlTime = 1234;
        dog->brakFlags |= BrakFlag::StoppedLeft;
        gBrakRandomIndex = 77;
        const std::vector<uint8_t> b = Save(dog);
        EXPECT_EQ(LoadLE16(b.data()), 126);
        // A spawned dog's id is stored as 0xffff and comes back as kBrakSpawnedRecordId.
        EXPECT_EQ(LoadLE32(b.data() + 64), spawned ? 0xffffu : uint32_t(dog->recordId));
        EXPECT_EQ(b[118], 0xA5) << "the last two bytes are not written";
        const struct
        {
            int32_t x, y, vx, brainTimer, recordId, originalId;
            int16_t currentMotion, brainSubState, chaseDelay;
        } before{dog->x, dog->y, dog->vx, dog->brainTimer, dog->recordId, dog->originalId, dog->currentMotion,
                 dog->brainSubState, dog->chaseDelay};
        const int32_t beforeFrame = dog->anim.frameIndex;
        dog->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
        ASSERT_EQ(gLiveBrakCount, 0);
        // Cleared so that the 77 expected below can only come from the record.
        gBrakRandomIndex = 0;

        EXPECT_EQ(Brak_Restore(b.data(), b.size()), kBrakSaveRecordSize);
        Brak* back = LastDog();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(gLiveBrakCount, 1);
        EXPECT_EQ(back->x, before.x);
        EXPECT_EQ(back->y, before.y);
        EXPECT_EQ(back->vx, before.vx);
        EXPECT_EQ(back->currentMotion, before.currentMotion);
        EXPECT_EQ(back->anim.frameIndex, beforeFrame);
        EXPECT_EQ(back->brainIndex, BrakBrain::Attack);
        EXPECT_EQ(back->brainSubState, before.brainSubState);
        EXPECT_EQ(back->brainTimer, before.brainTimer);
        EXPECT_EQ(back->anger, 33);
        EXPECT_EQ(back->leapBudget, 44);
        EXPECT_EQ(back->growlTime, 1234);
        EXPECT_EQ(back->chaseDelay, before.chaseDelay);
        EXPECT_TRUE(back->brakFlags & BrakFlag::StoppedLeft);
        EXPECT_EQ(bool(back->brakFlags & BrakFlag::AnswersHeel), true);
        EXPECT_EQ(back->recordId, spawned ? kBrakSpawnedRecordId : before.recordId);
        EXPECT_EQ(back->originalId, before.originalId);
        EXPECT_EQ(gBrakRandomIndex, 77);
        // The target is checked only after one update, as the saved id has to be looked up among
        // the live objects.
        RunDog(back, 1);
        EXPECT_EQ(back->targetId, hero->id) << "the target found again by its original id";
        EXPECT_NE(back->floorLine, nullptr);
        back->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
        SwitchTable_Set(7, 0);
    }
}

// A shot dog was counted out at once; the one rebuilt from its record is taken out of the count again.
TEST_F(BrakSaveTest, ACountedOutDogStaysOutOfTheLiveCount)
{
    BindDogs({DogRecord(Fields(), 300)});
    Hero(100);
    Brak* dog = MakeDog();
    FakeGuardBullet shot(0, U(40));
    // The bullet takes the dog out of the count while its object still lives, and the record is
    // saved in that state.
    dog->TakeDamage(&shot);
    ASSERT_EQ(gLiveBrakCount, 0);
    const std::vector<uint8_t> b = Save(dog);
    dog->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    Brak_Restore(b.data(), b.size());
    ASSERT_NE(LastDog(), nullptr);
    EXPECT_EQ(gLiveBrakCount, 0);
    LastDog()->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    EXPECT_EQ(gLiveBrakCount, 0) << "never below the dogs that live";
}

// The restore builds the dog without running its first update on the start values: no bark, no random draw.
TEST_F(BrakSaveTest, RestoreDoesNotRunTheConstructorsUpdate)
{
    BindDogs({DogRecord(Fields(), 300)});
    Hero(100);
    Brak* dog = MakeDog();
    const std::vector<uint8_t> b = Save(dog);
    dog->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    gRandomIndex = 9;
    const uint8_t own = 200;
    std::vector<uint8_t> c = b;
    // Byte 114 holds the dogs' random index; a draw during the restore would move it on from 200.
    c[114] = own;
    Brak_Restore(c.data(), c.size());
    EXPECT_EQ(gRandomIndex, 9);
    EXPECT_EQ(gBrakRandomIndex, own);
}

TEST_F(BrakSaveTest, RecordsThatNameNoDogMakeNothing)
{
    BindDogs({DogRecord(Fields(), 300)});
    Hero(100);
    Brak* dog = MakeDog();
    const std::vector<uint8_t> good = Save(dog);
    dog->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    // A record that exists on this path but belongs to another type, so finding a record is not
    // enough to make a dog.
    const MapRecord guard = RecordOf(MapRecordType::Grel);
    struct Case
    {
        const char* name;
        // Written over the id at byte 64; the 60 bytes of the short case end before it.
        uint32_t recordId;
        size_t size;
    } cases[] = {
        {"short", uint32_t(LoadLE32(good.data() + 64)), 60},
        {"no record there", MapRecordId_Make(1, 1, 0x7FF0), good.size()},
        {"another path", MapRecordId_Make(3, 2, 0x40), good.size()},
        {"the guard's record", gPathData->IdFromRecord(guard), good.size()},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = good;
        StoreLE32(b.data() + 64, c.recordId);
        // The full record size is returned even when no dog is made or fewer bytes were given.
        EXPECT_EQ(Brak_Restore(b.data(), c.size), kBrakSaveRecordSize) << c.name;
        EXPECT_EQ(LastDog(), nullptr) << c.name;
        EXPECT_EQ(gLiveBrakCount, 0) << c.name;
    }
    EXPECT_EQ(Brak_Restore(nullptr, 0), kBrakSaveRecordSize);
}

} // namespace
