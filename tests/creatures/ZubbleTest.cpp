// The Zubble object and its tongue: how its record places it, damage by attacker, the lash that hits, misses and
// kills, the catch and release of the hero, the one claim on the hero, and the quick-save record.
#include "tests/creatures/ZubbleWorld.h"

#include "effects/Gibs.h"
#include "engine/core/SwitchTable.h"
#include "engine/state/QuikSave.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks the Zubble at two levels. Placement, damage and the tongue's reach are judged by calling
// its methods directly, so that exact values and step counts can be compared; hunts run in whole
// frames with the real hero, whose trace is read beside the Zubble's. The tests share
// gZubbleTongueHolder, the id of the Zubble that may lash at the hero, or -1 when the claim is
// free. A hero has to be standing before the Zubble that will hunt him is made. The last test
// carries the state through a byte record and back.
class ZubbleTest : public ZubbleWorld
{
protected:
    class Attacker : public Creature
    {
    public:
        // Stands at floor height with nothing set but type and place, since the damage tests vary
        // only who strikes.
        Attacker(ObjectType as, int32_t atX) : Creature(0)
        {
            type = uint16_t(as);
            x = atX;
            y = U(kFloorY);
        }
    };
    // A hero standing at x facing the Zubble to his right, and a waiting Zubble at zx facing him.
    Kiv* HeroBefore(int16_t heroX)
    {
        // Makes only the hero; the caller makes the Zubble afterwards, so that it first sees a
        // hero who has landed and stands idle.
        Kiv* hero = DropHero(kFixedOne, heroX, kFloorY - 20, 40);
        EXPECT_EQ(hero->currentMotion, KivMotion::Idle);
        return hero;
    }
    // Counts runs, not frames: a Grab that lasts several frames is one entry in the trace's runs
    // and therefore counts as one bite.
    static int Count(const std::vector<int16_t>& runs, int16_t value)
    {
        return int(std::count(runs.begin(), runs.end(), value));
    }
};

TEST_F(ZubbleTest, ItsRecordPlacesItStandingAsleepOrHanging)
{
    ZubbleRecord standing = Waiting(1);
    ZubbleRecord asleep = Waiting();
    asleep.asleep = 1;
    ZubbleRecord hanging = Waiting();
    hanging.hanging = 1;
    ZubbleRecord half = Waiting();
    half.scale = 1;
    // Each record is 20 by 20 units from the x and top given here. The hanging one spans x 300 to
    // 320 and y 60 to 80, so its tongue bends at the top middle (310, 60) while its body hangs at
    // 80.
    Bind({ZubbleAt(standing, 100), ZubbleAt(asleep, 200), ZubbleAt(hanging, 300, 60), ZubbleAt(half, 400, 150)});
    Zubble* s = MakeZubble(0);
    Zubble* a = MakeZubble(1);
    Zubble* h = MakeZubble(2);
    Zubble* small = MakeZubble(3);
    EXPECT_EQ(s->currentMotion, ZubbleMotion::Stand);
    EXPECT_FALSE(s->FacesLeft());
    EXPECT_NEAR(s->y, U(kFloorY), kFixedOne) << "put down on its floor";
    EXPECT_EQ(s->attackLevel, 8);
    // The record's attack level of 6 is raised to 8, and an awake Zubble starts halfway between 2
    // and that level: 2 + 6 / 2 = 5. A sleeper starts at 0.
    EXPECT_EQ(s->alertness, 2 + (8 - 2) / 2);
    EXPECT_EQ(a->currentMotion, ZubbleMotion::Sleep);
    EXPECT_TRUE(a->FacesLeft());
    EXPECT_EQ(a->alertness, 0);
    EXPECT_EQ(h->currentMotion, ZubbleMotion::Hang);
    EXPECT_EQ(h->y, U(80)) << "at the record's bottom";
    EXPECT_EQ(h->tongue.state, ZubbleTongueState::Hanging);
    EXPECT_EQ(h->tongue.bendX, 310);
    EXPECT_EQ(h->tongue.bendY, 60);
    EXPECT_EQ(small->scale, kFixedOne / 2);
    EXPECT_EQ(small->layer, 0);
    EXPECT_EQ(small->anim.layer, 15);
    EXPECT_EQ(s->anim.layer, 34);

    // Nothing at level 7, path 9, camera 4, whatever the record says.
    const int before = int(Harness_ObjectsOfType(ObjectType::Zubble).size());
    const int16_t level = gMapManager.level, path = gMapManager.path, camera = gMapManager.camera;
    // MakeZubble calls the constructor directly, so this rule of Zubble_Create has to be tried
    // through Zubble_Create itself. Only the camera changes between the two calls, and the same
    // record then yields one more Zubble.
    gMapManager.level = 7;
    gMapManager.path = 9;
    gMapManager.camera = 4;
    const MapRecord r = RecordOf(MapRecordType::Zubble, 0);
    Zubble_Create(r, gPathData->IdFromRecord(r));
    EXPECT_EQ(int(Harness_ObjectsOfType(ObjectType::Zubble).size()), before);
    gMapManager.camera = 5;
    Zubble_Create(r, gPathData->IdFromRecord(r));
    EXPECT_EQ(int(Harness_ObjectsOfType(ObjectType::Zubble).size()), before + 1);
    // The map manager is global, so the bound path's own numbers are put back for whatever reads
    // them after this.
    gMapManager.level = level;
    gMapManager.path = path;
    gMapManager.camera = camera;
}

TEST_F(ZubbleTest, DamageByTheAttackersType)
{
    struct Case
    {
        ObjectType by;
        bool gone;     // ObjectFlag::Dead at once
        bool dying;    // the dying brain
        bool gibs;
        bool stays;    // CreatureFlag::Dead, and it stays
    };
    // Vorsk, Skellion and the palette flash set both the Dead flag and the dying brain, the rock
    // only the brain, and bullets, explosions and the Grel only the flag. The hero's hit does
    // neither and leaves a body.
    const Case cases[] = {
        {ObjectType::Bullet, true, false, true, false},      {ObjectType::Explosion, true, false, true, false},
        {ObjectType::Grel, true, false, true, false},        {ObjectType::FallingRock, false, true, false, false},
        {ObjectType::Vorsk, true, true, true, false},        {ObjectType::Skellion, true, true, true, false},
        {ObjectType::PaletteFlash, true, true, false, false}, {ObjectType::Kiv, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.by));
        Engine_DeleteAllObjects();
        Bind({ZubbleAt(Waiting(), 200)});
        Zubble* z = MakeZubble();
        auto* by = new Attacker(c.by, U(150));
        // Cleared just before the hit so that the cry counted below can only come from this
        // attacker.
        sounds.calls.clear();
        EXPECT_EQ(z->TakeDamage(by), 1);
        // No frame is stepped after the hit. The Dead flag only marks the object for deletion in a
        // later frame, so its fields can still be read here.
        EXPECT_EQ(z->Has(ObjectFlag::Dead), c.gone);
        EXPECT_EQ(z->brainIndex == ZubbleBrain::Dying, c.dying);
        bool gibs = false;
        for (GameObject* o : Harness_Objects()) {
            gibs = gibs || dynamic_cast<Gibs*>(o) != nullptr;
        }
        EXPECT_EQ(gibs, c.gibs);
        EXPECT_EQ((z->creatureFlags & CreatureFlag::Dead) != 0, c.stays);
        // The palette flash is left out because it also switches to the dying brain, but this test
        // makes no claim about its timer or health.
        if (c.dying && c.by != ObjectType::PaletteFlash) {
            EXPECT_EQ(z->brainTimer, gFrameCounter + 127);
            EXPECT_EQ(z->health, 0);
        }
        // A Skellion's bite gives a cry of its own before the death cry.
        EXPECT_EQ(sounds.CountNotes(4, 65) > 0, c.by == ObjectType::Skellion);
        if (!c.stays) {
            // Every attacker that reaches this line has set the flag, the brain or both, so the
            // expected answer is 0 in each of these cases.
            EXPECT_EQ(z->TakeDamage(by), c.dying || c.gone ? 0 : 1) << "no health left: no second hit";
        }
    }
}

TEST_F(ZubbleTest, AThrownItemRaisesItsAlertnessByItsAttackLevel)
{
    ZubbleRecord f = Waiting();
    f.asleep = 1;
    Bind({ZubbleAt(f, 200)});
    Zubble* z = MakeZubble();
    EXPECT_EQ(z->alertness, 0);
    // The hit is given without an item, so the rise from 0 to 8 comes from the Zubble's own attack
    // level.
    z->OnThrowableHit(nullptr);
    EXPECT_EQ(z->alertness, 8);
}

TEST_F(ZubbleTest, ItLashesAWaitingHeroUntilHeDiesThenEatsHimAndLetsHimGo)
{
    Bind({ZubbleAt(Waiting(), 170)});
    Kiv* hero = HeroBefore(120);
    Zubble* z = MakeZubble();
    HeroTrace heroTrace;
    // 600 frames is only an upper limit, since the run ends once the hero lies dead. Both traces
    // gain a row in the same frames while both are live, so one index means the same moment in
    // each.
    const ZubbleTrace t = RunZubbles({z}, 600, &heroTrace, hero)[0];
    ASSERT_FALSE(t.rows.empty());
    // Noticed at once, hunted after its attack delay.
    EXPECT_TRUE(t.rows[0].subState == 8 || t.rows[1].subState == 8);
    EXPECT_EQ(t.Brains().at(1), ZubbleBrain::Hunt);
    // Seven bites: six leave him standing, the seventh kills.
    const std::vector<int16_t> tongue = t.Tongue();
    // A bite takes 9879 health, as the reach test below checks. Six take 59274 and leave him
    // alive; seven would take 69153, more than his full kFixedOne. Only the last bite is followed
    // by a reel-in.
    EXPECT_EQ(Count(tongue, ZubbleTongueState::Grab), 7) << ZubbleJoin(tongue);
    EXPECT_EQ(Count(tongue, ZubbleTongueState::ReelIn), 1);
    const int eat = t.First(ZubbleMotion::Eat);
    ASSERT_GE(eat, 0) << ZubbleJoin(t.Motions());
    // Caught: the hero is held, hidden, on the Zubble, until frame 15 of the meal lets him go to his death.
    int held = -1;
    for (size_t i = 0; i < heroTrace.rows.size(); ++i) {
        if (heroTrace.rows[i].motion == KivMotion::ZubbleHeld) {
            held = int(i);
            break;
        }
    }
    ASSERT_GE(held, 0);
    EXPECT_EQ(heroTrace.rows[size_t(held)].x, t.rows[size_t(held)].x);
    int dead = -1;
    // Searching from the catch onwards keeps the order right: he must be held first and dead
    // later. The row before his death is then the one in which the meal released him.
    for (size_t i = size_t(held); i < heroTrace.rows.size(); ++i) {
        if (heroTrace.rows[i].motion == KivMotion::Dead) {
            dead = int(i);
            break;
        }
    }
    ASSERT_GT(dead, held);
    EXPECT_EQ(t.rows[size_t(dead) - 1].motion, ZubbleMotion::Eat);
    EXPECT_EQ(t.rows[size_t(dead) - 1].frameIndex, 16) << "it acted on frame 15; the animation stepped after";
    EXPECT_EQ(z->heldHeroId, -1);
    EXPECT_EQ(gZubbleTongueHolder, -1) << "the claim is given back";
}

TEST_F(ZubbleTest, AHeroInTheZubblesMouthIsLetGoWhenARockKillsIt)
{
    Bind({ZubbleAt(Waiting(), 170)});
    Kiv* hero = HeroBefore(120);
    Zubble* z = MakeZubble();
    // Runs the whole hunt up to the catch, since being held is a state that the hero and the
    // Zubble must enter together.
    for (int f = 0; f < 600 && hero->currentMotion != KivMotion::ZubbleHeld; ++f) {
        Harness_StepFrames(1);
    }
    ASSERT_EQ(hero->currentMotion, KivMotion::ZubbleHeld);
    auto* rock = new Attacker(ObjectType::FallingRock, z->x);
    EXPECT_EQ(z->TakeDamage(rock), 1);
    // The hero can leave the hold only if the dying Zubble releases him, and three frames are
    // allowed for that to reach his own motion.
    for (int f = 0; f < 3 && hero->currentMotion != KivMotion::Dead; ++f) {
        Harness_StepFrames(1);
    }
    EXPECT_EQ(hero->currentMotion, KivMotion::Dead) << "not held for good";
}

// The two distances sit on either side of the limit: 140 units is still within reach and 141 is
// not.
TEST_F(ZubbleTest, AGrabMissesAPreyBeyondTheTonguesReachAndASurvivorMakesItRecoil)
{
    for (const int distance : {140, 141}) {
        SCOPED_TRACE(distance);
        Engine_DeleteAllObjects();
        Bind({ZubbleAt(Waiting(), 300)});
        Kiv* hero = HeroBefore(120);
        Zubble* z = MakeZubble();
        Harness_StepFrames(1);
        hero->x = z->x - U(distance);
        hero->y = z->y;
        // The box middle lies above the feet; the reach is measured to it.
        const ObjectBox box = hero->GetBoundingBox(1);
        const int16_t middle = int16_t((box.top + box.bottom) / 2);
        // Shifts the hero so that his box's middle is level with the Zubble's y and the distance
        // is purely horizontal. If the middle lay 30 units above that line, he would move down by
        // 30.
        hero->y += z->y - U(middle);
        z->targetId = hero->id;
        const int32_t health = hero->health;
        // The grab is accepted at both distances; the reach is judged only in the first
        // UpdateTongue, which drops a grab that is too far back to Idle. No frame runs from here
        // on, so the hero cannot move away.
        ASSERT_EQ(z->GrabWithTongue(), 1);
        z->UpdateTongue();
        if (distance == 141) {
            EXPECT_EQ(z->tongue.state, ZubbleTongueState::Idle);
            EXPECT_FALSE(z->IsTongueBusy());
            continue;
        }
        EXPECT_EQ(z->tongue.state, ZubbleTongueState::Grab);
        // The first update leaves the tongue in Grab and five more bring it to Recoil, with the
        // bite taken by then. One further update frees the tongue for the next lash.
        for (int s = 1; s <= 5; ++s) {
            z->UpdateTongue();
        }
        EXPECT_EQ(z->tongue.state, ZubbleTongueState::Recoil);
        EXPECT_EQ(hero->health, health - 9879);
        z->UpdateTongue();
        EXPECT_EQ(z->tongue.state, ZubbleTongueState::Idle);
    }
}

TEST_F(ZubbleTest, OnlyOneZubbleAtATimeLashesAtTheHero)
{
    // The hero at 115 stands between the two: the right one faces left and the left one faces
    // right, so both have him in front of them.
    Bind({ZubbleAt(Waiting(), 160), ZubbleAt(Waiting(1), 60)});
    Kiv* hero = HeroBefore(115);
    (void)hero;
    Zubble* right = MakeZubble(0);
    Zubble* left = MakeZubble(1);
    int both = 0, lashes = 0;
    for (int f = 0; f < 200; ++f) {
        Harness_StepFrames(1);
        if (!Harness_IsLive(right) || !Harness_IsLive(left)) {
            break;
        }
        // Only the first steps of a Grab count as lashing. Both tongues are read after the same
        // frame, so an overlap would show as r and l being true together.
        const bool r = right->tongue.state == ZubbleTongueState::Grab && right->tongue.step <= 2;
        const bool l = left->tongue.state == ZubbleTongueState::Grab && left->tongue.step <= 2;
        both += r && l ? 1 : 0;
        lashes += r || l ? 1 : 0;
    }
    // Without this check the next one would also pass if neither Zubble ever lashed.
    EXPECT_GT(lashes, 0);
    EXPECT_EQ(both, 0) << "the second waits while the first holds the claim";
}

TEST_F(ZubbleTest, SaveRecordRoundTrip)
{
    ZubbleRecord f = Waiting();
    f.wanderRange = 3;
    Bind({ZubbleAt(f, 200)});
    Zubble* z = MakeZubble();
    Harness_StepFrames(3);
    // These fields get values that a fresh Zubble would not have by chance, so each one found
    // again after the restore must have come from the record.
    z->brainTimer = gFrameCounter + 77;
    z->alertness = 5;
    z->anchorX = 321;
    z->swingPhase = 99;
    z->climbHeight = U(40);
    z->tongue.state = ZubbleTongueState::Held;
    z->tongue.flags = kTongueDrawn;
    z->TakeTongueClaim();
    gZubbleRandomIndex = 42;
    uint8_t record[kZubbleSaveRecordSize];
    // Fills the buffer with a pattern first, so that bytes the writer leaves out do not happen to
    // read as zero.
    std::memset(record, 0xCD, sizeof(record));
    ASSERT_EQ(z->WriteSaveRecord(record), kZubbleSaveRecordSize);
    EXPECT_EQ(LoadLE16(record), uint16_t(ObjectType::Zubble));
    EXPECT_EQ(int32_t(LoadLE32(record + 100)), 77) << "the brain timer as the time left";
    const int32_t x = z->x, original = z->originalId;
    // The first Zubble is removed so that the restored one is the only one found, and its going
    // must also free the claim.
    z->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    EXPECT_EQ(gZubbleTongueHolder, -1);
    gZubbleRandomIndex = 0;
    // The clock jumps on between saving and restoring. A timer saved as a frame number would now
    // lie more than 900 frames in the past; saved as 77 frames left, it ends up 77 ahead of the
    // new time.
    gFrameCounter += 1000;
    ASSERT_EQ(Zubble_Restore(record, sizeof(record)), kZubbleSaveRecordSize);
    const std::vector<GameObject*> made = Harness_ObjectsOfType(ObjectType::Zubble);
    ASSERT_EQ(made.size(), 1u);
    auto* back = static_cast<Zubble*>(made[0]);
    EXPECT_EQ(back->x, x);
    EXPECT_EQ(back->originalId, original);
    EXPECT_EQ(back->brainTimer, gFrameCounter + 77);
    EXPECT_EQ(back->alertness, 5);
    EXPECT_EQ(back->anchorX, 321);
    EXPECT_EQ(back->swingPhase, 99);
    EXPECT_EQ(back->climbHeight, U(40));
    // The record's wander range of 3 becomes 3 * 25 = 75 in the object, and the restored Zubble
    // has this value too.
    EXPECT_EQ(back->wanderRange, 3 * 25);
    EXPECT_EQ(back->tongue.state, ZubbleTongueState::Held);
    EXPECT_EQ(back->tongue.flags, kTongueDrawn);
    // The claim must name the restored object's own id, because the id that held it before went
    // with the first Zubble.
    EXPECT_EQ(gZubbleTongueHolder, back->id);
    EXPECT_EQ(gZubbleRandomIndex, 42);
    Harness_StepFrames(1);
    EXPECT_NEAR(back->y, U(kFloorY), kFixedOne) << "its floor found again";

    // A record whose map record is gone, or is no Zubble's, makes nothing; bad indices are clamped.
    uint8_t bad[kZubbleSaveRecordSize];
    std::memcpy(bad, record, sizeof(bad));
    StoreLE32(bad + 64, 0x7FFF);
    // The full record size is returned even when nothing is made, so a reader going through a save
    // can step on to the next record.
    EXPECT_EQ(Zubble_Restore(bad, sizeof(bad)), kZubbleSaveRecordSize);
    EXPECT_EQ(Harness_ObjectsOfType(ObjectType::Zubble).size(), 1u);
    std::memcpy(bad, record, sizeof(bad));
    // The three indices, 99, 42 and -5, lie outside their ranges, one of them below zero. Motion,
    // brain and tongue state then fall back to Stand, Patrol and Idle.
    StoreLE16(bad + 40, 99);
    StoreLE16(bad + 94, 42);
    StoreLE16(bad + 74, -5);
    ASSERT_EQ(Zubble_Restore(bad, sizeof(bad)), kZubbleSaveRecordSize);
    // The Zubble restored earlier is still alive, so the newest one is taken from the end of the
    // list.
    auto* clamped = static_cast<Zubble*>(Harness_ObjectsOfType(ObjectType::Zubble).back());
    EXPECT_EQ(clamped->currentMotion, ZubbleMotion::Stand);
    EXPECT_EQ(clamped->brainIndex, ZubbleBrain::Patrol);
    EXPECT_EQ(clamped->tongue.state, ZubbleTongueState::Idle);
    Harness_StepFrames(2);
    EXPECT_EQ(Zubble_Restore(record, 10), kZubbleSaveRecordSize) << "a short record is skipped";

    // A Zubble that is dead but stays writes nothing.
    clamped->creatureFlags |= CreatureFlag::Dead;
    // A size of 0 means that no record was written, so this body would not come back from a save.
    EXPECT_EQ(clamped->WriteSaveRecord(record), 0);
}

} // namespace
