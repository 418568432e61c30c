// A controlled guard's words to the dog: heel brings it to the guard's side, hi makes it bark, look out makes it
// sit, get him sends it at the nearest creature; an attacking dog hears heel only when it answers heel.
#include "engine/core/ControlledCharacter.h"
#include "engine/core/SpokenWord.h"
#include "engine/core/WordMemory.h"
#include "engine/world/Grid.h"
#include "hero/Kiv.h"
#include "tests/creatures/BrakWorld.h"
#include "tests/harness/HeroRecorders.h"

namespace {

class BrakCommandsTest : public BrakWorld
{
protected:
    void SetUp() override
    {
        BrakWorld::SetUp();
        before_ = gWordMemory;
        gWordMemory = new WordMemory;
    }
    void TearDown() override
    {
        gControlledCharacter = gHero;
        gWordMemory = before_;
        BrakWorld::TearDown();
    }
    void Say(SpokenWord w) { gWordMemory->PushWord(uint8_t(w)); }
    // A dog at 300, the hero at 100, a controlled guard standing at 450 facing left.
    Brak* Scene(Grel** outGuard)
    {
        BindDogs({DogRecord(Fields(false, false), 300)});
        Hero(100);
        Grel* guard = MakeGuard();
        guard->x = U(450);
        guard->anim.flags |= AnimFlag::FlipX;
        Harness_StepFrames(2);
        gControlledCharacter = guard;
        *outGuard = guard;
        return MakeDog();
    }

private:
    WordMemory* before_ = nullptr;
};

TEST_F(BrakCommandsTest, HeelBringsTheDogToTheGuardsSideFacingHisWay)
{
    Grel* guard = nullptr;
    Brak* dog = Scene(&guard);
    RunDog(dog, 3);
    Say(SpokenWord::GrelHeel);
    BrakTrace t = RunDog(dog, 200);
    ASSERT_EQ(dog->brainIndex, BrakBrain::FollowMaster);
    EXPECT_EQ(dog->masterId, guard->id);
    EXPECT_TRUE(t.Has(BrakMotion::Walk) || t.Has(BrakMotion::Run));
    const int32_t heel = guard->x - Grid_BlockWidth(kFixedOne);
    EXPECT_LE(std::abs(dog->x - heel), 3 * Grid_BlockWidth(kFixedOne));
    EXPECT_EQ(dog->brainSubState, 2) << "at heel, listening";
}

TEST_F(BrakCommandsTest, AtHeelHiBarksLookOutSitsAndGetHimAttacks)
{
    Grel* guard = nullptr;
    Brak* dog = Scene(&guard);
    RunDog(dog, 3);
    Say(SpokenWord::GrelHeel);
    RunDog(dog, 200);
    ASSERT_EQ(dog->brainSubState, 2);

    sounds.calls.clear();
    Say(SpokenWord::GrelHi);
    BrakTrace hi = RunDog(dog, 90);
    int barks = 0;
    for (int16_t m : hi.Motions()) {
        barks += m == BrakMotion::Bark ? 1 : 0;
    }
    EXPECT_GE(barks, 2);
    EXPECT_LE(barks, 4);

    Say(SpokenWord::GrelLookOut);
    BrakTrace look = RunDog(dog, 40);
    EXPECT_TRUE(look.Has(BrakMotion::Sit)) << "the look-out sequence sits";

    Say(SpokenWord::GrelGetHim);
    BrakTrace get = RunDog(dog, 5);
    EXPECT_TRUE(get.HadBrain(BrakBrain::Attack));
    EXPECT_TRUE(dog->brakFlags & BrakFlag::OnCommand);
    EXPECT_EQ(dog->targetId, gHero->id);
    EXPECT_EQ(dog->masterId, -1);
}

TEST_F(BrakCommandsTest, AnAttackingDogHearsHeelOnlyWhenItAnswersHeel)
{
    Grel* guard = nullptr;
    Brak* made = Scene(&guard);
    made->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    for (int16_t answers : {0, 1}) {
        Say(SpokenWord::GrelHi); // the heel of the round before is no longer the last word
        Brak* dog = Brak::BrakAtPoint(U(200), U(kFloorY), kFixedOne, answers, 30);
        RunDog(dog, 2);
        ASSERT_EQ(dog->brainIndex, BrakBrain::Attack);
        Say(SpokenWord::GrelHeel);
        RunDog(dog, 2);
        EXPECT_EQ(dog->brainIndex, answers ? BrakBrain::FollowMaster : BrakBrain::Attack) << answers;
        EXPECT_EQ(dog->masterId, answers ? guard->id : -1) << answers;
        dog->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

} // namespace
