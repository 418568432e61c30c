// The crawling Grel: how its record places it, waking and crawling in spurts, turning where its way is blocked,
// lockers taken and passed by, the change into a walking guard (with the pad handed straight over), the pad
// while possessed, wall buttons, words, the release chant, blows and other attackers, falls and deadly drops.
#include "creatures/flying_grel/FlyingGrel.h"
#include "creatures/flying_grel/FlyingGrelAnimTable.h"
#include "effects/SnoreZ.h"
#include "mechanisms/CrawlingGrelButton.h"
#include "engine/world/records/CrawlingGrelButtonRecord.h"
#include "tests/creatures/CrawlingGrelWorld.h"
#include "tests/harness/HeroRecorders.h"

namespace {

using M = CrawlingGrelMotion;
using B = CrawlingGrelBrain;

class CrawlingGrelTest : public CrawlingGrelWorld
{
protected:
    // Ends every object but the fixture's recorders, and the hero with them.
    void Clear()
    {
        for (GameObject* o : Harness_Objects()) {
            if (o != catcher && o != events) {
                o->flags |= ObjectFlag::Dead;
            }
        }
        Harness_StepFrames(1);
        gHero = kNoHero;
        gControlledCharacter = nullptr;
        catcher->requests.clear();
    }
    static bool IsDone(MapRecord r) { return (r.flags() & MapRecordFlag::Done) != 0; }
    // A plain drawn attacker of a type.
    AnimatedObject* Attacker(ObjectType t)
    {
        ResourceHandle art = ResourceHeap_Find(ResourceType_Make("Anim"), 9000, 0, 0);
        if (!art) {
            art = Kit_MakeAnim(9000, {{{0, 0}, {-8, -40}, {8, 0}}});
        }
        auto* a = new KitCreature(art, U(600), U(kFloorY));
        a->type = uint16_t(t);
        return a;
    }
};

TEST_F(CrawlingGrelTest, TheRecordPlacesItAndChoosesHowItStarts)
{
    struct Case
    {
        const char* name;
        int16_t scale, start, direction;
        uint8_t randomIndex;
        int32_t expectScale;
        int16_t animLayer, layer, motion, brain, expectDirection;
    } cases[] = {
        {"awake, waiting", 0, 2, 1, 0, U(1), 27, 1, M::Idle, B::WaitForSwitch, 1},
        {"asleep", 0, 0, 0, 0, U(1), 25, 1, M::Sleep, B::Sleep, 0},
        {"asleep at half size", 1, 1, 0, 0, U(1) / 2, 6, 0, M::Sleep, B::Sleep, 0},
        {"awake at half size", 1, 2, 0, 0, U(1) / 2, 8, 0, M::Idle, B::WaitForSwitch, 0},
        {"random way, even byte", 0, 2, 2, 0, U(1), 27, 1, M::Idle, B::WaitForSwitch, -2},
        {"random way, odd byte", 0, 2, 2, 1, U(1), 27, 1, M::Idle, B::WaitForSwitch, -2},
        {"no preferred way", 0, 2, 7, 0, U(1), 27, 1, M::Idle, B::WaitForSwitch, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrawlingGrelRecord f = Fields(c.start, c.direction);
        f.scale = c.scale;
        BindCrawler(f, 301);
        gRandomIndex = c.randomIndex;
        const uint8_t drawn = gRandomTable[c.randomIndex];
        CrawlingGrel* g = MakeCrawler();
        EXPECT_EQ(g->x, U((301 + 321) / 2)) << "the middle of the rectangle, the division truncated";
        // A floor of its own layer is found within 37 units below the rectangle's top (the test floor is one of
        // the foreground).
        if (c.layer == 1) {
            EXPECT_NEAR(g->y, U(kFloorY), U(1) / 8);
            EXPECT_NE(g->floorLine, nullptr);
        } else {
            EXPECT_EQ(g->y, U(kFloorY - 10));
            EXPECT_EQ(g->floorLine, nullptr);
        }
        EXPECT_EQ(g->scale, c.expectScale);
        EXPECT_EQ(g->anim.layer, c.animLayer);
        EXPECT_EQ(g->layer, c.layer);
        EXPECT_EQ(g->currentMotion, c.motion);
        EXPECT_EQ(g->brain, c.brain);
        EXPECT_EQ(g->direction, c.expectDirection == -2 ? int16_t((drawn & 1) == 0 ? 1 : 0) : c.expectDirection);
        EXPECT_TRUE(g->creatureFlags & CreatureFlag::Possessable);
        EXPECT_EQ(g->type, uint16_t(ObjectType::CrawlingGrel));
        g->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

// Waiting: the tension plays while it lies idle; once the switch is on it crawls its way in spurts (still in
// frames 0-2 of each cycle, fastest in 8-10), turns short of the wall and crawls back.
TEST_F(CrawlingGrelTest, AWaitingGrelCrawlsInSpurtsAndTurnsShortOfTheWall)
{
    floorLines = {{0, kFloorY, 740, kFloorY}, {-5, 0, -5, kFloorY, 1}, {360, 0, 360, kFloorY, 2}};
    BindCrawler(Fields(2, 1), 200);
    CrawlingGrel* g = MakeCrawler();
    Run(g, 20);
    EXPECT_EQ(g->currentMotion, M::Idle);
    EXPECT_EQ(g->x, U(212)) << "on its grid line";
    EXPECT_EQ(Mood(), int16_t(MusicMood::Tension));
    SwitchTable_Set(kWake, 1);
    const CrawlerTrace t = Run(g, 400);
    ASSERT_TRUE(t.Has(M::Crawl));
    EXPECT_EQ(Mood(), int16_t(MusicMood::Chase));
    // Spurts: the speeds of the table, three frames standing still in each cycle, the fastest 3.957.
    int still = 0, longestStill = 0;
    bool sawFastest = false;
    for (size_t i = 1; i < t.rows.size(); ++i) {
        const CrawlerRow& r = t.rows[i];
        if (r.motion != M::Crawl || t.rows[i - 1].motion != M::Crawl) {
            still = 0;
            continue;
        }
        const int32_t speed = r.vx < 0 ? -r.vx : r.vx;
        EXPECT_NE(std::find(std::begin(kCrawlSpeedTable), std::end(kCrawlSpeedTable), speed),
                  std::end(kCrawlSpeedTable));
        sawFastest |= speed == 0x3F511;
        still = r.x == t.rows[i - 1].x ? still + 1 : 0;
        longestStill = std::max(longestStill, still);
    }
    EXPECT_TRUE(sawFastest);
    EXPECT_EQ(longestStill, 3);
    // The first turn comes before the wall at 360: the way is blocked 1.5 blocks ahead.
    const int turn = t.First(M::Turn);
    ASSERT_GE(turn, 0);
    // It sees the wall 1.5 blocks ahead and turns at the end of that crawl cycle, short of the wall.
    EXPECT_LT(t.rows[size_t(turn)].x, U(360 - 8));
    EXPECT_GT(t.rows[size_t(turn)].x, U(360 - 37 - 25));
    bool back = false;
    for (size_t i = size_t(turn); i < t.rows.size(); ++i) {
        back |= t.rows[i].facesLeft && t.rows[i].motion == M::Crawl && t.rows[i].vx < 0;
    }
    EXPECT_TRUE(back) << "it crawls back";
    for (const CrawlerRow& r : t.rows) {
        EXPECT_LT(r.x, U(360)) << "never into the wall";
    }
}

// Asleep: the snore with its Zs until the switch; 15-45 frames later it gets up (bursting every Z), moves to its
// waking layer and crawls.
TEST_F(CrawlingGrelTest, ASleeperSnoresThenGetsUpWhenItsSwitchComesOn)
{
    BindCrawler(Fields(0, 0), 300);
    CrawlingGrel* g = MakeCrawler();
    Run(g, 70);
    std::vector<SnoreZ*> zs = All<SnoreZ>();
    ASSERT_FALSE(zs.empty());
    EXPECT_EQ(zs[0]->layer, 25);
    SwitchTable_Set(kWake, 1);
    const int32_t on = gFrameCounter;
    const CrawlerTrace t = Run(g, 80);
    const int up = t.First(M::GetUp);
    ASSERT_GE(up, 0);
    EXPECT_GE(t.rows[size_t(up)].frame - on, 15);
    EXPECT_LE(t.rows[size_t(up)].frame - on, 45 + 3);
    for (SnoreZ* z : All<SnoreZ>()) {
        EXPECT_EQ(z->state, 2) << "every Z bursts when it gets up";
    }
    EXPECT_EQ(g->anim.layer, 27);
    EXPECT_EQ(g->brain, B::Crawl);
    EXPECT_TRUE(t.Has(M::Crawl) || t.Has(M::Turn));
}

// A free locker: the Grel stops on it, sets its state byte and climbs in; a flash the frame before the change;
// 21 frames after the byte was set, a walking guard from the locker's record faces its way and the crawler is
// gone, its record marked done. With the body art of the guard missing it vanishes without one, and comes back.
TEST_F(CrawlingGrelTest, AFreeLockerTurnsItIntoAWalkingGuard)
{
    for (bool guardArt : {true, false}) {
        SCOPED_TRACE(guardArt ? "guard art loaded" : "guard art missing");
        ResourceHandle guardBody = ResourceHeap_Find(ResourceType_Make("Anim"), 412, 0, 0);
        ASSERT_NE(guardBody, nullptr);
        ResourceHeap_GetHeader(guardBody)->id = guardArt ? 412 : 9412;
        ASSERT_EQ(ResourceHeap_Find(ResourceType_Make("Anim"), 412, 0, 0) == nullptr, !guardArt);
        BindCrawler(Fields(2, 1), 300, {Locker(400)});
        SwitchTable_Set(kWake, 1);
        const MapRecord own = Find(MapRecordType::CrawlingGrel);
        const MapRecord locker = Find(MapRecordType::GrelLocker);
        CrawlingGrel* g = MakeCrawler();
        int32_t setAt = -1;
        for (int f = 0; f < 300 && Harness_IsLive(g); ++f) {
            Harness_StepFrames(1);
            if (setAt < 0 && locker.state() != 0) {
                setAt = gFrameCounter;
                EXPECT_EQ(g->currentMotion, M::Activate) << "it climbs in at once";
                EXPECT_EQ(g->brainSubState, 6);
                EXPECT_NE(g->FindLocker(), MapRecord()) << "stopped on the locker";
            }
        }
        ASSERT_GE(setAt, 0);
        EXPECT_FALSE(Harness_IsLive(g));
        std::vector<Grel*> guards = All<Grel>();
        if (guardArt) {
            ASSERT_EQ(guards.size(), 1u);
            EXPECT_EQ(guards[0]->FacesLeft(), false);
            EXPECT_EQ(guards[0]->scale, U(1));
            EXPECT_TRUE(IsDone(own));
            EXPECT_NE(gControlledCharacter, guards[0]) << "a Grel not taken over keeps no pad";
        } else {
            EXPECT_TRUE(guards.empty());
            EXPECT_FALSE(IsDone(own)) << "its camera makes it again";
        }
        ResourceHeap_GetHeader(guardBody)->id = 412;
        Clear();
    }
}

// A busy locker (its byte already set) is passed by.
TEST_F(CrawlingGrelTest, ABusyLockerIsPassedBy)
{
    BindCrawler(Fields(2, 1), 300, {Locker(400)});
    Find(MapRecordType::GrelLocker).SetState(1);
    SwitchTable_Set(kWake, 1);
    CrawlingGrel* g = MakeCrawler();
    const CrawlerTrace t = Run(g, 200);
    EXPECT_FALSE(t.Has(M::Activate));
    EXPECT_TRUE(Harness_IsLive(g));
    EXPECT_TRUE(All<Grel>().empty());
}

// Possessed: trembling for 35 frames, then the pad crawls it; Up under a free locker makes the new guard the
// controlled character with the possession place, without the hero ever getting the pad in between.
TEST_F(CrawlingGrelTest, APossessedGrelEnteringALockerHandsThePadToTheNewGuard)
{
    BindCrawler(Fields(2, 1), 300, {Locker(400)});
    Kiv* hero = Hero(100);
    CrawlingGrel* g = MakeCrawler();
    Harness_StepFrames(2);
    gControlledCharacter = g;
    g->OnPossessed();
    EXPECT_EQ(g->currentMotion, M::Tremble);
    gMapManager.camera = 1;
    const CrawlerTrace take = Run(g, 40);
    ASSERT_GE(take.First(M::Recover), 0);
    EXPECT_EQ(take.Motions()[0], M::Tremble);
    EXPECT_NEAR(take.First(M::Recover), 35, 1) << "35 frames of trembling";
    EXPECT_EQ(Mood(), int16_t(MusicMood::Possession));
    Run(g, 16);
    // Crawl right onto the locker, then Up.
    PadScript_Start(PadScript_Parse("hold Right 200"));
    for (int f = 0; f < 200 && g->x < U(395); ++f) {
        Harness_StepFrames(1);
    }
    ASSERT_GE(g->x, U(395));
    PadScript_Start(PadScript_Parse("wait 40"));
    ASSERT_TRUE(RunUntil(g, M::Idle, 40));
    ASSERT_NE(g->FindLocker(), MapRecord());
    PadScript_Start(PadScript_Parse("wait 2; hold Up 3; wait 60"));
    Grel* made = nullptr;
    for (int f = 0; f < 60; ++f) {
        Harness_StepFrames(1);
        EXPECT_NE(gControlledCharacter, static_cast<GameObject*>(hero)) << "frame " << f;
        const std::vector<Grel*> guards = All<Grel>();
        if (!guards.empty()) {
            made = guards[0];
            break;
        }
    }
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(gControlledCharacter, made);
    EXPECT_EQ(made->brain, GrelBrain::Possessed);
    EXPECT_EQ(made->brainSubState, 4);
    EXPECT_TRUE(made->creatureFlags & CreatureFlag::Possessed);
    EXPECT_EQ(made->possessCamera, 1);
    Harness_StepFrames(3);
    EXPECT_EQ(gControlledCharacter, made) << "the crawler's end gives nothing back";
    EXPECT_TRUE(catcher->requests.empty());
}

// The pad while possessed: Up under a wall button presses it once at frame 8; Up with nothing there says speech 9;
// the words say their speeches (Word3 and Word4 swapped while a demo plays, as the scripts do).
TEST_F(CrawlingGrelTest, ThePadPressesButtonsAndSaysTheWords)
{
    CrawlingGrelButtonRecord button;
    button.switchId = 201;
    button.switchOp = 2;
    std::vector<PathRecordDesc> others;
    others.push_back(PathRecord_Of(MapRecordType::CrawlingGrelButton, MapRect{300, 160, 320, 175}, button));
    BindCrawler(Fields(2, 1), 300, std::move(others));
    ResourceHandle buttonArt = CreatureKit_MakeSlotArt(1057, 0, {{0, 408, 1}, {0, 420, 2}}, 0x13, {}, 20, 12);
    ASSERT_NE(buttonArt, nullptr);
    const MapRecord br = Find(MapRecordType::CrawlingGrelButton);
    auto* b = new CrawlingGrelButton(br, gPathData->IdFromRecord(br));
    Hero(100);
    CrawlingGrel* g = MakeCrawler();
    SwitchTable_Set(201, 0);
    Possess(g);
    ASSERT_EQ(g->currentMotion, M::Idle);
    ASSERT_EQ(g->FindButton(), b);
    PadScript_Start(PadScript_Parse("wait 2; hold Up 2; wait 40"));
    const CrawlerTrace t = Run(g, 40);
    const int act = t.First(M::Activate);
    ASSERT_GE(act, 0);
    EXPECT_EQ(SwitchTable_Get(201), 1) << "pressed once";
    EXPECT_EQ(g->buttonId, -1);
    EXPECT_EQ(g->currentMotion, M::Idle) << "the next motion after the press";

    // Away from the button: speech 9; then the words.
    b->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    struct Case
    {
        const char* script;
        int16_t note; // of the Grel speech table's program 25
    } cases[] = {{"hold Up 2", 58}, {"hold Word1 2", 60}, {"hold Word3 2", 61}, {"hold Word4 2", 57},
                 {"hold Word8 2", 38}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        sounds.calls.clear();
        PadScript_Start(PadScript_Parse(std::string("wait 2; ") + c.script + "; wait 30"));
        const CrawlerTrace s = Run(g, 30);
        EXPECT_TRUE(s.Has(M::Speak));
        EXPECT_EQ(sounds.CountNotes(25, c.note), 1);
        EXPECT_EQ(g->pendingSpeech, 255);
    }
}

// The release chant: held again for 30 frames it bursts the crawler, gives the pad back and asks for the place
// of the possession; let go earlier, the player keeps the Grel.
TEST_F(CrawlingGrelTest, TheReleaseChantBurstsItOnlyWhenHeldLongEnough)
{
    BindCrawler(Fields(2, 1), 300);
    Kiv* hero = Hero(100);
    CrawlingGrel* g = MakeCrawler();
    gMapManager.camera = 2;
    Possess(g);
    gMapManager.camera = 1; // the camera has moved on since
    PadScript_Start(PadScript_Parse("hold Chant 15; wait 20"));
    CrawlerTrace t = Run(g, 35);
    EXPECT_TRUE(t.Has(M::Tremble));
    EXPECT_EQ(g->currentMotion, M::Idle);
    EXPECT_EQ(gControlledCharacter, g);
    EXPECT_TRUE(Harness_IsLive(g));
    events->events.clear();
    PadScript_Start(PadScript_Parse("hold Chant 80"));
    t = Run(g, 80);
    EXPECT_FALSE(Harness_IsLive(g));
    EXPECT_EQ(gControlledCharacter, static_cast<GameObject*>(hero));
    ASSERT_FALSE(catcher->requests.empty());
    EXPECT_EQ(catcher->requests[0].camera, 2);
    EXPECT_EQ(events->Count(Event::GuardDied, g), 0) << "a burst by the chant posts nothing";
}

// Attackers, one table: what each does to a crawling Grel (the hero among them does nothing).
TEST_F(CrawlingGrelTest, WhatEachAttackerDoes)
{
    struct Case
    {
        const char* name;
        ObjectType attacker;
        int16_t start;
        int16_t brain, subState;
        int32_t health;
        bool guardDied;
        bool goneWithin60;
    } cases[] = {
        {"bullet", ObjectType::Bullet, 2, B::Dying, 2, 0, true, true},
        {"rock", ObjectType::FallingRock, 2, B::Dying, 2, 0, true, true},
        {"explosion", ObjectType::Explosion, 2, B::Dying, 2, 0, true, true},
        {"electric wall", ObjectType::ElectricWall, 2, B::WaitForSwitch, 0, U(1), false, false},
        {"baton on a sleeper", ObjectType::Grel, 0, B::Crawl, 10, U(1) - 8519, false, false},
        {"brak", ObjectType::Brak, 2, B::Dying, 4, 0, true, false},
        {"flash", ObjectType::PaletteFlash, 2, B::Dying, 3, 0, true, true},
        {"the hero", ObjectType::Kiv, 2, B::WaitForSwitch, 0, U(1), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BindCrawler(Fields(c.start, 1), 300);
        CrawlingGrel* g = MakeCrawler();
        Harness_StepFrames(1);
        events->events.clear();
        AnimatedObject* a = Attacker(c.attacker);
        EXPECT_EQ(g->TakeDamage(a), 1);
        EXPECT_EQ(g->brain, c.brain);
        EXPECT_EQ(g->brainSubState, c.subState);
        Harness_StepFrames(2);
        EXPECT_EQ(g->health, c.health);
        EXPECT_EQ(events->Count(Event::GuardDied, g), c.guardDied ? 1 : 0);
        if (c.attacker == ObjectType::Grel) {
            EXPECT_EQ(g->currentMotion, M::Hit);
        }
        int f = 0;
        while (f < 60 && Harness_IsLive(g)) {
            Harness_StepFrames(1);
            ++f;
        }
        EXPECT_EQ(!Harness_IsLive(g), c.goneWithin60);
        if (Harness_IsLive(g) && c.attacker == ObjectType::Brak) {
            EXPECT_LT(g->scale, U(1)) << "a bitten Grel fades";
        }
        Clear();
    }
}

// Blows of a guard's baton: each takes 0.13, the Grel recovers to full health between them; eight before it
// recovers kill it, with no event, and the killing blow answers 0.
TEST_F(CrawlingGrelTest, EightBatonBlowsBeforeItRecoversKillIt)
{
    BindCrawler(Fields(2, 1), 300);
    CrawlingGrel* g = MakeCrawler();
    Harness_StepFrames(1);
    AnimatedObject* baton = Attacker(ObjectType::Grel);
    EXPECT_EQ(g->TakeDamage(baton), 1);
    Run(g, 60);
    EXPECT_EQ(g->health, U(1)) << "recovered";
    events->events.clear();
    int16_t last = 1;
    int blows = 0;
    while (last == 1 && blows < 10) {
        last = g->TakeDamage(baton);
        ++blows;
    }
    EXPECT_EQ(blows, 8);
    EXPECT_EQ(last, 0);
    Run(g, 60);
    EXPECT_FALSE(Harness_IsLive(g));
    EXPECT_EQ(events->Count(Event::GuardDied, g), 0);
}

// A deadly drop: once, with the fall cry and GuardDied; a second drop record under it does nothing. Its record is
// marked done unless the record says it never is.
TEST_F(CrawlingGrelTest, ADeadlyDropKillsItOnce)
{
    for (int16_t neverDone : {int16_t(0), int16_t(1)}) {
        SCOPED_TRACE(neverDone);
        std::vector<PathRecordDesc> drops;
        drops.push_back(PathRecord_Plain(MapRecordType::DeadlyDrop, MapRect{300, 150, 330, 210}));
        drops.push_back(PathRecord_Plain(MapRecordType::DeadlyDrop, MapRect{300, 150, 330, 210}));
        CrawlingGrelRecord f = Fields(2, 1);
        f.neverDone = neverDone;
        BindCrawler(f, 300, std::move(drops));
        const MapRecord own = Find(MapRecordType::CrawlingGrel);
        CrawlingGrel* g = MakeCrawler();
        Harness_StepFrames(1);
        events->events.clear();
        g->OnMapRecords(Find(MapRecordType::DeadlyDrop));
        EXPECT_EQ(g->health, 0);
        EXPECT_EQ(g->brain, B::Dying);
        EXPECT_EQ(g->brainSubState, 5);
        Harness_StepFrames(2);
        EXPECT_EQ(events->Count(Event::GuardDied, g), 1);
        Run(g, 120);
        EXPECT_FALSE(Harness_IsLive(g));
        EXPECT_EQ(IsDone(own), neverDone == 0);
    }
}

// A possessed Grel whose pad went back to the hero (as his death gives it back) is no longer driven by it: the
// keys neither crawl it nor take it into a locker.
TEST_F(CrawlingGrelTest, APossessedGrelWithoutThePadIgnoresTheKeys)
{
    BindCrawler(Fields(2, 1), 380, {Locker(400)});
    Kiv* hero = Hero(100);
    CrawlingGrel* g = MakeCrawler();
    Possess(g);
    ASSERT_NE(g->FindLocker(), MapRecord());
    gControlledCharacter = hero;
    const int32_t at = g->x;
    const CrawlerTrace t = Run(g, 60, "hold Right 20; wait 5; hold Up 3; wait 30");
    EXPECT_FALSE(t.Has(M::Crawl));
    EXPECT_FALSE(t.Has(M::Activate));
    EXPECT_EQ(g->x, at);
    EXPECT_EQ(Find(MapRecordType::GrelLocker).state(), 0);
    EXPECT_TRUE(All<Grel>().empty());
}

// Falls off an edge: a short one lands and recovers with full health; one of more than 5 blocks bursts it
// without an event.
TEST_F(CrawlingGrelTest, AShortFallLandsAndALongOneBurstsIt)
{
    for (int16_t drop : {int16_t(60), int16_t(200)}) {
        SCOPED_TRACE(drop);
        floorLines = {{0, 100, 400, 100}, {0, int16_t(100 + drop), 740, int16_t(100 + drop)}};
        BindCrawler(Fields(2, 1), 340);
        CrawlingGrel* g = MakeCrawler();
        g->y = U(100);
        Harness_StepFrames(1);
        g->floorLine = gCollisionLines->GetLine(0);
        g->y = U(100);
        events->events.clear();
        SwitchTable_Set(kWake, 1);
        g->direction = 7; // no preference: no turn at first
        const CrawlerTrace t = Run(g, 200);
        EXPECT_TRUE(t.Has(M::Fall) || t.Has(M::FallStart));
        if (drop == 60) {
            EXPECT_TRUE(t.Has(M::Land));
            EXPECT_TRUE(t.Has(M::Recover));
            EXPECT_TRUE(Harness_IsLive(g));
            EXPECT_EQ(g->health, U(1));
        } else {
            EXPECT_FALSE(Harness_IsLive(g));
            EXPECT_EQ(events->Count(Event::GuardDied, g), 0);
        }
        Clear();
    }
}

// The controlled Grel before a wall: it never crawls into it, but bumps in place with a cry.
TEST_F(CrawlingGrelTest, AControlledGrelBumpsAtAWallInPlace)
{
    floorLines = {{0, kFloorY, 740, kFloorY}, {-5, 0, -5, kFloorY, 1}, {360, 0, 360, kFloorY, 2}};
    BindCrawler(Fields(2, 1), 335);
    Hero(100);
    CrawlingGrel* g = MakeCrawler();
    Possess(g);
    sounds.calls.clear();
    const int32_t before = g->x;
    const CrawlerTrace t = Run(g, 60, "hold Right 60");
    EXPECT_TRUE(t.Has(M::WallStart) || t.Has(M::WallBump));
    EXPECT_FALSE(t.Has(M::Crawl));
    for (const CrawlerRow& r : t.rows) {
        EXPECT_LE(r.x, before + U(13)) << "no further than the grid line";
    }
    EXPECT_GE(sounds.CountNotes(25, 65) + sounds.CountNotes(25, 68), 1) << "speech 13 or 14";
}

// Destroyed while it has the pad (its path left behind): the hero gets the pad back and the map is asked to go
// back to the place of possession; not when the coming level is 0.
TEST_F(CrawlingGrelTest, DestroyedWhileControlledItHandsThePadBack)
{
    for (int16_t comingLevel : {int16_t(1), int16_t(0)}) {
        SCOPED_TRACE(comingLevel);
        BindCrawler(Fields(2, 1), 300);
        Kiv* hero = Hero(100);
        CrawlingGrel* g = MakeCrawler();
        gMapManager.camera = 1;
        Possess(g);
        gMapManager.camera = 2;
        catcher->requests.clear();
        gMapManager.nextLevel = comingLevel;
        gMapManager.pending = 0;
        g->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
        EXPECT_EQ(gControlledCharacter, static_cast<GameObject*>(hero));
        EXPECT_EQ(gMapManager.pending != 0 || !catcher->requests.empty(), comingLevel != 0);
        gMapManager.pending = 0;
        gMapManager.nextLevel = -1;
        Clear();
    }
}

} // namespace

// A flying locker makes a flying guard where the crawler was, y 15 above it, its scale and facing: a crawler not
// taken over sends it up to its flight line; a possessed one hands it the pad at the faster control speeds.
TEST_F(CrawlingGrelTest, AFlyingLockerMakesAFlyingGuardRisingOrSteered)
{
    std::vector<KitMotionSet> sets;
    for (const FlyingGrelMotionDef& def : kFlyingGrelMotions) {
        sets.push_back({0, def.frameSet, def.frames});
    }
    ASSERT_NE(CreatureKit_MakeSlotArt(kFlyingGrelSlots[0].animId, 0, sets, 0x33, {}, 40, 40), nullptr);
    for (bool possessed : {false, true}) {
        SCOPED_TRACE(possessed ? "possessed" : "awake");
        BindCrawler(Fields(2, 1), 300, {Locker(400, MapRecordType::FlyingGrelLocker)});
        const MapRecord locker = Find(MapRecordType::FlyingGrelLocker);
        GameObject* made = gCrawlingGrelLinks.makeFlyingGrel(locker, gPathData->IdFromRecord(locker), Fx16(Units(390)), Fx16(Units(190)),
                                                             kFixedOne / 2, true, possessed, 1, 6, 2);
        auto* f = dynamic_cast<FlyingGrel*>(made);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->x, U(390));
        EXPECT_EQ(f->y, U(190));
        EXPECT_EQ(f->trueY, U(190));
        EXPECT_EQ(f->scale, kFixedOne / 2);
        EXPECT_TRUE(f->FacesLeft());
        if (possessed) {
            EXPECT_EQ(gControlledCharacter, made);
            EXPECT_EQ(f->brain, FlyingGrelBrain::Controlled);
            EXPECT_TRUE(f->creatureFlags & CreatureFlag::Possessed);
            EXPECT_EQ(f->possessPath, 6);
            EXPECT_EQ(f->maxSpeed, Math_FixedMul(0x58000, kFixedOne / 2));
        } else {
            EXPECT_NE(gControlledCharacter, made);
            EXPECT_EQ(f->brain, FlyingGrelBrain::RiseToLine);
        }
        gControlledCharacter = nullptr;
        Clear();
    }
}
