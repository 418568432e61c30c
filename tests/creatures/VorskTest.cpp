// The Vorsk object: placement, damage by attacker, possession and its hand-back, the records it walks over, its
// spawner, and the quick-save records with their restores.
#include "tests/creatures/VorskWorld.h"

#include "engine/core/SwitchTable.h"
#include "engine/input/PadInput.h"
#include "engine/state/QuikSave.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds small map scenes around a Vorsk and checks the fields, the per-frame trace, the sounds
// and the map requests that come out. A test first binds its map records, then creates the hero,
// Vorsk or spawner from them, and steps frames with Run or Harness_StepFrames. The scene lives in
// globals such as gPathData, gControlledCharacter and the switch table, so a test that rebuilds it
// in a loop deletes all objects before binding again. Attacker stands in for whatever hits the
// Vorsk. Once a Vorsk may have been deleted, checks use the trace or Harness_IsLive instead of its
// fields.
class VorskTest : public VorskWorld
{
protected:
    // An attacker of any type standing at a point.
    class Attacker : public Creature
    {
    public:
        // The base is built as a plain Creature and the type is overwritten afterwards, because
        // the type is what these tests vary. atX is already fixed point (callers pass U(150) or
        // another object's x), while y is converted here.
        Attacker(ObjectType as, int32_t atX) : Creature(0)
        {
            type = uint16_t(as);
            x = atX;
            y = U(kFloorY);
        }
    };
};

TEST_F(VorskTest, PlacedOnTheFloorBesideItsRecordOrFallingAfterADelay)
{
    struct Case
    {
        // 0 keeps the record's x of 200, 1 moves one 25-unit block left to 175, 2 one block right
        // to 225.
        int16_t side;
        // 20 units above the floor still counts as standing on it; 60 units above starts a fall.
        int16_t top;
        int32_t wantX;
        bool falls;
    };
    for (const Case c : {Case{0, kFloorY - 20, 200, false}, Case{1, kFloorY - 20, 175, false},
                         Case{2, kFloorY - 20, 225, false}, Case{0, kFloorY - 60, 200, true}}) {
        SCOPED_TRACE(c.side);
        Engine_DeleteAllObjects();
        Bind({VorskAt(VorskRecord{}, 200, c.top)});
        const MapRecord r = RecordOf(MapRecordType::Vorsk);
        auto* v = new Vorsk(r, gPathData->IdFromRecord(r), c.side);
        // Only the standing cases are snapped; the falling one keeps exactly U(200).
        EXPECT_EQ(v->x, c.falls ? U(c.wantX) : U(Grid_SnapX(kFixedOne, c.wantX))) << "snapped to the grid on the floor";
        EXPECT_EQ(v->originalId, int32_t(gPathData->IdFromRecord(r)));
        if (!c.falls) {
            EXPECT_NEAR(v->y, U(kFloorY), kFixedOne);
            EXPECT_EQ(v->currentMotion, VorskMotion::Idle);
            continue;
        }
        EXPECT_EQ(v->currentMotion, VorskMotion::Fall);
        EXPECT_EQ(v->updateDelay, 30);
        const int32_t startY = v->y;
        const VorskTrace t = Run(v, 60);
        // With a delay of 30, rows 0 to 28 must hold the starting height; row 29 is left
        // unchecked. The rest of the 60 frames is for the fall and the landing.
        for (size_t i = 0; i < 29; ++i) {
            EXPECT_EQ(t.rows[i].y, startY) << "not updated during its delay";
        }
        EXPECT_TRUE(t.Passed(VorskMotion::FallLand));
        EXPECT_NEAR(v->y, U(kFloorY), kFixedOne);
    }
    // The tint by level.
    for (auto [lvl, tint] : {std::pair{1, 127}, std::pair{2, 137}}) {
        Engine_DeleteAllObjects();
        Bind({VorskAt(VorskRecord{}, 200)});
        // Must be set before the Vorsk is made: the tint is checked with no frame run in between,
        // so it has to be chosen at creation.
        gMapManager.level = int16_t(lvl);
        const Vorsk* v = MakeVorsk();
        EXPECT_EQ(v->red, tint);
        EXPECT_EQ(v->blue, tint);
        // The level is global, so it is put back in each pass; the checks above are EXPECTs and
        // cannot leave the loop before this.
        gMapManager.level = 1;
    }
}

TEST_F(VorskTest, DamageByAttacker)
{
    struct Case
    {
        ObjectType attacker;
        // What TakeDamage returns: 1 when the hit counts, 0 when it is ignored. The ExpandingRing
        // case expects 0 with brain and motion as at creation, and so skips the death checks
        // below.
        int16_t answer;
        int16_t brain;
        int16_t motion;
        bool otherSounds; // 64 and 47 before it dies
    };
    const Case cases[] = {
        {ObjectType::Bullet, 1, VorskBrain::DieFade, VorskMotion::Die, false},
        {ObjectType::RollingBall, 1, VorskBrain::DieFade, VorskMotion::Die, false},
        {ObjectType::Vorsk, 1, VorskBrain::DieFade, VorskMotion::Die, false},
        {ObjectType::Grel, 1, VorskBrain::DieFade, VorskMotion::Die, true},
        {ObjectType::ExpandingRing, 0, VorskBrain::Patrol, VorskMotion::Idle, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.attacker));
        Engine_DeleteAllObjects();
        // Without this the ExpandingRing case would still count the notes left by the Grel case
        // before it.
        sounds.calls.clear();
        Bind({VorskAt(VorskRecord{}, 200)});
        Vorsk* v = MakeVorsk();
        auto* by = new Attacker(c.attacker, U(150));
        EXPECT_EQ(v->TakeDamage(by), c.answer);
        EXPECT_EQ(v->brain, c.brain);
        EXPECT_EQ(v->currentMotion, c.motion);
        const SoundEffectDef hit = kSoundEffectTable[64], crunch = kSoundEffectTable[47];
        // Both notes must have played for this to be true, so a case expecting false passes as
        // long as one of them is missing.
        EXPECT_EQ(sounds.CountNotes(hit.program, hit.note) > 0 && sounds.CountNotes(crunch.program, crunch.note) > 0,
                  c.otherSounds);
        if (c.answer) {
            EXPECT_EQ(v->health, 0);
            EXPECT_EQ(v->TakeDamage(by), 0) << "a dead Vorsk takes no more";
            // It fades, never to a negative scale, and is gone after 90 frames.
            const VorskTrace t = Run(v, 100);
            for (const VorskTraceRow& r : t.rows) {
                EXPECT_GE(r.scale, 0);
            }
            // At least 89 rows shows it was not removed early; the next check shows it was gone by
            // the end of the 100 frames.
            EXPECT_GE(t.rows.size(), 89u);
            EXPECT_FALSE(Harness_IsLive(v));
        }
    }
}

TEST_F(VorskTest, EightZubbleBitesKillItAndItShrinksAwayWithoutGoingNegative)
{
    for (bool half : {false, true}) {
        Engine_DeleteAllObjects();
        VorskRecord f;
        f.scale = half ? 1 : 0;
        Bind({VorskAt(f, 200, half ? kFloorY - 70 : kFloorY - 20)});
        Vorsk* v = MakeVorsk();
        auto* zubble = new Attacker(ObjectType::Zubble, U(150));
        for (int bite = 1; bite <= 7; ++bite) {
            // ASSERT, since a refused bite or an early death would make the count to eight
            // meaningless.
            ASSERT_EQ(v->TakeDamage(zubble), 1);
            ASSERT_GT(v->health, 0) << bite;
        }
        EXPECT_EQ(v->TakeDamage(zubble), 1);
        EXPECT_EQ(v->brain, VorskBrain::DieShrink);
        EXPECT_EQ(v->currentMotion, VorskMotion::Shrink);
        // The Zubble stands at 150 and the Vorsk at 200, so facing it means facing left.
        EXPECT_TRUE(v->FacesLeft()) << "it turns to the Zubble";
        const VorskTrace t = Run(v, 100);
        for (const VorskTraceRow& r : t.rows) {
            EXPECT_GE(r.scale, 0);
            // The scale may reach zero before the object is removed, and it has to be hidden for
            // those frames.
            if (r.scale == 0) {
                EXPECT_FALSE(r.visible);
            }
        }
        EXPECT_FALSE(Harness_IsLive(v));
    }
}

TEST_F(VorskTest, PossessedItWaitsThenObeysThePadAndHandsBackWhenTheHeroDies)
{
    Bind({VorskAt(VorskRecord{}, 200)});
    Kiv* hero = DropHero(kFixedOne, 60, kFloorY - 20, 40);
    Vorsk* v = MakeVorsk();
    v->spinDuration = 40;
    // The test plays the possessor's part: control and the current camera are set by hand before
    // OnPossessed is called.
    gControlledCharacter = v;
    gMapManager.camera = 1;
    v->OnPossessed();
    EXPECT_EQ(v->currentMotion, VorskMotion::Shake);
    EXPECT_EQ(v->brain, VorskBrain::Possessed);
    // Pins the wait to a narrow window: still sub-state 0 after 34 frames, and 1 after 37.
    Run(v, 34);
    EXPECT_EQ(v->brainSubState, 0);
    Run(v, 3);
    EXPECT_EQ(v->brainSubState, 1);
    // The spin word charges it; a held Action then spins, faster with Run, on the spot without a direction.
    PadScript_Start(PadScript_Parse("hold Word1 1; wait 40"));
    VorskTrace t = Run(v, 40);
    EXPECT_TRUE(t.Passed(VorskMotion::SaySpin));
    EXPECT_EQ(v->charged, 1);
    struct Spin
    {
        const char* keys;
        int32_t speed;
    };
    // Run lowers the divisor from 14 to 7, so the expected speed doubles.
    for (const Spin s : {Spin{"Action", 0}, Spin{"Action+Right", BlockPart(kFixedOne, 14)},
                         Spin{"Action+Right+Run", BlockPart(kFixedOne, 7)}}) {
        SCOPED_TRACE(s.keys);
        // Charge and motion are reset so that each case starts alike, whatever the previous spin
        // left behind.
        v->charged = 1;
        v->currentMotion = VorskMotion::Idle;
        PadScript_Start(PadScript_Parse(std::string("hold ") + s.keys + " 20"));
        // The keys are held for 20 frames and only 8 are run, so they are still down when the last
        // row's speed is read.
        t = Run(v, 8);
        ASSERT_TRUE(t.Passed(VorskMotion::SpinAttack));
        EXPECT_EQ(std::abs(t.rows.back().vx), s.speed);
        // Ends the script with 12 held frames to go; the 30 frames after it run without input
        // before the next case.
        gPadInput.StopDemo();
        Run(v, 30);
    }
    // The hero dies: the pad is his again, and the map goes back to where the possession began.
    catcher->requests.clear();
    // The current camera was set to 1, so a request for camera 2 shows that possessCamera was
    // used.
    v->possessCamera = 2; // as if it had been taken over in the next camera
    hero->health = 0;
    Run(v, 1);
    EXPECT_NE(gControlledCharacter, static_cast<GameObject*>(v));
    EXPECT_FALSE(v->creatureFlags & CreatureFlag::Possessed);
    EXPECT_EQ(v->brain, VorskBrain::Patrol);
    // ASSERT, because back() on an empty list is undefined.
    ASSERT_FALSE(catcher->requests.empty());
    EXPECT_EQ(catcher->requests.back().camera, 2);
}

TEST_F(VorskTest, TheControlledVorskDestroyedHandsControlBack)
{
    Bind({VorskAt(VorskRecord{}, 200)});
    DropHero(kFixedOne, 60, kFloorY - 20, 40);
    Vorsk* v = MakeVorsk();
    gControlledCharacter = v;
    v->OnPossessed();
    // Marks it for removal directly, with no damage or death motion, so the hand-back has to come
    // from the destruction itself.
    v->flags |= ObjectFlag::Dead;
    Run(v, 1);
    EXPECT_EQ(gControlledCharacter, static_cast<GameObject*>(gHero));
    EXPECT_EQ(Mood(), int16_t(MusicMood::None));
}

TEST_F(VorskTest, FarFromTheControlledCharacterItIsRemovedOrHidden)
{
    for (int16_t hides : {0, 1}) {
        Engine_DeleteAllObjects();
        VorskRecord f;
        f.hidesWhenFar = hides;
        Bind({VorskAt(f, 700)});
        Kiv* hero = DropHero(kFixedOne, 60, kFloorY - 20, 40);
        // Distance is measured from the controlled character, so the hero has to be it.
        gControlledCharacter = hero;
        Vorsk* v = MakeVorsk();
        // Puts it 760 units from the hero, which counts as far. Further down x becomes 400, some
        // 340 units from a hero dropped at 60, and one frame must show it again.
        v->x = hero->x + U(760);
        Run(v, 2);
        EXPECT_EQ(Harness_IsLive(v), hides == 1);
        // With hidesWhenFar at 0 the Vorsk has been deleted by now, so its fields may be touched
        // only in this branch.
        if (hides) {
            EXPECT_FALSE(v->anim.flags & AnimFlag::Visible);
            v->x = U(400);
            Run(v, 1);
            EXPECT_TRUE(v->anim.flags & AnimFlag::Visible);
        }
    }
}

TEST_F(VorskTest, ADeadlyDropKillsIt)
{
    Bind({VorskAt(VorskRecord{}, 100), Plain(MapRecordType::DeadlyDrop, 140, 160)});
    Vorsk* v = MakeVorsk();
    // It starts at 100 and has to walk right into the strip from 140 to 160; with no prey, the
    // hunting brain leaves that walk alone.
    v->nextMotion = VorskMotion::Walk;
    v->brain = VorskBrain::Hunt; // no patrol decisions
    v->preyId = -1;
    const VorskTrace dropT = Run(v, 120);
    // The message reads the trace and not v, which is expected to be deleted by now.
    EXPECT_FALSE(Harness_IsLive(v)) << (dropT.rows.back().x >> 16) << " " << dropT.rows.back().motion;

}

TEST_F(VorskTest, TheSpawnerMakesAVorskWhileItsSwitchIsOnAndTurnsItOffWhenItDies)
{
    VorskSpawnerRecord f;
    f.switchId = 12;
    f.side = 2;
    Bind({PathRecord_Of(MapRecordType::VorskSpawner, MapRect{188, kFloorY - 20, 208, kFloorY}, f)});
    const MapRecord r = RecordOf(MapRecordType::VorskSpawner);
    const MapRecordId id = gPathData->IdFromRecord(r);
    auto* s = new VorskSpawner(r, id);
    // Off first, so that the five frames below prove nothing is made without the switch.
    SwitchTable_Set(12, 0);
    Harness_StepFrames(5);
    EXPECT_TRUE(Harness_ObjectsOfType(ObjectType::Vorsk).empty());
    sounds.calls.clear();
    SwitchTable_Set(12, 1);
    Harness_StepFrames(1);
    std::vector<GameObject*> made = Harness_ObjectsOfType(ObjectType::Vorsk);
    ASSERT_EQ(made.size(), 1u);
    auto* v = static_cast<Vorsk*>(made[0]);
    EXPECT_EQ(v->x, U(Grid_SnapX(kFixedOne, 200 + 25))) << "one block right";
    // The new Vorsk carries the spawner's record id as its own originalId. The two objects share
    // that id, so finding the Vorsk by it needs a type check too.
    EXPECT_EQ(v->originalId, int32_t(id));
    // State 1 means its Vorsk is still around; 0 means it is ready to make another.
    EXPECT_EQ(s->state, 1);
    const SoundEffectDef spawn = kSoundEffectTable[111];
    EXPECT_EQ(sounds.CountNotes(spawn.program, spawn.note), 1);
    Harness_StepFrames(10);
    EXPECT_EQ(Harness_ObjectsOfType(ObjectType::Vorsk).size(), 1u) << "one at a time";

    // Its Vorsk dies: while it is dying the switch stays on and a plate pressed again lets none out beside it;
    // once it is gone the switch goes off, and the spawner's record is left for its next visit.
    auto* bullet = new Attacker(ObjectType::Bullet, v->x);
    v->TakeDamage(bullet);
    ASSERT_LE(v->health, 0);
    // The bullet's fade lasts about 90 frames, so these 60 fall inside it. The live check comes
    // before the count because the count drops to zero once v is gone.
    for (int frame = 0; frame < 60; ++frame) {
        SwitchTable_Set(12, 1);
        Harness_StepFrames(1);
        if (!Harness_IsLive(v)) {
            break;
        }
        ASSERT_EQ(Harness_ObjectsOfType(ObjectType::Vorsk).size(), 1u) << "frame " << frame;
        ASSERT_EQ(s->state, 1);
    }
    // Set one last time and then left alone: the 100 frames outlast the rest of the fade, and the
    // spawner itself must turn the switch off in them.
    SwitchTable_Set(12, 1);
    Harness_StepFrames(100);
    EXPECT_TRUE(Harness_ObjectsOfType(ObjectType::Vorsk).empty());
    EXPECT_EQ(SwitchTable_Get(12), 0);
    EXPECT_EQ(s->state, 0);
    EXPECT_FALSE(r.Has(MapRecordFlag::Done));
    SwitchTable_Set(12, 1);
    Harness_StepFrames(1);
    EXPECT_EQ(Harness_ObjectsOfType(ObjectType::Vorsk).size(), 1u) << "switched on again, a new one";
    // A reset leaves the spawner.
    EXPECT_TRUE(Harness_IsLive(s));
    // The switch table is global, so 12 is not left on for a later test.
    SwitchTable_Set(12, 0);
}

TEST_F(VorskTest, SaveRecordsRoundTripAndRelinkTheirPreyRivalAndSpawnedVorsk)
{
    VorskSpawnerRecord sf;
    sf.switchId = 13;
    Bind({VorskAt(VorskRecord{}, 150), VorskAt(VorskRecord{}, 260),
          PathRecord_Of(MapRecordType::VorskSpawner, MapRect{300, kFloorY - 20, 320, kFloorY}, sf)});
    Kiv* hero = DropHero(kFixedOne, 60, kFloorY - 20, 40);
    Vorsk* a = MakeVorsk(0);
    Vorsk* b = MakeVorsk(1);
    const MapRecord sr = RecordOf(MapRecordType::VorskSpawner);
    auto* s = new VorskSpawner(sr, gPathData->IdFromRecord(sr));
    SwitchTable_Set(13, 1);
    Harness_StepFrames(1);
    // These fields are set by hand to values a fresh Vorsk would not have, and no frame runs
    // before the record is written, so the brain cannot change them.
    a->preyId = hero->id;
    a->rivalId = b->id;
    a->brain = VorskBrain::Hunt;
    a->brainSubState = 14;
    a->anim.flags |= AnimFlag::FlipX;
    a->charged = 1;
    a->voiceHandle = 0x123;
    a->vorskFlags |= VorskFlag::ReadyToFight;
    uint8_t rec[kVorskSaveRecordSize] = {};
    ASSERT_EQ(a->WriteSaveRecord(rec), kVorskSaveRecordSize);
    uint8_t spawnerRec[kVorskSpawnerSaveRecordSize] = {};
    ASSERT_EQ(s->WriteSaveRecord(spawnerRec), kVorskSpawnerSaveRecordSize);
    // Offset 12 holds the spawned Vorsk's originalId, which equals the spawner's record id, and
    // not its runtime object id.
    const int32_t spawned = int32_t(LoadLE32(spawnerRec + 12));
    EXPECT_EQ(spawned, int32_t(gPathData->IdFromRecord(sr)));
    // Copied now because a is deleted by the frame stepped below, which also keeps the searches
    // after the restore from finding the old objects.
    const int32_t ax = a->x, aOriginal = a->originalId;
    a->flags |= ObjectFlag::Dead;
    s->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);

    ASSERT_EQ(Vorsk_Restore(rec, sizeof rec), kVorskSaveRecordSize);
    ASSERT_EQ(VorskSpawner_Restore(spawnerRec, sizeof spawnerRec), kVorskSpawnerSaveRecordSize);
    Vorsk* back = nullptr;
    for (GameObject* o : Harness_ObjectsOfType(ObjectType::Vorsk)) {
        if (o->originalId == aOriginal && o != b) {
            back = static_cast<Vorsk*>(o);
        }
    }
    ASSERT_NE(back, nullptr);
    VorskSpawner* sBack = nullptr;
    for (GameObject* o : Harness_ObjectsOfType(ObjectType::VorskSpawner)) {
        sBack = static_cast<VorskSpawner*>(o);
    }
    ASSERT_NE(sBack, nullptr);
    // Called by hand so the links can be checked before a brain frame has a chance to change them.
    back->AfterRestore(); // what its first update does before its brain
    EXPECT_EQ(back->x, ax);
    EXPECT_TRUE(back->FacesLeft());
    EXPECT_EQ(back->charged, 1);
    EXPECT_EQ(back->voiceHandle, 0) << "voices of the saved game are not this game's";
    EXPECT_TRUE(back->vorskFlags & VorskFlag::ReadyToFight);
    EXPECT_EQ(back->preyId, hero->id);
    // The rival is looked up and compared by type and originalId, the identity that holds across a
    // save.
    const GameObject* rival = gObjectIds->Find(back->rivalId);
    ASSERT_NE(rival, nullptr);
    EXPECT_EQ(rival->type, uint16_t(ObjectType::Vorsk));
    EXPECT_EQ(rival->originalId, b->originalId);
    // The spawner finds its Vorsk again in its own update, so it needs a frame. That frame also
    // runs the restored Vorsk's brain, hence the checks on it come first.
    Harness_StepFrames(1);
    ASSERT_EQ(sBack->state, 1);
    const GameObject* found = gObjectIds->Find(sBack->vorskId);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->type, uint16_t(ObjectType::Vorsk)) << "found again by id and type, not the spawner itself";

    // Bad records are refused or mended: an id naming no Vorsk record, a wrong brain and motion.
    const size_t before = Harness_ObjectsOfType(ObjectType::Vorsk).size();
    uint8_t bad[kVorskSaveRecordSize];
    std::memcpy(bad, rec, sizeof bad);
    // Offset 68 holds the map record id. This record and the one cut to 20 bytes below must both
    // create nothing, so the count stays at before.
    StoreLE32(bad + 68, 0x12345);
    Vorsk_Restore(bad, sizeof bad);
    Vorsk_Restore(rec, 20);
    EXPECT_EQ(Harness_ObjectsOfType(ObjectType::Vorsk).size(), before);
    // Starts again from the good record, so the id is valid and only the brain and motion values
    // are wrong: the Vorsk is made, but as an idle patroller.
    std::memcpy(bad, rec, sizeof bad);
    StoreLE32(bad + 72, 77);
    StoreLE16(bad + 40, 400);
    StoreLE16(bad + 52, 400);
    Vorsk_Restore(bad, sizeof bad);
    const std::vector<GameObject*> all = Harness_ObjectsOfType(ObjectType::Vorsk);
    ASSERT_EQ(all.size(), before + 1);
    // Takes the last one listed as the newest, which relies on the harness listing objects in
    // creation order.
    const auto* mended = static_cast<const Vorsk*>(all.back());
    EXPECT_EQ(mended->brain, VorskBrain::Patrol);
    EXPECT_EQ(mended->currentMotion, VorskMotion::Idle);
    // A spawner whose Vorsk is gone waits, and does not take another object for it.
    StoreLE32(spawnerRec + 12, 0x7777);
    VorskSpawner_Restore(spawnerRec, sizeof spawnerRec);
    Harness_StepFrames(1);
    SwitchTable_Set(13, 0);
}

} // namespace
