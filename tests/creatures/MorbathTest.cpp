// The executive against the real hero on a bound path (level 1, path 1, two cameras), frame by frame through the
// engine's frame function: its start, its alarm, answered calls, its walk and leap, falls and drops, the damage it
// takes, possession with its words and the hand-back, its re-appearance, and its quick-save record.
#include "creatures/morbath/Morbath.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/SwitchTable.h"
#include "engine/core/WordMemory.h"
#include "engine/sound/MusicController.h"
#include "engine/state/QuikSave.h"
#include "engine/world/Footsteps.h"
#include "engine/world/Grid.h"
#include "engine/world/records/CreatureStopRecord.h"
#include "engine/world/records/SlamDoorRecord.h"
#include "tests/creatures/GrelWorld.h"
#include "tests/harness/CreatureKit.h"
#include "tests/harness/SaveBytes.h"
#include "tools/mksample/SampleMorbath.h"

#include "PSXEmu/ByteReader.h"

#include <functional>
#include <list>
#include <set>

namespace {

constexpr int16_t kAlarm = 60;
constexpr int16_t kProgram = 8;
// The notes of voices 0 ("hey!"), 5, 6 ("hilfe!"), 7 (the laugh) and 9.
constexpr int16_t kHey = 66, kVoice5 = 70, kHelp = 65, kLaugh = 69, kVoice9 = 60;

// Keeps every word the executive says (the hero's own words are others).
class SaidWords : public WordMemory
{
public:
    void PushWord(uint8_t word) override
    {
        if (word >= 36 && word <= 47) {
            said.push_back(word);
        }
        WordMemory::PushWord(word);
    }
    std::vector<uint8_t> said;
};

class MorbathTest : public HeroWorldTest
{
protected:
    static constexpr int16_t kFloorY = 200;

    void SetUp() override
    {
        HeroWorldTest::SetUp();
        std::vector<KitMotionSet> sets;
        for (int m = 0; m < kMorbathMotionCount; ++m) {
            sets.push_back({0, kMorbathMotionSets[0][m], sample::kMorbathArtFrames[m]});
        }
        ASSERT_NE(CreatureKit_MakeSlotArt(800, 0, sets, 0x55, {}, 40, 60), nullptr);
        ASSERT_NE(CreatureKit_MakeSlotArt(801, 0, {sets[0]}, 0x55), nullptr);
        gRandomIndex = 0;
        gMapManager.camera = 1;
        ASSERT_EQ(Music_Create(), 1);
        catcher = new ChangeCatcher;
        gUpdateLastObject = catcher;
    }
    void TearDown() override
    {
        gUpdateLastObject = nullptr;
        Music_Destroy();
        gPathData = nullptr;
        HeroWorldTest::TearDown();
    }
    static MorbathRecord Fields(int16_t paces = 0, int16_t facesLeft = 1)
    {
        MorbathRecord f;
        f.paces = paces;
        f.facesLeft = facesLeft;
        f.alarmDelay = 30;
        f.alarmSwitch = kAlarm;
        f.calmDownTime = 60;
        return f;
    }
    static PathRecordDesc At(const MorbathRecord& f, int16_t x, int16_t top = kFloorY - 40)
    {
        return PathRecord_Of(MapRecordType::Morbath, MapRect{int16_t(x - 10), top, int16_t(x + 10), kFloorY}, f);
    }
    static PathRecordDesc Plain(MapRecordType type, int16_t left, int16_t right)
    {
        return PathRecord_Plain(type, MapRect{left, int16_t(kFloorY - 20), right, kFloorY});
    }
    // The path bound as current: a floor at kFloorY between walls at 2 and 745, and the extra lines.
    void Bind(std::vector<PathRecordDesc> records, std::vector<KitLine> lines = {{0, kFloorY, 740, kFloorY}})
    {
        static constexpr PathLayout kLayout{750, 520, 8, 1024, 0, 0, 1};
        static constexpr PathInfo kInfo = PathInfo_FromLayout(kLayout);
        static constexpr CollisionInfo kLines = CollisionInfo_FromLayout(kLayout);
        PathDescription d;
        d.level = 1;
        d.path = 1;
        d.cameras = {{0, 0, 1, ""}, {1, 0, 2, ""}};
        d.records = std::move(records);
        std::string error;
        pathBytes_.emplace_back();
        paths_.emplace_back();
        ASSERT_TRUE(PathWriter_WriteData(d, kInfo, kLines, &pathBytes_.back(), &error)) << error;
        ASSERT_TRUE(paths_.back().Bind(&kInfo, 1, 1, 1, pathBytes_.back().data(), pathBytes_.back().size()));
        gPathData = &paths_.back();
        lines.push_back({2, 0, 2, kFloorY, 1});
        lines.push_back({745, 0, 745, kFloorY, 2});
        Lines(lines);
    }
    static MapRecord RecordOf(MapRecordType type, int n = 0)
    {
        for (int cell = 0; cell < 2; ++cell) {
            for (MapRecord r = gPathData->FirstRecordOfCell(cell, 0); r; r = gPathData->NextRecord(r)) {
                if (r.type() == type && n-- == 0) {
                    return r;
                }
            }
        }
        return MapRecord();
    }
    static Morbath* Make(int n = 0)
    {
        const MapRecord r = RecordOf(MapRecordType::Morbath, n);
        return r ? new Morbath(r, gPathData->IdFromRecord(r)) : nullptr;
    }
    // The hero where the executive cannot see him (unless seen is set).
    Kiv* Hero(int16_t atX, bool seen)
    {
        Kiv* hero = DropHero(kFixedOne, atX, kFloorY - 20, 40);
        gControlledCharacter = hero;
        if (!seen) {
            hero->creatureFlags |= CreatureFlag::Invisible;
        }
        return hero;
    }
    // Steps frames until the condition holds (true) or the frames run out.
    static bool RunUntil(int frames, const std::function<bool()>& done)
    {
        for (int f = 0; f < frames; ++f) {
            if (done()) {
                return true;
            }
            Harness_StepFrames(1);
        }
        return done();
    }
    int GuardDiedPosts(const GameObject* by) const { return events->Count(Event::GuardDied, by); }
    static int16_t Mood() { return gMusicController ? gMusicController->mood : -1; }
    // Takes it over as the chant does, and runs past its tremble.
    void Possess(Morbath* m)
    {
        gControlledCharacter = m;
        m->OnPossessed();
        ASSERT_TRUE(RunUntil(60, [m] { return m->brainSubState == 1; }));
    }

    ChangeCatcher* catcher = nullptr;

private:
    std::list<std::vector<uint8_t>> pathBytes_;
    std::list<PathData> paths_;
};

TEST_F(MorbathTest, ItStartsAtTheMiddleTopOfItsRecordOnTheFloorOrHiddenUntilItsSwitch)
{
    struct Case
    {
        const char* name;
        int16_t appearSwitch, appearSide;
        int32_t dx;
        bool facesLeft, hidden;
    };
    const int32_t block = Grid_BlockWidth(kFixedOne);
    const Case cases[] = {
        {"there from the start", 0, 0, 0, true, false},
        {"hidden at the record", 70, 0, 0, true, true},
        {"hidden a block left, facing right", 70, 1, -block, false, true},
        {"hidden a block right, facing left", 70, 2, block, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MorbathRecord f = Fields();
        f.appearSwitch = c.appearSwitch;
        f.appearSide = c.appearSide;
        Bind({At(f, 300)});
        Morbath* m = Make();
        ASSERT_FALSE(m->Has(ObjectFlag::ConstructionFailed));
        EXPECT_EQ(m->x, U(300) + c.dx);
        EXPECT_NEAR(m->y, U(kFloorY), U(1)) << "dropped onto the floor 40 units below the record's top";
        EXPECT_NE(m->floorLine, nullptr);
        EXPECT_EQ(m->FacesLeft(), c.facesLeft);
        EXPECT_EQ(m->type, c.hidden ? uint16_t(ObjectType::None) : uint16_t(ObjectType::Morbath));
        EXPECT_EQ(m->Has(ObjectFlag::Drawable), !c.hidden);
        EXPECT_EQ((m->creatureFlags & CreatureFlag::Possessable) != 0, !c.hidden);
        EXPECT_EQ(m->brain, c.hidden ? MorbathBrain::SpawnedStart : MorbathBrain::Calm);
        m->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

TEST_F(MorbathTest, AKindItDoesNotKnowOrMissingArtIsNotMade)
{
    MorbathRecord f = Fields();
    f.kind = 6;
    Bind({At(f, 300)});
    Morbath* unknown = Make();
    EXPECT_TRUE(unknown->Has(ObjectFlag::ConstructionFailed));
    f.kind = MorbathKind::Tumbo; // its art (802) is not in the heap
    Bind({At(f, 300)});
    Morbath* tumbo = Make();
    EXPECT_TRUE(tumbo->Has(ObjectFlag::ConstructionFailed));
    f.kind = 5; // counts as the plain kind
    Bind({At(f, 300)});
    Morbath* plain = Make();
    EXPECT_FALSE(plain->Has(ObjectFlag::ConstructionFailed));
    Harness_StepFrames(2);
    EXPECT_FALSE(Harness_IsLive(unknown));
    EXPECT_FALSE(Harness_IsLive(tumbo));
}

// It sees the hero: "hey!", then after the alarm delay "hilfe!" with the alarm switch on; when he is gone from
// sight for the calm-down time, the switch goes off and it is calm again.
TEST_F(MorbathTest, ASightingRaisesTheAlarmUntilItCalmsDown)
{
    Bind({At(Fields(), 300)});
    Kiv* hero = Hero(150, true);
    Morbath* m = Make();
    ASSERT_TRUE(RunUntil(20, [m] { return m->brain == MorbathBrain::Alarmed; })) << "it notices him at once";
    const int32_t noticed = gFrameCounter;
    ASSERT_TRUE(RunUntil(120, [] { return SwitchTable_Get(kAlarm) != 0; }));
    EXPECT_GE(gFrameCounter - noticed, 30) << "the alarm delay";
    EXPECT_GE(sounds.CountNotes(kProgram, kHey), 1);
    EXPECT_GE(sounds.CountNotes(kProgram, kHelp), 1);
    EXPECT_EQ(Mood(), int16_t(MusicMood::Chase));
    hero->creatureFlags |= CreatureFlag::Invisible;
    const int32_t hidden = gFrameCounter;
    ASSERT_TRUE(RunUntil(300, [m] { return m->brain == MorbathBrain::Calm; }));
    EXPECT_GE(gFrameCounter - hidden, 60) << "the calm-down time";
    EXPECT_EQ(SwitchTable_Get(kAlarm), 0);
}

// Two executives in one camera answer each other's calls; one alone does not answer its own.
TEST_F(MorbathTest, TwoInOneCameraAnswerEachOthersCallsButNoneItsOwn)
{
    Bind({At(Fields(), 200), At(Fields(), 300)});
    Hero(100, false);
    Morbath* a = Make(0);
    Morbath* b = Make(1);
    Harness_StepFrames(2);
    EventBoard_Post(Event::MorbathCall, a);
    bool bAnswered = false, aAnswered = false;
    RunUntil(400, [&] {
        bAnswered = bAnswered || b->brainSubState == 9;
        aAnswered = aAnswered || (bAnswered && a->brainSubState == 9);
        return aAnswered;
    });
    EXPECT_TRUE(bAnswered);
    EXPECT_TRUE(aAnswered) << "b's answer is a call a answers";
    Harness_StepFrames(40);
    EXPECT_GE(sounds.CountNotes(kProgram, kVoice5), 2);

    b->flags |= ObjectFlag::Dead;
    Harness_StepFrames(200);
    EventBoard_Post(Event::MorbathCall, a);
    bool answeredItself = false;
    RunUntil(100, [&] {
        answeredItself = answeredItself || a->brainSubState == 9;
        return false;
    });
    EXPECT_FALSE(answeredItself);
}

// A pacer walks its floor with footsteps and turns at its bound; a walk into a wall throws it back at a sixth of
// a block a frame, after which it turns about with voice 5.
TEST_F(MorbathTest, APacerWalksTurnsAtItsBoundAndStaggersBackFromAWall)
{
    Bind({At(Fields(1, 1), 300), Plain(MapRecordType::BoundLeft, 190, 200)});
    Hero(600, false);
    Morbath* m = Make();
    const int32_t startX = m->x;
    int32_t leftmost = m->x;
    bool turned = false;
    std::set<int16_t> stepHeights;
    RunUntil(400, [&] {
        leftmost = std::min(leftmost, m->x);
        turned = turned || (!m->FacesLeft() && leftmost < startX);
        const FootstepBank& steps = Footsteps_Previous();
        for (int16_t i = 0; i < steps.count; ++i) {
            stepHeights.insert(steps.points[i].y);
        }
        return turned;
    });
    EXPECT_TRUE(turned) << "it turned at the bound";
    EXPECT_EQ(stepHeights, std::set<int16_t>{kFloorY - 5}) << "its footstep points lie 5 above its floor";
    EXPECT_GT(leftmost, U(190 - 30)) << "without walking past it";
    EXPECT_GE(sounds.CountNotes(kProgram, 36), 2) << "footsteps";

    // Against a wall: its own probe keeps it off walls, so it is steered left into the wall at 2.
    Bind({At(Fields(1, 1), 70)});
    Morbath* w = Make();
    m->flags |= ObjectFlag::Dead;
    Possess(w);
    PadScript_Start(PadScript_Parse("hold Left 200"));
    ASSERT_TRUE(RunUntil(200, [w] { return w->currentMotion == MorbathMotion::Stagger; }));
    EXPECT_EQ(w->vx, Grid_BlockWidth(kFixedOne) / 6) << "thrown back away from the wall";
    const int voice5 = sounds.CountNotes(kProgram, kVoice5);
    ASSERT_TRUE(RunUntil(100, [w] { return w->currentMotion == MorbathMotion::TurnBackEnd; }));
    EXPECT_EQ(sounds.CountNotes(kProgram, kVoice5), voice5 + 1);
    EXPECT_FALSE(w->FacesLeft());
}

// A pacer walking left turns at a stop of its way (or of both ways) while the stop's switch is on, and at a slam
// door its switch shuts; through any other stop or door it walks on.
TEST_F(MorbathTest, APacerTurnsAtAStopOfItsWayAndAtAShutDoor)
{
    constexpr int16_t kSwitch = 77;
    const MapRect at{190, int16_t(kFloorY - 20), 200, kFloorY};
    auto stop = [&](int16_t direction) {
        return PathRecord_Of(MapRecordType::CreatureStop, at, CreatureStopRecord{direction, kSwitch});
    };
    auto door = [&](int16_t closedWhenOff) {
        return PathRecord_Of(MapRecordType::SlamDoor, at,
                             SlamDoorRecord{.closedWhenOff = closedWhenOff, .switchId = kSwitch});
    };
    struct Case
    {
        const char* name;
        PathRecordDesc record;
        int32_t switchValue;
        bool turns;
    };
    const Case cases[] = {
        {"a stop going left, on", stop(0), 1, true},
        {"a stop both ways, on", stop(kCreatureStopBothWays), 1, true},
        {"a stop going right, on", stop(1), 1, false},
        {"a stop going left, off", stop(0), 0, false},
        {"a door shut while on", door(0), 1, true},
        {"a door shut while off", door(1), 0, true},
        {"a door shut while off, on", door(1), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bind({At(Fields(1, 1), 300), c.record});
        Hero(600, false);
        Morbath* m = Make();
        SwitchTable_Set(kSwitch, c.switchValue);
        int32_t leftmost = m->x;
        const bool turned = RunUntil(400,
                                     [&] {
                                         leftmost = std::min(leftmost, m->x);
                                         return !m->FacesLeft() || leftmost < U(150);
                                     }) &&
                            !m->FacesLeft();
        EXPECT_EQ(turned, c.turns);
        EXPECT_EQ(leftmost < U(190), !c.turns) << "turned before the record, or walked past it";
        m->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

TEST_F(MorbathTest, WalkingOffALedgeFallsAndAFallOfMoreThanSevenBlocksKills)
{
    // The floor ends at 250; the ground is 200 units (8 blocks) below.
    Bind({At(Fields(1, 1), 300)}, {{250, kFloorY, 740, kFloorY}, {0, kFloorY + 200, 740, kFloorY + 200}});
    Hero(600, false);
    Morbath* m = Make();
    // It does not walk off an edge by itself: steered.
    Possess(m);
    PadScript_Start(PadScript_Parse("hold Left 300"));
    bool fellFromWalk = false;
    ASSERT_TRUE(RunUntil(400, [&] {
        fellFromWalk = fellFromWalk || m->currentMotion == MorbathMotion::WalkFallStart;
        return m->currentMotion == MorbathMotion::LandFatal;
    }));
    EXPECT_TRUE(fellFromWalk);
    EXPECT_EQ(m->brain, MorbathBrain::Dying);
    ASSERT_TRUE(RunUntil(200, [m] { return !Harness_IsLive(m); })) << "it fades and is gone";
}

TEST_F(MorbathTest, WhatHitsItDecidesHowItEnds)
{
    struct Case
    {
        const char* name;
        ObjectType attacker;
        int16_t kivMotion; // for the hero
        int16_t motionAfter;
        int16_t brainAfter;
        bool dies;
    };
    const Case cases[] = {
        {"a shot throws it back", ObjectType::Bullet, 0, MorbathMotion::KnockedBack, MorbathBrain::Dying, true},
        {"an explosion bursts it", ObjectType::Explosion, 0, -1, MorbathBrain::Dying, true},
        {"a rock crushes it", ObjectType::FallingRock, 0, MorbathMotion::LandFatal, MorbathBrain::Dying, true},
        {"the hero's slap makes it flee", ObjectType::Kiv, KivMotion::Slap, MorbathMotion::Stagger,
         MorbathBrain::Alarmed2, false},
        {"the hero without a slap does nothing", ObjectType::Kiv, KivMotion::Idle, -1, MorbathBrain::Calm, false},
        {"a palette flash takes it away", ObjectType::PaletteFlash, 0, -1, MorbathBrain::Dying, true},
        {"an electric wall only hurts", ObjectType::ElectricWall, 0, -1, MorbathBrain::Calm, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Posts are told apart by sender address, and each case's executive may get the last one's.
        events->events.clear();
        Bind({At(Fields(), 300)});
        Kiv* hero = Hero(100, false);
        Morbath* m = Make();
        Harness_StepFrames(2);
        FakeGuardBullet thing(0, U(640));
        thing.type = uint16_t(c.attacker);
        GameObject* by = &thing;
        if (c.attacker == ObjectType::Kiv) {
            hero->currentMotion = c.kivMotion;
            by = hero;
        }
        EXPECT_EQ(m->TakeDamage(by), 1);
        if (c.motionAfter != -1) {
            EXPECT_EQ(m->currentMotion, c.motionAfter);
        }
        EXPECT_EQ(m->brain, c.brainAfter);
        EXPECT_EQ(m->TakeDamage(by), 1);
        Harness_StepFrames(1);
        EXPECT_EQ(GuardDiedPosts(m), c.dies ? 1 : 0) << "once: dying, it takes no more";
        const bool gone = RunUntil(300, [m] { return !Harness_IsLive(m); });
        EXPECT_EQ(gone, c.dies);
        if (!gone) {
            m->flags |= ObjectFlag::Dead;
            Harness_StepFrames(1);
        }
    }
}

TEST_F(MorbathTest, ADeadlyDropKillsItOnceWithVoiceNine)
{
    Bind({At(Fields(1, 1), 300), Plain(MapRecordType::DeadlyDrop, 200, 230)});
    Hero(600, false);
    Morbath* m = Make();
    Possess(m);
    PadScript_Start(PadScript_Parse("hold Left 300"));
    int32_t lastX = m->x;
    ASSERT_TRUE(RunUntil(300, [&] {
        if (Harness_IsLive(m)) {
            lastX = m->x;
        }
        return !Harness_IsLive(m);
    }));
    EXPECT_LE(lastX, U(240)) << "it died at the drop";
    EXPECT_EQ(sounds.CountNotes(kProgram, kVoice9), 1);
}

// An executive that appears on switch 1 comes out after its delay, and once killed comes out again.
TEST_F(MorbathTest, OneThatAppearsOnSwitchOneComesBackAfterDeath)
{
    MorbathRecord f = Fields();
    f.appearSwitch = 1;
    f.appearDelay = 15;
    Bind({At(f, 300)});
    Hero(100, false);
    Morbath* m = Make();
    ASSERT_TRUE(RunUntil(40, [m] { return m->type == uint16_t(ObjectType::Morbath); }));
    EXPECT_GE(sounds.CountNotes(kProgram, kVoice5), 0);
    ASSERT_TRUE(RunUntil(60, [m] { return m->brain == MorbathBrain::Calm; }));
    GameObject blast(0, 0);
    blast.type = uint16_t(ObjectType::Explosion);
    m->TakeDamage(&blast);
    ASSERT_TRUE(RunUntil(80, [m] { return m->brain == MorbathBrain::SpawnedStart; })) << "re-armed, hidden";
    EXPECT_TRUE(Harness_IsLive(m));
    EXPECT_EQ(m->health, kFixedOne);
    EXPECT_EQ(m->type, uint16_t(ObjectType::None));
    ASSERT_TRUE(RunUntil(40, [m] { return m->type == uint16_t(ObjectType::Morbath); })) << "out again";
}

// While the hero lies dead, it laughs once and then stands.
TEST_F(MorbathTest, ItLaughsOnceAtTheDeadHeroAndFreezes)
{
    Bind({At(Fields(1, 1), 300)});
    Kiv* hero = Hero(600, false);
    Morbath* m = Make();
    Harness_StepFrames(5);
    hero->health = -1;
    ASSERT_TRUE(RunUntil(5, [m] { return m->brain == MorbathBrain::Dying && m->brainSubState == 6; }));
    Harness_StepFrames(100);
    EXPECT_EQ(sounds.CountNotes(kProgram, kLaugh), 1);
    EXPECT_EQ(m->currentMotion, MorbathMotion::Idle);
    EXPECT_TRUE(Harness_IsLive(m));
}

// Taken over: its words come before its movement and go into the word memory; the chant held for 30 frames
// bursts it and the pad and the map go back 40 frames later; let go sooner, the chant gives control back.
TEST_F(MorbathTest, PossessedItSpeaksTheWordsAndTheReleaseChantBurstsIt)
{
    Bind({At(Fields(), 300)});
    Kiv* hero = Hero(100, false);
    Morbath* m = Make();
    gMapManager.nextLevel = 1;
    Possess(m);
    gMapManager.camera = 2; // walked on: going back is a change
    WordMemory* before = gWordMemory;
    auto* words = new SaidWords;
    gWordMemory = words;
    const int32_t x = m->x;
    PadScript_Start(PadScript_Parse("tap Word1+Right at 0; wait 30"));
    Harness_StepFrames(30);
    EXPECT_EQ(words->said, std::vector<uint8_t>{36}) << "\"hey!\"";
    EXPECT_EQ(m->x, x) << "the word before the walk";
    EXPECT_EQ(sounds.CountNotes(kProgram, kHey), 1);
    PadScript_Start(PadScript_Parse("tap Word4 at 0; wait 30"));
    Harness_StepFrames(30);
    EXPECT_EQ(words->said, (std::vector<uint8_t>{36, 37})) << "\"mach schon!\"";

    PadScript_Start(PadScript_Parse("hold Chant 15; wait 10"));
    Harness_StepFrames(25);
    EXPECT_EQ(m->brain, MorbathBrain::Possessed) << "let go in time";
    EXPECT_EQ(gControlledCharacter, m);

    PadScript_Start(PadScript_Parse("hold Chant 40; wait 80"));
    ASSERT_TRUE(RunUntil(40, [m] { return m->brain == MorbathBrain::Dying; }));
    Harness_StepFrames(1);
    EXPECT_FALSE(m->anim.flags & AnimFlag::Visible) << "burst";
    EXPECT_EQ(gControlledCharacter, m) << "the pad waits for the end of the burst";
    ASSERT_TRUE(RunUntil(60, [hero] { return gControlledCharacter == hero; }));
    EXPECT_FALSE(Harness_IsLive(m));
    ASSERT_FALSE(catcher->requests.empty());
    EXPECT_EQ(catcher->requests.back().camera, 1) << "the map goes back where it was taken over";
    gWordMemory->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    gWordMemory = before;
}

// Steered but no longer the controlled character (the hero took the pad back), its buttons do nothing.
TEST_F(MorbathTest, ThePadDrivesItOnlyWhileItIsSteered)
{
    Bind({At(Fields(), 300)});
    Kiv* hero = Hero(100, false);
    Morbath* m = Make();
    Possess(m);
    gControlledCharacter = hero;
    const int16_t before = gWordMemory ? gWordMemory->lastWord : -1;
    PadScript_Start(PadScript_Parse("tap Word1 at 0; hold Right 30"));
    Harness_StepFrames(30);
    EXPECT_EQ(m->currentMotion, MorbathMotion::Idle);
    EXPECT_EQ(gWordMemory ? gWordMemory->lastWord : -1, before);
}

// A path change while steered ends it; the pad and the map go back as a death would send them.
TEST_F(MorbathTest, EndedWhileSteeredItGivesThePadAndTheMapBack)
{
    Bind({At(Fields(), 300)});
    Kiv* hero = Hero(100, false);
    Morbath* m = Make();
    gMapManager.nextLevel = 1;
    Possess(m);
    gMapManager.camera = 2;
    m->flags |= ObjectFlag::Dead;
    Harness_StepFrames(2);
    EXPECT_EQ(gControlledCharacter, hero);
    ASSERT_FALSE(catcher->requests.empty());
    EXPECT_EQ(catcher->requests.back().camera, 1);
}

// The bytes the record writes stay those earlier builds wrote, so that their saves still load.
TEST_F(MorbathTest, TheQuickSaveRecordKeepsItsBytes)
{
    Bind({At(Fields(1, 1), 300)});
    Morbath* m = Make(0);
    SaveBytes_ExpectCases("morbath", m, kMorbathSaveRecordSize,
                          {{0, "4300a5a50000ad0b6745230132547600bbdcfeff563402000300050000800000"
                               "0b00160021000000020001000400010000c0000002000300eeffffffa5a5a5a5"
                               "00a5a5a50000010100000000a5a5a5a50600a5a521430000bc020000a5a5bd02"
                               "be02bf02c002c100c202a5a53dfdffffc4020000c5020000c6020000c702a5a5"
                               "c8020000c9020000ffffffff00004300"},
                           {3, "4300a5a50300ad0b97452301625476008bdcfeff863402000600080030800000"
                               "0e001900240001000500040007000001d0bf000005000600eeffffffa5a5a5a5"
                               "00a5a5a50300010101000000a5a5a5a50900a5a55143000052030000a5a55303"
                               "54035503560357005803a5a5a7fcffff5a0300005b0300005c0300005d03a5a5"
                               "5e0300005f0300000300ad0b01004300"}},
                          [](Morbath& c, int s, int32_t link) {
                              int v = 700 + s * 50;
                              c.recordId = 0x01010000 + s;
                              c.brain = int16_t(s & 1 ? 1 : MorbathBrain::Count + 2);
                              c.drag = v++;
                              c.chantLatch = int16_t(v++);
                              c.possessLevel = int16_t(v++);
                              c.possessPath = int16_t(v++);
                              c.possessCamera = int16_t(v++);
                              c.pendingVoice = uint8_t(v++);
                              c.reserved = int16_t(v++);
                              c.lastY = -v++;
                              c.chatCooldown = v++;
                              c.turnCooldown = v++;
                              c.lastSeenFrame = v++;
                              c.callFlag = int16_t(v++);
                              c.hitTimer = v++;
                              c.knockTimer = v++;
                              c.fadeId = link;
                              c.creatureFlags = uint16_t(s & 1 ? c.creatureFlags | CreatureFlag::Possessable
                                                               : c.creatureFlags & ~CreatureFlag::Possessable);
                          });
}

TEST_F(MorbathTest, TheQuickSaveRecordRestoresItAsItWas)
{
    MorbathRecord hiddenFields = Fields();
    hiddenFields.appearSwitch = 70;
    Bind({At(Fields(1, 1), 300), At(hiddenFields, 500)});
    Hero(100, false);
    Morbath* m = Make(0);
    Morbath* hidden = Make(1);
    Harness_StepFrames(40);
    m->chatCooldown = 1234;
    m->callFlag = 1;
    uint8_t saved[kMorbathSaveRecordSize] = {};
    uint8_t savedHidden[kMorbathSaveRecordSize] = {};
    ASSERT_EQ(m->WriteSaveRecord(saved), kMorbathSaveRecordSize);
    ASSERT_EQ(hidden->WriteSaveRecord(savedHidden), kMorbathSaveRecordSize);
    m->flags |= ObjectFlag::Dead;
    hidden->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);

    ASSERT_EQ(Morbath_Restore(saved, sizeof saved), kMorbathSaveRecordSize);
    ASSERT_EQ(Morbath_Restore(savedHidden, sizeof savedHidden), kMorbathSaveRecordSize);
    std::vector<Morbath*> back;
    for (GameObject* o : Harness_Objects()) {
        if (auto* r = dynamic_cast<Morbath*>(o); r && !r->Has(ObjectFlag::Dead)) {
            back.push_back(r);
        }
    }
    ASSERT_EQ(back.size(), 2u);
    uint8_t again[kMorbathSaveRecordSize] = {};
    ASSERT_EQ(back[0]->WriteSaveRecord(again), kMorbathSaveRecordSize);
    EXPECT_EQ(std::vector<uint8_t>(saved, saved + sizeof saved), std::vector<uint8_t>(again, again + sizeof again));
    EXPECT_EQ(back[0]->lastTint[0], back[0]->red) << "the palette is not rebuilt for an unchanged tint";
    EXPECT_EQ(back[1]->type, uint16_t(ObjectType::None));
    EXPECT_FALSE(back[1]->creatureFlags & CreatureFlag::Possessable);
    Harness_StepFrames(1);
    EXPECT_NE(back[0]->floorLine, nullptr) << "back on its floor";

    // A brain index out of the table and a record of another path.
    StoreLE32(saved + 72, 99);
    back[0]->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    Morbath_Restore(saved, sizeof saved);
    Morbath* bad = nullptr;
    for (GameObject* o : Harness_Objects()) {
        if (auto* r = dynamic_cast<Morbath*>(o); r && !r->Has(ObjectFlag::Dead) && r->type == 67) {
            bad = r;
        }
    }
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->brain, MorbathBrain::Calm);
    const size_t before = Harness_Objects().size();
    StoreLE32(saved + 68, 0x7fff0000u);
    Morbath_Restore(saved, sizeof saved);
    EXPECT_EQ(Harness_Objects().size(), before) << "no record here: not rebuilt";
}

} // namespace

namespace {

// Voice n plays row n + 3 at its own volume, two thirds of it from a half-size source; a step in view plays at
// its row's volume, half and then two thirds of that at half size.
TEST_F(MorbathTest, TheVoicesAndTheStepsVolumes)
{
    Bind({At(Fields(), 100)});
    Morbath* m = Make();
    Morbath_PlayVoice(6, 0, 0, nullptr);
    Morbath_PlayVoice(6, 0, 0, m);
    m->scale = kFixedOne / 2;
    Morbath_PlayVoice(6, 0, 0, m);
    Morbath_PlayVoice(12, 0, 0, nullptr); // no such voice
    m->scale = kFixedOne;
    Morbath_PlayMoveSound(0, m);
    m->scale = kFixedOne / 2;
    Morbath_PlayMoveSound(0, m);
    ASSERT_EQ(sounds.calls.size(), 5u);
    EXPECT_EQ(sounds.calls[0].call.note, kHelp);
    EXPECT_EQ(sounds.calls[0].call.left, 127);
    EXPECT_EQ(sounds.calls[1].call.left, 127) << "a full-size source";
    EXPECT_EQ(sounds.calls[2].call.left, 84);
    EXPECT_EQ(sounds.calls[3].call.note, 36);
    EXPECT_EQ(sounds.calls[3].call.left, 25);
    EXPECT_EQ(sounds.calls[3].call.right, 25);
    EXPECT_EQ(sounds.calls[4].call.left, 10) << "8, raised to the player's least volume";
}

} // namespace

namespace {

// A named executive taken over while its movie switch is on: its visited flag is set, the screen fades out, the
// Grels of the creature list are removed, the movie (here a number the level does not have, so skipped) passes,
// the screen fades back in and it bursts; the pad goes back to the hero.
TEST_F(MorbathTest, ANamedOneWithItsMovieSwitchOnPlaysItsStoryAndBursts)
{
    std::vector<KitMotionSet> sets;
    for (int m = 0; m < kMorbathMotionCount; ++m) {
        sets.push_back({0, kMorbathMotionSets[1][m], sample::kMorbathArtFrames[m]});
    }
    ASSERT_NE(CreatureKit_MakeSlotArt(802, 0, sets, 0x55, {}, 40, 60), nullptr);
    ASSERT_NE(CreatureKit_MakeSlotArt(803, 0, {sets[0]}, 0x55), nullptr);
    MorbathRecord f = Fields();
    f.kind = MorbathKind::Tumbo;
    f.movieSwitch = 71;
    f.deathSwitch = 72;
    f.movie = 99;
    Bind({At(f, 300)});
    Kiv* hero = Hero(100, false);
    Morbath* m = Make();
    ASSERT_FALSE(m->Has(ObjectFlag::ConstructionFailed));
    auto* grel = new Creature(0);
    grel->type = uint16_t(ObjectType::Grel);
    gVisitedYalloEnder = 0;
    SwitchTable_Set(71, 1);
    Possess(m);
    ASSERT_TRUE(RunUntil(5, [m] { return m->brainSubState == 3; }));
    EXPECT_EQ(gVisitedYalloEnder, 1);
    EXPECT_NE(m->fadeId, -1);
    ASSERT_TRUE(RunUntil(200, [m] { return m->brainSubState >= 4; })) << "the fade out ends";
    EXPECT_FALSE(Harness_IsLive(grel)) << "the Grels are gone";
    ASSERT_TRUE(RunUntil(200, [m] { return m->brain == MorbathBrain::Dying; })) << "then it bursts";
    ASSERT_TRUE(RunUntil(100, [hero] { return gControlledCharacter == hero; }));
    EXPECT_EQ(SwitchTable_Get(72), 0) << "its death switch stays off: the story was told";
    gVisitedYalloEnder = 0;
}

} // namespace
