// The beast object on a bound path with the real hero: start kinds, damage and its deaths, falls, the quick-save
// record with its restore, the descent on a strand, and a beast the hero has taken over leading the pack.
#include "tests/creatures/SkellionWorld.h"

#include "effects/BloodSpray.h"
#include "engine/world/Grid.h"
#include "mechanisms/ClimbableWeb.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/records/ClimbableWebRecord.h"
#include "mechanisms/PullRingBase.h"
#include "mechanisms/WebStrand.h"
#include "engine/core/SpokenWord.h"
#include "engine/core/SwitchTable.h"
#include "engine/core/WordMemory.h"

#include <algorithm>
#include <cstring>

namespace {

using SkellionTest = SkellionWorld;

// An attacker of a given type and nothing else.
class Attacker : public GameObject
{
public:
    explicit Attacker(ObjectType kind, int16_t join = 0) : GameObject(join, 0) { type = uint16_t(kind); }
};

template <class T> int CountLive()
{
    int n = 0;
    for (GameObject* o : Harness_Objects()) {
        n += dynamic_cast<T*>(o) && !o->Has(ObjectFlag::Dead) ? 1 : 0;
    }
    return n;
}

// Start kinds 0-4 place and hide the beast and choose its brain; kinds 3 and 4 stand one block aside.
TEST_F(SkellionTest, StartKindsPlaceHideAndChooseTheBrain)
{
    struct Case
    {
        int16_t kind;
        int16_t brain;
        int32_t dx, dy;
        bool visible, possessable, facesLeft;
    } cases[] = {
        {0, SkellionBrain::Patrol, 0, 0, true, true, true},
        {1, SkellionBrain::DescendOnSwitch, 0, 0, true, false, true},
        {2, SkellionBrain::DescendOnWeb, 0, -20, false, false, true},
        {3, SkellionBrain::DescendOnWeb, -25, 0, false, false, false},
        {4, SkellionBrain::DescendOnWeb, 25, 0, false, false, true},
        {7, SkellionBrain::Patrol, 0, 0, true, true, true},
    };
    std::vector<std::pair<SkellionRecord, int16_t>> beasts;
    for (const Case& c : cases) {
        SkellionRecord f = Beast();
        f.startKind = c.kind;
        f.switchId = 40;
        beasts.push_back({f, int16_t(100 + 100 * (&c - cases))});
    }
    Bind(beasts);
    Kiv* hero = Hero(20);
    (void)hero;
    const std::vector<Skellion*> made = MakeBeasts();
    ASSERT_EQ(made.size(), std::size(cases));
    for (size_t i = 0; i < made.size(); ++i) {
        const Case& c = cases[i];
        const Skellion* s = made[i];
        const int32_t atX = U(100 + 100 * int32_t(i));
        EXPECT_EQ(s->brain, c.brain) << c.kind;
        // Placed on the grid of its camera.
        EXPECT_EQ(s->x, U(Grid_SnapX(kFixedOne, (atX >> 16) + c.dx))) << c.kind;
        if (c.dy != 0) {
            EXPECT_EQ(s->y, U(kFloorY - 10 + c.dy)) << c.kind;
        } else if (c.kind == 0) {
            EXPECT_LE(std::abs(s->y - U(kFloorY)), U(1)) << "cast down onto the floor";
            EXPECT_NE(s->floorLine, nullptr);
        }
        EXPECT_EQ((s->anim.flags & AnimFlag::Visible) != 0, c.visible) << c.kind;
        EXPECT_EQ((s->creatureFlags & CreatureFlag::Possessable) != 0, c.possessable) << c.kind;
        EXPECT_EQ(s->FacesLeft(), c.facesLeft) << c.kind << ": kinds 0-2 face the hero";
    }
}

// What each attacker does: blasts blow it apart, a lash takes 0.15 (the seventh kills, answering 0), a ring
// does nothing, anything else kills it at once with 50 drops of blood, after which it shrinks away in 90
// frames.
TEST_F(SkellionTest, DamageByAttackerAndTheDeathsThatFollow)
{
    struct Case
    {
        ObjectType attacker;
        int16_t answer;
        int32_t health;
        bool gibs, blood, goneAtOnce;
    } cases[] = {
        {ObjectType::Explosion, 1, 0, true, false, true},
        {ObjectType::BombExplosion, 1, 0, true, false, true},
        {ObjectType::Drill, 1, 0, true, false, true},
        {ObjectType::Zubble, 1, kFixedOne - 9830, false, false, false},
        {ObjectType::ExpandingRing, 0, kFixedOne, false, false, false},
        {ObjectType::Bullet, 1, 0, false, true, false},
    };
    for (const Case& c : cases) {
        Bind({{Beast(), 300}});
        Kiv* hero = Hero(60);
        Skellion* s = MakeBeast();
        Harness_StepFrames(2);
        Attacker a(c.attacker);
        const int dyingBefore = events->Count(Event::BeastDied, s);
        EXPECT_EQ(s->TakeDamage(&a), c.answer) << int(c.attacker);
        EXPECT_EQ(s->health, c.health) << int(c.attacker);
        EXPECT_EQ(c.gibs, s->Has(ObjectFlag::Dead) && !(s->anim.flags & AnimFlag::Visible)) << int(c.attacker);
        EXPECT_EQ(CountLive<BloodSpray>() > 0, c.blood) << int(c.attacker);
        EXPECT_EQ(s->Has(ObjectFlag::Dead), c.goneAtOnce) << int(c.attacker);
        if (c.blood) {
            EXPECT_EQ(s->brain, SkellionBrain::Dying);
            EXPECT_EQ(s->currentMotion, SkellionMotion::Dead);
            const int32_t scale0 = s->scale;
            Harness_StepFrames(11);
            EXPECT_EQ(s->scale, scale0) << "still for ten frames";
            Harness_StepFrames(10);
            EXPECT_LT(s->scale, scale0) << "then it shrinks";
            EXPECT_EQ(s->TakeDamage(&a), 1) << "a dead beast answers 1 at once";
            Harness_StepFrames(75);
            EXPECT_FALSE(Harness_IsLive(s)) << "gone 90 frames after its death";
        }
        Harness_StepFrames(1);
        EXPECT_GE(events->Count(Event::BeastDied, nullptr) - dyingBefore, c.health == 0 ? 1 : 0);
        (void)hero;
        Engine_DeleteAllObjects();
        events = new EventRecorder;
        catcher = new ChangeCatcher;
        gUpdateLastObject = catcher;
    }
}

// Seven lashes of a Zubble kill a full-health beast, and that seventh call answers 0; a free one that is lashed
// turns on the Zubble.
TEST_F(SkellionTest, SeventhLashKillsAndTheBeastTurnsOnTheZubble)
{
    Bind({{Beast(), 300}});
    Hero(60);
    Skellion* s = MakeBeast();
    Harness_StepFrames(2);
    Attacker zubble(ObjectType::Zubble);
    for (int lash = 1; lash <= 6; ++lash) {
        EXPECT_EQ(s->TakeDamage(&zubble), 1) << lash;
        EXPECT_EQ(s->brain, SkellionBrain::Hunt);
        EXPECT_EQ(s->targetId, zubble.id);
    }
    EXPECT_EQ(s->TakeDamage(&zubble), 0);
    EXPECT_EQ(s->health, 0);
    EXPECT_EQ(s->brain, SkellionBrain::Dying);
}

// A drop of 180 units is survived and one of 181 kills; a deadly drop record kills it where it falls.
TEST_F(SkellionTest, FallOf180IsSurvivedAnd181Kills)
{
    for (const int drop : {180, 181}) {
        Bind({{Beast(), 300}});
        Hero(60);
        Skellion* s = MakeBeast();
        Harness_StepFrames(1);
        s->LeavePlatform();
        s->floorLine = nullptr;
        s->y = U(kFloorY - drop);
        s->lastFloorY = s->y;
        s->currentMotion = SkellionMotion::Fall;
        s->fallDrag = 0;
        s->vx = s->vy = 0;
        BeastTrace t = Run(s, nullptr, "", 60, nullptr,
                           [s] { return s->currentMotion != SkellionMotion::Fall; });
        EXPECT_LE(std::abs(s->y - U(kFloorY)), U(1)) << drop;
        if (drop == 180) {
            EXPECT_EQ(s->currentMotion, SkellionMotion::Land);
            EXPECT_GT(s->health, 0);
        } else {
            EXPECT_EQ(s->currentMotion, SkellionMotion::Dead);
            EXPECT_EQ(s->brain, SkellionBrain::Dying);
            EXPECT_EQ(CountLive<BloodSpray>(), 1);
        }
        Engine_DeleteAllObjects();
        events = new EventRecorder;
        catcher = new ChangeCatcher;
        gUpdateLastObject = catcher;
    }
}

// The record round trip: a hunting beast saved and rebuilt from its record has every saved field back, and its
// next update finds its prey again by the original id; records that name no beast make nothing, and values out
// of range are brought into it.
TEST_F(SkellionTest, SaveRecordRoundTripAndBadRecords)
{
    Bind({{Beast(12, 200), 380}, {Beast(), 430}});
    Kiv* hero = Hero(150);
    std::vector<Skellion*> pack = MakeBeasts();
    Harness_StepFrames(25);
    Skellion* s = pack[0];
    ASSERT_EQ(s->brain, SkellionBrain::Hunt);
    s->bufferedInput = PadBit::Jump | PadBit::Right;
    s->idleTimer = 777;
    s->fallDrag = 0x4CCC;
    std::vector<uint8_t> saved(kSkellionSaveRecordSize, 0xEE);
    ASSERT_EQ(s->WriteSaveRecord(saved.data()), kSkellionSaveRecordSize);
    const int32_t x = s->x, y = s->y, health = s->health, timer = s->brainTimer, chase = s->chaseUntil;
    const int16_t brain = s->brain, sub = s->brainSubState, motion = s->currentMotion, next = s->nextMotion;
    const int16_t frame = s->anim.frameIndex;
    const bool left = s->FacesLeft();
    s->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    ASSERT_FALSE(Harness_IsLive(s));

    ASSERT_EQ(Skellion_Restore(saved.data(), saved.size()), kSkellionSaveRecordSize);
    Skellion* r = nullptr;
    for (GameObject* o : Harness_ObjectsOfType(ObjectType::Skellion)) {
        if (o != pack[1]) {
            r = static_cast<Skellion*>(o);
        }
    }
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->x, x);
    EXPECT_EQ(r->y, y);
    EXPECT_EQ(r->health, health);
    EXPECT_EQ(r->brain, brain);
    EXPECT_EQ(r->brainSubState, sub);
    EXPECT_EQ(r->brainTimer, timer);
    EXPECT_EQ(r->chaseUntil, chase);
    EXPECT_EQ(r->currentMotion, motion);
    EXPECT_EQ(r->nextMotion, next);
    EXPECT_EQ(r->anim.frameIndex, frame);
    EXPECT_EQ(r->FacesLeft(), left);
    EXPECT_EQ(r->idleTimer, 777);
    EXPECT_EQ(r->fallDrag, 0x4CCC);
    EXPECT_EQ(r->bufferedInput, PadBit::Jump | PadBit::Right);
    EXPECT_TRUE(r->creatureFlags & CreatureFlag::Possessable);
    std::vector<uint8_t> again(kSkellionSaveRecordSize, 0);
    ASSERT_EQ(r->WriteSaveRecord(again.data()), kSkellionSaveRecordSize);
    r->Update();
    EXPECT_EQ(r->targetId, hero->id) << "the prey found again by its original id";

    // A dead beast writes nothing.
    r->creatureFlags |= CreatureFlag::Dead;
    EXPECT_EQ(r->WriteSaveRecord(again.data()), 0);

    const size_t count = Harness_ObjectsOfType(ObjectType::Skellion).size();
    struct Bad
    {
        const char* what;
        size_t at;
        uint32_t value;
        int bytes;
    } bad[] = {
        {"record id of no record", 60, 12345, 4},
        {"record id of the hero's record", 60, 0, 4},
    };
    for (const Bad& b : bad) {
        std::vector<uint8_t> broken = saved;
        std::memcpy(&broken[b.at], &b.value, size_t(b.bytes));
        EXPECT_EQ(Skellion_Restore(broken.data(), broken.size()), kSkellionSaveRecordSize) << b.what;
        EXPECT_EQ(Harness_ObjectsOfType(ObjectType::Skellion).size(), count) << b.what;
    }
    EXPECT_EQ(Skellion_Restore(saved.data(), 60), kSkellionSaveRecordSize) << "short";
    EXPECT_EQ(Harness_ObjectsOfType(ObjectType::Skellion).size(), count);

    // Out of range: a brain past the table patrols, a motion past it stands.
    std::vector<uint8_t> wild = saved;
    const int32_t brainOut = 10, motionOut = 44;
    std::memcpy(&wild[80], &brainOut, 4);
    std::memcpy(&wild[36], &motionOut, 2);
    std::memcpy(&wild[48], &motionOut, 2);
    Skellion_Restore(wild.data(), wild.size());
    const std::vector<GameObject*> all = Harness_ObjectsOfType(ObjectType::Skellion);
    ASSERT_EQ(all.size(), count + 1);
    auto* w = static_cast<Skellion*>(all.back());
    EXPECT_EQ(w->brain, SkellionBrain::Patrol);
    EXPECT_EQ(w->currentMotion, SkellionMotion::Stand);
}

// The strand a beast hangs from: the game's WebStrand, found by the id the beast keeps.
WebStrand* StrandOf(const Skellion* s)
{
    GameObject* o = s->webStrandId != -1 && gObjectIds ? gObjectIds->Find(s->webStrandId) : nullptr;
    return dynamic_cast<WebStrand*>(o);
}

// A beast saved while it hangs from a strand gets a new strand, 20 to 10 units above its feet, on its first
// update after the load; its destruction takes the strand away.
TEST_F(SkellionTest, StrandIsSpunAgainAfterALoad)
{
    SkellionRecord f = Beast();
    f.startKind = 1;
    f.switchId = 41;
    Bind({{f, 300}});
    Hero(60);
    Skellion* s = MakeBeast();
    Harness_StepFrames(2);
    EXPECT_EQ(s->webStrandId, -1) << "no strand before its switch";
    SwitchTable_Set(41, 1);
    Harness_StepFrames(2);
    WebStrand* strand = StrandOf(s);
    ASSERT_NE(strand, nullptr) << "a real strand is spun";
    EXPECT_EQ(strand->type, uint16_t(ObjectType::Rope));
    EXPECT_EQ(strand->top, (s->y >> 16) - 20);
    EXPECT_EQ(strand->bottom, (s->y >> 16) - 10);
    EXPECT_EQ(strand->ropeX, s->x >> 16);
    std::vector<uint8_t> saved(kSkellionSaveRecordSize, 0);
    ASSERT_EQ(s->WriteSaveRecord(saved.data()), kSkellionSaveRecordSize);
    s->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    EXPECT_TRUE(!Harness_IsLive(strand) || strand->Has(ObjectFlag::Dead)) << "the strand goes with its beast";
    Skellion_Restore(saved.data(), saved.size());
    auto* r = static_cast<Skellion*>(Harness_ObjectsOfType(ObjectType::Skellion).back());
    r->Update();
    WebStrand* again = StrandOf(r);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->ropeX, r->x >> 16);
    EXPECT_EQ(again->top, (r->y >> 16) - 20);
    EXPECT_EQ(again->bottom, (r->y >> 16) - 10);
    SwitchTable_Set(41, 0);
}

// A switch descender waits for its switch, drops descendDelay frames later, bobs on its strand (speeding up to
// 8 units a frame, slowing to -1) until it lands, and then patrols. The strand hangs from where it started, its
// bottom following the beast down; once the beast stands, the strand draws itself up 8 units a frame and goes.
TEST_F(SkellionTest, SwitchDescenderDropsBobsAndLands)
{
    SkellionRecord f = Beast();
    f.startKind = 1;
    f.switchId = 42;
    f.descendDelay = 12;
    // The beast hangs high above a floor 300 units lower.
    Bind({{f, 300}}, {}, {{0, 500, 740, 500}, {0, 190, 740, 190, 3}});
    Hero(60);
    Skellion* s = MakeBeast();
    s->floorLine = nullptr;
    s->y = U(150);
    Harness_StepFrames(20);
    EXPECT_EQ(s->brainSubState, 1) << "waits for its switch";
    SwitchTable_Set(42, 1);
    WebStrand* strand = nullptr;
    int16_t strandTop = 0;
    int32_t worstLag = 0;
    BeastTrace t = Run(s, nullptr, "", 400, nullptr, [&] {
        if (!strand && (strand = StrandOf(s)) != nullptr) {
            strandTop = strand->top;
        }
        if (strand && s->currentMotion == SkellionMotion::WebDescend) {
            worstLag = std::max(worstLag, ((s->y >> 16) - 10) - strand->bottom);
            EXPECT_EQ(strand->y, strand->bottom * kFixedOne);
        }
        return s->brain == SkellionBrain::Patrol;
    });
    ASSERT_NE(strand, nullptr);
    EXPECT_EQ(strandTop, 150 - 20);
    EXPECT_LE(worstLag, 9) << "the strand's bottom follows the beast within a frame's drop";
    const int drop = t.First(SkellionMotion::WebDescend);
    ASSERT_NE(drop, -1);
    EXPECT_GE(drop, 12);
    EXPECT_LE(drop, 14);
    int32_t fastest = 0, slowest = 0;
    bool slowedAfterFastest = false;
    for (size_t i = size_t(drop) + 1; i < t.rows.size(); ++i) {
        const int32_t vy = t.rows[i].y - t.rows[i - 1].y;
        if (t.rows[i].motion != SkellionMotion::WebDescend) {
            break;
        }
        fastest = std::max(fastest, vy);
        slowest = std::min(slowest, vy);
        slowedAfterFastest = slowedAfterFastest || (fastest >= U(8) && vy < fastest);
    }
    EXPECT_GE(fastest, U(8));
    EXPECT_LE(fastest, U(8) + kFixedOne / 2);
    EXPECT_TRUE(slowedAfterFastest);
    EXPECT_GE(slowest, -U(2));
    EXPECT_EQ(s->brain, SkellionBrain::Patrol);
    EXPECT_EQ(s->y, U(500));
    EXPECT_EQ(s->webStrandId, -1);
    ASSERT_TRUE(Harness_IsLive(strand));
    EXPECT_NE(strand->retract, 0) << "drawn back up, not cut";
    const int16_t bottom = strand->bottom;
    EXPECT_GE(bottom, 500 - 10 - 9);
    Harness_StepFrames(1);
    ASSERT_TRUE(Harness_IsLive(strand));
    EXPECT_EQ(strand->bottom, bottom - 8);
    int frames = 1;
    while (Harness_IsLive(strand) && !strand->Has(ObjectFlag::Dead) && frames < 100) {
        Harness_StepFrames(1);
        ++frames;
    }
    EXPECT_EQ(frames, (bottom - strandTop + 7) / 8) << "gone in the frame its bottom reaches its top";
    SwitchTable_Set(42, 0);
}

// A beast the hero has taken over climbs a web with Up and Down: the web's pulse stops and its thread wobbles
// around the beast's height, frame by frame, and settles within 7 frames once the beast hangs still.
TEST_F(SkellionTest, ClimbingBeastMovesTheWeb)
{
    ASSERT_NE(CreatureKit_MakeSlotArt(312, 0, {{0, 1632, 1}}, 3), nullptr); // the web's pulse
    constexpr int16_t kWebX = 400, kWebTop = 40;
    ClimbableWebRecord webFields;
    Bind({{Beast(), 300}},
         {PathRecord_Of(MapRecordType::ClimbableWeb, MapRect{kWebX - 10, kWebTop + 10, kWebX, kWebTop + 20}, webFields)},
         {{0, kFloorY, 740, kFloorY}, {-5, 0, -5, kFloorY, 1}, {745, 0, 745, kFloorY, 2},
          {kWebX, kWebTop, kWebX, kFloorY - 30, uint8_t(LineType::Track)}});
    Kiv* hero = Hero(60);
    hero->creatureFlags |= CreatureFlag::Invisible;
    Skellion* s = MakeBeast();
    ClimbableWeb* web = nullptr;
    for (int16_t cell = 0; cell < 2; ++cell) {
        for (MapRecord r = gPathData->FirstRecordOfCell(cell, 0); r; r = gPathData->NextRecord(r)) {
            if (r.type() == MapRecordType::ClimbableWeb) {
                web = new ClimbableWeb(r, gPathData->IdFromRecord(r));
            }
        }
    }
    ASSERT_NE(web, nullptr);
    ASSERT_FALSE(web->Has(ObjectFlag::Dead));
    Harness_StepFrames(2);
    gControlledCharacter = s;
    s->OnPossessed();
    CollisionLine* track = nullptr;
    Fixed16 hx, hy;
    ASSERT_TRUE(gCollisionLines->Raycast(Fx16(Units(kWebX - 5)), Fx16(Units(120)), Fx16(Units(kWebX + 5)),
                                         Fx16(Units(120)), &track, &hx, &hy, LineType_Mask(uint32_t(LineType::Track))));
    s->x = U(kWebX);
    s->y = U(120);
    s->vx = s->vy = 0;
    s->floorLine = track;
    s->currentMotion = SkellionMotion::WebHang;
    s->nextMotion = -1;
    const BeastTrace up = Run(s, hero, "hold Up 10", 10);
    ASSERT_FALSE(up.rows.empty());
    EXPECT_LT(s->y, U(120) - U(20)) << "climbed up the web";
    EXPECT_EQ(web->climberTimer, 6) << "the pulse moved to the beast this frame";
    EXPECT_EQ(web->climberY, s->y >> 16);
    bool wobbles = false;
    for (int32_t c = web->bottom; c > web->top; c -= web->segmentHeight) {
        wobbles = wobbles || web->SegmentX(c) != web->x;
    }
    EXPECT_TRUE(wobbles) << "the thread bends around the climber";
    const int16_t before = s->currentMotion;
    Run(s, hero, "hold Down 6", 6);
    EXPECT_EQ(web->climberY, s->y >> 16) << "and follows it down";
    EXPECT_NE(before, SkellionMotion::Fall);
    Harness_StepFrames(8);
    EXPECT_EQ(web->climberTimer, 0) << "still again once the beast hangs still";
    EXPECT_EQ(web->SegmentX(web->top + 30), web->x);
}

// With the developer's free move on, a beast the hero has taken over flies with the pad: 4 units a frame on each
// held axis, x three times and y twice as fast with Run, off any floor, kept inside the path.
TEST_F(SkellionTest, FreeMoveFliesTheControlledBeast)
{
    Bind({{Beast(), 300}});
    Kiv* hero = Hero(60);
    hero->creatureFlags |= CreatureFlag::Invisible;
    Skellion* s = MakeBeast();
    Harness_StepFrames(2);
    gControlledCharacter = s;
    s->OnPossessed();
    Harness_StepFrames(1);
    gKivFreeMove = 1;
    const PathInfo* keepInfo = gMapManager.pathInfo;
    PathInfo extent{};
    extent.right = 740;
    extent.bottom = 260;
    gMapManager.pathInfo = &extent;
    const struct
    {
        const char* script;
        int32_t dx, dy;
    } cases[] = {{"hold Right+Up 6", 4, -4}, {"hold Left 6", -4, 0}, {"hold Down+Run 6", 0, 8},
                 {"hold Left+Run 6", -12, 0}, {"wait 6", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const BeastTrace t = Run(s, hero, c.script, 6);
        ASSERT_EQ(t.rows.size(), 6u);
        // The pad is read a frame late: the steps of the middle frames.
        for (size_t i = 2; i < 5; ++i) {
            EXPECT_EQ(t.rows[i].x - t.rows[i - 1].x, U(c.dx));
            EXPECT_EQ(t.rows[i].y - t.rows[i - 1].y, U(c.dy));
            EXPECT_EQ(t.rows[i].motion, SkellionMotion::Fall);
        }
        EXPECT_EQ(s->floorLine, nullptr);
    }
    Run(s, hero, "hold Up 100", 100);
    EXPECT_EQ(s->y, 0) << "kept inside the path";
    gKivFreeMove = 0;
    gMapManager.pathInfo = keepInfo;
}

// The hero takes a beast over: its health is 1.0 after 30 frames; his "howdy" makes the nearest free beast in
// front of it answer and follow; with "ihr alle!" all of them follow, answering 0, 5 and 10 frames apart.
TEST_F(SkellionTest, PossessedLeaderGreetsAndThePackFollows)
{
    Bind({{Beast(), 200}, {Beast(), 290}, {Beast(), 330}, {Beast(), 360}});
    Kiv* hero = Hero(30);
    std::vector<Skellion*> beasts = MakeBeasts();
    ASSERT_EQ(beasts.size(), 4u);
    Skellion* leader = beasts[0];
    leader->anim.flags &= uint16_t(~AnimFlag::FlipX);
    hero->creatureFlags |= CreatureFlag::Invisible; // the free ones do not hunt him meanwhile
    gControlledCharacter = leader;
    leader->OnPossessed();
    leader->health = kFixedOne / 4;
    Harness_StepFrames(31);
    EXPECT_EQ(leader->health, kFixedOne) << "1.0 after 30 frames";
    for (Skellion* s : beasts) {
        if (s != leader) {
            s->brain = SkellionBrain::Patrol;
            s->brainSubState = 12;
            s->idleTimer = gFrameCounter + 1000;
        }
    }
    Harness_StepFrames(3);
    if (!gWordMemory) {
        gWordMemory = new WordMemory();
    }
    gWordMemory->PushWord(uint8_t(SpokenWord::SkellionHowdy));
    Harness_StepFrames(1);
    int following = 0;
    for (Skellion* s : beasts) {
        following += s != leader && s->brain == SkellionBrain::FollowLeader ? 1 : 0;
    }
    EXPECT_EQ(following, 1) << "only the chosen one answers howdy";
    EXPECT_EQ(beasts[1]->brain, SkellionBrain::FollowLeader) << "the nearest in front of the leader";

    for (Skellion* s : beasts) {
        if (s != leader && s->brain != SkellionBrain::FollowLeader) {
            s->brainSubState = 12;
        }
    }
    gWordMemory->PushWord(uint8_t(SpokenWord::SkellionAllOfYou));
    Harness_StepFrames(40);
    for (size_t i = 1; i < beasts.size(); ++i) {
        EXPECT_EQ(beasts[i]->brain, SkellionBrain::FollowLeader) << i;
    }
    // Following, they answer his next greeting one after the other, 5 frames apart.
    gSkellionAnswerIndex = 0;
    gWordMemory->PushWord(uint8_t(SpokenWord::SkellionHowdy));
    // The frame each one's answer is due.
    std::vector<int32_t> answered;
    std::vector<int16_t> before(beasts.size(), -1);
    for (int f = 0; f < 30; ++f) {
        Harness_StepFrames(1);
        for (size_t i = 1; i < beasts.size(); ++i) {
            if (before[i] != 10 && beasts[i]->brainSubState == 10) {
                answered.push_back(beasts[i]->brainTimer);
            }
            before[i] = beasts[i]->brainSubState;
        }
    }
    ASSERT_EQ(answered.size(), 3u);
    std::sort(answered.begin(), answered.end());
    EXPECT_EQ(answered[1] - answered[0], 5);
    EXPECT_EQ(answered[2] - answered[0], 10);
}


// A ring whose pull the test ends.
class FakeRing : public PullRingBase
{
public:
    FakeRing() { type = uint16_t(ObjectType::PullRing); }
    int16_t Pull(GameObject*) override { return 1; }
    int16_t IsFree() const override { return free ? 1 : 0; }
    void Release() override { ++released; }
    bool free = false;
    int released = 0;
};

// A beast on a pull ring hangs until the ring has been pulled, then lets go and drops. One whose leader was lost
// while it hung (back on patrol, never asking to fall) lets go all the same instead of holding the ring down.
TEST_F(SkellionTest, RingIsLetGoOnceItHasBeenPulledEvenWithoutALeader)
{
    Bind({{Beast(), 300}});
    Hero(60);
    Skellion* s = MakeBeast();
    Harness_StepFrames(2);
    auto* ring = new FakeRing;
    s->floorLine = nullptr;
    s->y -= U(40);
    s->pullRingId = ring->id;
    s->currentMotion = SkellionMotion::HangOnRing;
    s->brain = SkellionBrain::Patrol;
    s->brainSubState = 0;
    Harness_StepFrames(20);
    EXPECT_EQ(s->currentMotion, SkellionMotion::HangOnRing) << "hangs while the ring goes down";
    EXPECT_EQ(ring->released, 0);
    ring->free = true;
    Harness_StepFrames(1);
    EXPECT_NE(s->currentMotion, SkellionMotion::HangOnRing);
    EXPECT_EQ(ring->released, 1);
    EXPECT_EQ(s->pullRingId, -1);
    Harness_StepFrames(30);
    EXPECT_NE(s->floorLine, nullptr) << "dropped back onto the floor";
}


// The hero's chant takes a patrolling beast in view; a descender waiting for its switch cannot be taken.
TEST_F(SkellionTest, ChantTakesAPatrollingBeastButNotAWaitingDescender)
{
    SkellionRecord descender = Beast();
    descender.startKind = 1;
    descender.switchId = 43;
    Bind({{descender, 150}, {Beast(), 300}});
    Kiv* hero = Hero(60);
    const std::vector<Skellion*> beasts = MakeBeasts();
    Harness_StepFrames(2);
    EXPECT_EQ(hero->FindChantTarget(), beasts[1]);
    beasts[1]->creatureFlags &= uint16_t(~CreatureFlag::Possessable);
    EXPECT_EQ(hero->FindChantTarget(), nullptr);
}

} // namespace
