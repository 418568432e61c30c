// The guard dog with the real hero, frame by frame: construction from its record, the distance gate, waking
// by noise, the attack that ends with the hero bitten and eaten, damage and the live count, and the snores.
#include "PSXEmu/LIBGPU.h"
#include "effects/BloodSpray.h"
#include "effects/SnoreZ.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/EventBoard.h"
#include "engine/world/Grid.h"
#include "frontend/DevOverlay.h"
#include "hero/Kiv.h"
#include "tests/creatures/BrakWorld.h"
#include "tests/harness/HeroRecorders.h"

#include <cstring>

namespace {

class BrakTest : public BrakWorld
{
protected:
    // An object that posts an event every frame from where it stands.
    class Noisemaker : public AnimatedObject
    {
    public:
        Noisemaker(int32_t atX, int32_t atY, Event kind_) : AnimatedObject(0), kind(kind_)
        {
            x = atX;
            y = atY;
            flags |= ObjectFlag::Animated | ObjectFlag::Drawable;
        }
        void Update() override { EventBoard_Post(kind, this); }
        void OnCameraChange() override {}
        Event kind;
    };
};

TEST_F(BrakTest, RecordGivesSleepFacingScaleAndTheThreeAngerLevels)
{
    struct Case
    {
        bool asleep;
        bool facesLeft;
        int16_t scale;
        int16_t motion;
        int16_t drawOffsetY;
    } cases[] = {
        {true, false, 0, BrakMotion::Sleep, 1},
        {false, true, 0, BrakMotion::Idle, 1},
        {false, false, 1, BrakMotion::Idle, 2},
    };
    std::vector<PathRecordDesc> records;
    int16_t at = 150;
    for (const Case& c : cases) {
        BrakRecord f = Fields(c.asleep, c.facesLeft);
        f.scale = c.scale;
        records.push_back(DogRecord(f, at));
        at = int16_t(at + 80);
    }
    BindDogs(records);
    Hero(40);
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        gLiveBrakCount = 0;
        Brak* dog = MakeDog(int(n));
        EXPECT_EQ(dog->x, U(150 + 80 * int(n)));
        EXPECT_EQ(gLiveBrakCount, 1);
        EXPECT_EQ(dog->type, uint16_t(ObjectType::Brak));
        EXPECT_EQ(dog->currentMotion, c.motion);
        EXPECT_EQ(dog->FacesLeft(), c.facesLeft);
        EXPECT_EQ(dog->scale, c.scale == 0 ? kFixedOne : kFixedOne / 2);
        EXPECT_EQ(dog->drawOffsetY, c.drawOffsetY);
        EXPECT_EQ(dog->anim.layer, 34);
        EXPECT_EQ(dog->layer, 1);
        EXPECT_EQ(dog->wakeLevel, 5);
        EXPECT_EQ(dog->alertLevel, 15);
        EXPECT_EQ(dog->attackLevel, 25);
        EXPECT_LE(std::abs(dog->y - U(kFloorY)), U(1)) << "stands on the floor below its start";
        EXPECT_TRUE(dog->brakFlags & BrakFlag::AnswersHeel);
        EXPECT_EQ(bool(dog->brakFlags & BrakFlag::Asleep), c.asleep);
        dog->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
        EXPECT_EQ(gLiveBrakCount, 0);
    }
}

// Beyond 750 units of the hero the dog stands still and unseen, and goes on from the same frame when he comes near.
TEST_F(BrakTest, FarFromTheHeroItIsFrozenAndInvisibleAndResumesWhereItWas)
{
    BindDogs({DogRecord(Fields(), 720)});
    Kiv* hero = Hero(20);
    Brak* dog = MakeDog();
    dog->currentMotion = BrakMotion::Scratch;
    dog->UpdateAnimationForMotion();
    const int32_t home = dog->x;
    dog->x = hero->x + U(751);
    RunDog(dog, 3);
    const int16_t frozenAt = dog->anim.frameIndex;
    // The debug line is printed only by a dog whose brain runs.
    DbgTextReset();
    ASSERT_EQ(DbgTextOpen(0, 0, 40, 20, 0, 1000), 0);
    gCreatureDebugLines = 1;
    auto printed = [] {
        return std::strstr(gDbgTextStreams[0].writing, "Brak:  Motion=") ||
               std::strstr(gDbgTextStreams[0].published, "Brak:  Motion=");
    };
    RunDog(dog, 10);
    EXPECT_FALSE(printed());
    EXPECT_FALSE(dog->anim.flags & AnimFlag::Visible);
    EXPECT_EQ(dog->currentMotion, BrakMotion::Scratch);
    EXPECT_EQ(dog->anim.frameIndex, frozenAt);
    EXPECT_EQ(dog->x, hero->x + U(751));
    dog->x = home;
    RunDog(dog, 1);
    EXPECT_TRUE(printed());
    gCreatureDebugLines = 0;
    DbgTextReset();
    EXPECT_TRUE(dog->anim.flags & AnimFlag::Visible);
    EXPECT_EQ(dog->currentMotion, BrakMotion::Scratch);
    EXPECT_EQ(dog->anim.frameIndex, frozenAt + 1);
}

// A loud noise near a sleeping dog wakes it with its waking sound; it stands alert with the anger the noise left
// and attacks.
TEST_F(BrakTest, ALoudNoiseWakesASleeperThatBarksGoesAlertAndAttacks)
{
    BrakRecord f = Fields(true);
    f.wakeLevel = 2;
    f.alertStep = 3;
    f.attackStep = 2;
    BindDogs({DogRecord(f, 200)});
    Kiv* hero = Hero(600);
    Brak* dog = MakeDog();
    sounds.calls.clear();
    BrakTrace quiet = RunDog(dog, 40);
    EXPECT_EQ(dog->currentMotion, BrakMotion::Sleep) << "asleep without noise";
    EXPECT_EQ(dog->brainSubState, 1);
    auto* noise = new Noisemaker(dog->x + U(40), dog->y, Event::LoudNoise);
    BrakTrace t = RunDog(dog, 60);
    noise->flags |= ObjectFlag::Dead;
    ASSERT_NE(t.First(BrakMotion::WakeUp), -1);
    EXPECT_LT(t.First(BrakMotion::WakeUp), t.First(BrakMotion::Alert));
    EXPECT_TRUE(t.HadBrain(BrakBrain::Attack));
    EXPECT_GT(sounds.CountNotes(12, 42), 0) << "the waking sound";
    EXPECT_EQ(dog->targetId, hero->id);
    (void)quiet;
}

// The switch sends the dog: it runs at the hero, leaps from three blocks, its bite kills him once, and it eats.
TEST_F(BrakTest, SwitchedOnItChasesLeapsBitesTheHeroOnceAndEatsHim)
{
    BindDogs({DogRecord(Fields(), 100)});
    Kiv* hero = Hero(420);
    Brak* dog = MakeDog();
    sounds.calls.clear();
    SwitchTable_Set(7, 1);
    BrakTrace t = RunDog(dog, 200);
    ASSERT_TRUE(t.HadBrain(BrakBrain::Attack));
    const int run = t.First(BrakMotion::Run);
    const int leap = t.First(BrakMotion::Leap);
    ASSERT_NE(run, -1);
    ASSERT_NE(leap, -1);
    EXPECT_LT(run, leap);
    const int32_t leapFrom = std::abs(t.rows[size_t(leap) - 1].x - U(420));
    EXPECT_LE(leapFrom, 3 * Grid_BlockWidth(kFixedOne) + U(10)) << "leaps from about three blocks";
    EXPECT_EQ(hero->health, 0) << "the bite goes through the hero's damage table";
    const int eat = t.First(BrakMotion::Eat);
    ASSERT_NE(eat, -1);
    EXPECT_EQ(t.rows[size_t(eat)].biteLanded, 1) << "one bite landed in this attack";
    EXPECT_GT(eat, leap) << "eats the hero it killed";
    const std::vector<int16_t> brains = t.Brains();
    const auto attack = std::find(brains.begin(), brains.end(), BrakBrain::Attack);
    EXPECT_NE(std::find(attack, brains.end(), BrakBrain::Idle), brains.end()) << "watches again after eating";
}

TEST_F(BrakTest, DamageTableAndTheLiveCount)
{
    struct Case
    {
        const char* name;
        ObjectType attacker;
        bool dead;           // marked for deletion at once
        int16_t brain;       // after the hit
        int16_t countAfter;  // live count right after the hit
        int16_t secondHit;   // TakeDamage result of the same hit again
    } cases[] = {
        {"bullet", ObjectType::Bullet, false, BrakBrain::Dying, 0, 0},
        {"explosion", ObjectType::Explosion, true, BrakBrain::Idle, 1, 0},
        {"rock", ObjectType::FallingRock, false, BrakBrain::Dying, 1, 0},
        {"electric wall", ObjectType::ElectricWall, false, BrakBrain::Idle, 1, 1},
        {"ring", ObjectType::ExpandingRing, false, BrakBrain::Idle, 1, 1},
        {"flash", ObjectType::PaletteFlash, true, BrakBrain::Dying, 1, 0},
        {"other", ObjectType::Lever, false, BrakBrain::Idle, 1, 1},
    };
    BindDogs({DogRecord(Fields(), 300)});
    Hero(100);
    for (const Case& c : cases) {
        gLiveBrakCount = 0;
        Brak* dog = MakeDog();
        FakeGuardBullet by(0, U(-40));
        by.type = uint16_t(c.attacker);
        EXPECT_EQ(dog->TakeDamage(&by), 1) << c.name;
        EXPECT_EQ(dog->Has(ObjectFlag::Dead), c.dead) << c.name;
        EXPECT_EQ(dog->brainIndex, c.brain) << c.name;
        EXPECT_EQ(gLiveBrakCount, c.countAfter) << c.name;
        EXPECT_EQ(dog->TakeDamage(&by), c.secondHit) << c.name;
        if (c.attacker == ObjectType::ElectricWall) {
            EXPECT_EQ(dog->electrified, 1);
        }
        if (c.attacker == ObjectType::ExpandingRing) {
            EXPECT_TRUE(dog->brakFlags & BrakFlag::Shaken);
        }
        if (c.brain == BrakBrain::Dying && !c.dead) {
            EXPECT_EQ(dog->currentMotion, BrakMotion::Die) << c.name;
        }
        dog->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
        EXPECT_EQ(gLiveBrakCount, 0) << c.name << ": counted out once";
    }
}

// A shot dog fades: it shrinks each frame of its last 80 and is gone when its scale passes 0; its record is Done.
TEST_F(BrakTest, AShotDogShrinksAwayAndItsRecordIsDone)
{
    BindDogs({DogRecord(Fields(), 300)});
    Hero(100);
    Brak* dog = MakeDog();
    const MapRecordId id = MapRecordId(dog->recordId);
    FakeGuardBullet shot(0, U(40));
    ASSERT_EQ(dog->TakeDamage(&shot), 1);
    BrakTrace t = RunDog(dog, 200);
    EXPECT_FALSE(Harness_IsLive(dog));
    // 10 frames whole, then 1572 off the scale each frame.
    EXPECT_GE(t.rows.size(), 50u);
    EXPECT_LE(t.rows.size(), 53u);
    const MapRecord r = gPathData->RecordFromId(id);
    EXPECT_TRUE(r.FlagsAndState() & MapRecordFlag::Done);
}

// A sleeper in view snores in and out 20 frames apart each 60 frames with a Z each time; waking ends the Zs.
TEST_F(BrakTest, SleeperSnoresWithZsAndWakingEndsThem)
{
    BindDogs({DogRecord(Fields(true), 200)});
    Hero(600);
    Brak* dog = MakeDog();
    sounds.calls.clear();
    RunDog(dog, 120);
    const std::vector<int32_t> in = sounds.FramesOfNote(12, 47), out = sounds.FramesOfNote(12, 48);
    ASSERT_EQ(in.size(), 2u);
    ASSERT_EQ(out.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(in[i] % 60, 0);
        EXPECT_EQ(out[i] % 60, 20);
    }
    EXPECT_GE(Live(ObjectType::SnoreZ).size(), 1u);
    dog->nextMotion = BrakMotion::WakeUp;
    dog->brainSubState = 2;
    RunDog(dog, 6);
    for (const SnoreZ* z : Live<SnoreZ>(ObjectType::SnoreZ)) {
        EXPECT_NE(z->state, 0) << "told to end";
    }
}

// A thrown item that hits a watching dog adds the attack level: the next check of its brain attacks.
TEST_F(BrakTest, AThrownHitAddsTheAttackLevel)
{
    BindDogs({DogRecord(Fields(), 200)});
    Hero(600);
    Brak* dog = MakeDog();
    RunDog(dog, 5);
    ASSERT_EQ(dog->brainIndex, BrakBrain::Idle);
    dog->OnThrowableHit(nullptr);
    BrakTrace t = RunDog(dog, 60);
    EXPECT_TRUE(t.HadBrain(BrakBrain::Attack));
}

} // namespace
