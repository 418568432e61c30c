// The hero through doors and wells on synthetic levels: the door trip and its arrival, a refusing door, the
// well jump's aim, a well throwing him up to a ledge, the express-well shortcut, and the lost arrivals.
#include "engine/core/SwitchTable.h"
#include "engine/render/CreatureShadow.h"
#include "engine/world/Grid.h"
#include "engine/world/records/DoorRecord.h"
#include "mechanisms/BirdPortal.h"
#include "hero/KivLinks.h"
#include "mechanisms/Door.h"
#include "tests/mechanisms/MechanismFixture.h"

// Its own namespace: the test programs compile their files in batches.
namespace kiv_doors_test {

namespace {

// Hero scales in 16.16: 1.0 for the near size and 0.5 for the small one.
constexpr int32_t kFull = 0x10000;
constexpr int32_t kHalf = 0x8000;

// Puts the hero on synthetic levels built from lines and map records, then calls his door, well
// and portal entry points directly and steps the engine. Helpers build floors and doors that lead
// back into the current map cell, so a trip never needs another level's data. Most tests record
// one trace row a frame and look up the first row of a motion.
class KivDoorsTest : public MechanismTest
{
protected:
    void SetUp() override
    {
        MechanismTest::SetUp();
        // The hero's remaining animation sets, from 2 up. A set that can't be made is a fatal
        // failure in SetUp, so the test body is not run with half his motions missing.
        for (int16_t set = 2; set < kKivAnimSetCount; ++set) {
            ASSERT_NE(HeroArt_MakeSet(set), nullptr);
        }
    }
    // A level line: both ends share y, and the type is stored as a byte.
    static PathLineDesc Floor(int16_t x1, int16_t x2, int16_t y, LineType type = LineType::Floor)
    {
        PathLineDesc l{x1, y, x2, y};
        l.type = uint8_t(type);
        return l;
    }
    // A door 40 units wide from y 130 to 210, so a floor at y 200 runs through it. Its middle is
    // left + 20: a door at 180 is entered at x 200, and one at 300 is left at x 320. Doors pair by
    // number: target on the one entered is matched against id on the others.
    static PathRecordDesc DoorAt(int16_t left, int16_t id, int16_t target, int16_t arrivalScale = 0,
                                 bool facesLeft = false)
    {
        DoorRecord r;
        // The place he is in, with a transition that is not forced: the map stays, as after the change.
        r.destinationLevel = gMapManager.level;
        r.destinationPath = gMapManager.path;
        r.destinationCamera = gMapManager.camera;
        r.transition = 1;
        r.doorId = id;
        r.targetDoorId = target;
        r.scale = arrivalScale;
        PathRecordDesc d = PathRecord_Of(MapRecordType::Door, MapRect{left, 130, int16_t(left + 40), 210}, r);
        // The facing is written by its byte offset; with 1 here, a hero arriving at this door
        // comes out facing left.
        d.U8(62, facesLeft ? 1 : 0);
        return d;
    }
    // Steps the given number of frames with no button held, so what follows is the motion's own
    // doing.
    HeroTrace RunFrames(Kiv* hero, int frames) { return Run(hero, "wait 1", frames); }
};

// Runs the whole trip twice, once for each scale word of the arrival door: 0 brings him out at
// full scale on layer 1, 1 at half scale on layer 0.
TEST_F(KivDoorsTest, OpenDoorLeadsToTheMatchingDoor)
{
    // With no fader class to restore the palette, the fader just goes.
    const auto savedRestore = gKivLinks.restoreFaderNow;
    gKivLinks.restoreFaderNow = nullptr;
    for (int16_t arrivalScale : {0, 1}) {
        // The floor is laid twice at the same height, as Floor and as BgFloor, so he has ground on
        // either layer. Door 1 leads to door 2; door 3 is there to be passed over, as its id
        // matches no target.
        const auto placed = Level({Floor(0, 740, 200), Floor(0, 740, 200, LineType::BgFloor)},
                                  {DoorAt(180, 1, 2), DoorAt(300, 2, 1, arrivalScale, true), DoorAt(60, 3, 1)});
        Kiv* hero = DropHero(kFull, 200, 180, 40);
        ASSERT_EQ(hero->currentMotion, KivMotion::Idle);
        std::vector<std::string> log;
        auto* fader = new RecordingObject(&log, "fader");
        // The hero refers to the fader by object id, not by pointer, and -1 means he has none.
        hero->faderId = fader->id;
        // State the trip has to undo: by the exit he is visible again, with both timers at 0 and
        // his health back from a quarter to full.
        hero->creatureFlags |= CreatureFlag::Invisible;
        hero->invisibilityEnd = 900;
        hero->powerExpiry = 700;
        hero->health = kFixedOne / 4;
        hero->healFrame = 100000;

        // The return value of 1 doesn't prove that he went in, since a closed door gives 1 too;
        // the motion checked next does.
        ASSERT_EQ(hero->StartDoorOrWell(Record(placed, 0), true), 1);
        ASSERT_EQ(hero->currentMotion, KivMotion::DoorEnter);
        bool hidden = false;
        HeroTrace trace;
        // Ends when he is idle again, or after 90 frames if the trip gets stuck. His visibility is
        // sampled each frame and latched, because he is hidden for part of the trip and shown
        // again by its end.
        for (int f = 0; f < 90 && !(f > 0 && hero->currentMotion == KivMotion::Idle); ++f) {
            Harness_StepFrames(1);
            trace.Record(hero, gFrameCounter);
            hidden = hidden || !(hero->anim.flags & AnimFlag::Visible);
        }
        EXPECT_TRUE(hidden);
        // Position, facing and health are taken from the first DoorExit row, so they must be right
        // as he appears, not some frames later.
        const int out = trace.First(KivMotion::DoorExit);
        ASSERT_GE(out, 0) << "scale word " << arrivalScale;
        const HeroTraceRow& r = trace.rows[size_t(out)];
        // Door 2 spans 300 to 340, so its middle is 320. The snap uses the scale he arrived with,
        // as the grid differs between the two scales.
        EXPECT_EQ(r.x, U(Grid_SnapX(hero->scale, 320))) << "the door's middle on his grid";
        EXPECT_NEAR(r.y, U(200), U(1));
        EXPECT_TRUE(r.facesLeft);
        EXPECT_EQ(r.health, kFixedOne);
        EXPECT_EQ(hero->scale, arrivalScale ? kHalf : kFull);
        EXPECT_EQ(hero->layer, arrivalScale ? 0 : 1);
        EXPECT_EQ(hero->powerExpiry, 0);
        EXPECT_EQ(hero->faderId, -1);
        EXPECT_EQ(hero->invisibilityEnd, 0);
        EXPECT_FALSE(hero->creatureFlags & CreatureFlag::Invisible);
        EXPECT_FALSE(Harness_IsLive(fader));
        // The arrival request must be used up, or he would be placed at the door again.
        EXPECT_EQ(gMapManager.arriveAtDoor, 0);
        EXPECT_EQ(hero->currentMotion, KivMotion::Idle);
        EXPECT_TRUE(hero->anim.flags & AnimFlag::Visible);
        // Removes this pass's hero before the next pass builds its own level and drops a new one.
        hero->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
    // The link is global, so it is put back for the tests that run after this one.
    gKivLinks.restoreFaderNow = savedRestore;
}

// An invisibility fader still at work when he arrives puts his palette back itself, at once.
TEST_F(KivDoorsTest, ArrivalAsksTheFaderToRestoreThePaletteAtOnce)
{
    // Static so that the lambda can reach it without a capture; cleared first because it outlives
    // a single run of the test.
    static std::vector<GameObject*> restored;
    restored.clear();
    const auto saved = gKivLinks.restoreFaderNow;
    gKivLinks.restoreFaderNow = [](GameObject* fader) { restored.push_back(fader); };
    const auto placed = Level({Floor(0, 740, 200)}, {DoorAt(180, 1, 2), DoorAt(300, 2, 1)});
    Kiv* hero = DropHero(kFull, 200, 180, 40);
    std::vector<std::string> log;
    auto* fader = new RecordingObject(&log, "fader");
    hero->faderId = fader->id;
    hero->creatureFlags |= CreatureFlag::Invisible;
    hero->invisibilityEnd = 900;
    ASSERT_EQ(hero->StartDoorOrWell(Record(placed, 0), true), 1);
    // Stops at the first DoorExit frame: the palette has to be restored by then, not during the
    // walk out.
    for (int f = 0; f < 90 && hero->currentMotion != KivMotion::DoorExit; ++f) {
        Harness_StepFrames(1);
    }
    gKivLinks.restoreFaderNow = saved;
    // Exactly one call, with his own fader.
    EXPECT_EQ(restored, std::vector<GameObject*>{fader});
    EXPECT_TRUE(Harness_IsLive(fader)) << "the fader ends itself once the palette is back";
    EXPECT_EQ(hero->faderId, -1);
    EXPECT_EQ(hero->invisibilityEnd, 0);
    EXPECT_FALSE(hero->creatureFlags & CreatureFlag::Invisible);
    // Here the hero leaves the fader alive, so the test has to end it itself.
    fader->flags |= ObjectFlag::Dead;
    hero->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
}

// A transition index outside the table of nine changes without a transition instead of reading past it.
TEST_F(KivDoorsTest, TransitionIndexOutsideTheTableStillLeadsThrough)
{
    // 9 is the first index past the table, -1 lies just below it and 300 far beyond it.
    for (int16_t index : {int16_t(9), int16_t(-1), int16_t(300)}) {
        SCOPED_TRACE(index);
        // Offset 50 holds the transition index, so this replaces the 1 that DoorAt wrote.
        const auto placed = Level({Floor(0, 740, 200)}, {DoorAt(180, 1, 2).S16(50, index), DoorAt(300, 2, 1)});
        Kiv* hero = DropHero(kFull, 200, 180, 40);
        ASSERT_EQ(hero->StartDoorOrWell(Record(placed, 0), true), 1);
        bool out = false;
        for (int f = 0; f < 90 && !out; ++f) {
            Harness_StepFrames(1);
            out = hero->currentMotion == KivMotion::DoorExit;
        }
        EXPECT_TRUE(out);
        EXPECT_EQ(hero->x, U(Grid_SnapX(hero->scale, 320))) << "at the matching door";
        hero->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

// Checks both answers of a closed door, to up merely held and to a fresh press, and then that
// opening the door changes CanEnterDoor at once, with no frame run in between.
TEST_F(KivDoorsTest, ClosedDoorGivesAShrug)
{
    ASSERT_NE(Mech_MakeAnim(2012, {{8692, 1}, {8704, 4}}), nullptr);
    DoorRecord r;
    r.switchId = 40;
    const auto placed = Level({Floor(0, 740, 200)}, {PathRecord_Of(MapRecordType::Door, {180, 130, 220, 210}, r)});
    Kiv* hero = DropHero(kFull, 200, 180, 40);
    // The switch is set before the door is built, because the door's state is checked straight
    // after its constructor.
    SwitchTable_Set(40, 1);
    auto* door = new Door(Record(placed, 0), Id(placed, 0));
    ASSERT_EQ(door->state, DoorState::Closed);
    EXPECT_EQ(hero->CanEnterDoor(hero->x), 0);
    EXPECT_EQ(hero->StartDoorOrWell(Record(placed, 0), false), 1);
    EXPECT_EQ(hero->currentMotion, KivMotion::Idle) << "held up alone does nothing";
    EXPECT_EQ(hero->StartDoorOrWell(Record(placed, 0), true), 1);
    EXPECT_EQ(hero->currentMotion, KivMotion::Shrug);
    door->SetOpen();
    EXPECT_EQ(hero->CanEnterDoor(hero->x), 1);
}

// Pins the launch velocity from 200,180 as raw 16.16 units a frame. With 100,180 he has 100 units
// to go left at 367326 / 65536, about 5.6 a frame, so some 17.8 frames; at half scale vy halves
// while vx stays the same. A target 80 units higher needs about 23.1 upwards instead of 16.1. A y
// of 0 with an x given counts as level: 150,0 is half as far as 100,180 and gets exactly half its
// vx.
TEST_F(KivDoorsTest, WellJumpAimInExactFixedPoint)
{
    Level({}, {});
    // Zero frames are run and the start point is passed in, so the empty level has no part in the
    // result.
    Kiv* hero = DropHero(kFull, 200, 180, 0);
    struct Case
    {
        int32_t scale;
        int16_t tx, ty;
        int32_t vx, vy;
    } cases[] = {
        // Below: the same upward speed whatever the drop.
        {kFull, 300, 300, 273522, -1055129},
        {kFull, 260, 200, 196509, -1055129},
        {kHalf, 300, 300, 218745, -527564},
        {kHalf, 260, 200, 196509, -527564},
        // Level, above, and no target.
        {kFull, 100, 180, -367326, -1054759},
        {kFull, 280, 100, 241132, -1514982},
        {kFull, 0, 0, 183238, -1054759},
        {kFull, 150, 0, -183663, -1054759},
        {kHalf, 100, 180, -367326, -527379},
        {kHalf, 280, 100, 211939, -934135},
        {kHalf, 0, 0, 91619, -527379},
    };
    for (const Case& c : cases) {
        hero->scale = c.scale;
        hero->AimWellJump(200, 180, c.tx, c.ty);
        EXPECT_EQ(hero->vx, c.vx) << "target " << c.tx << "," << c.ty << " scale " << c.scale;
        EXPECT_EQ(hero->vy, c.vy) << "target " << c.tx << "," << c.ty << " scale " << c.scale;
    }
}

// A well on the ground throws him up onto a ledge; a well on a high ledge throws him down without harm.
TEST_F(KivDoorsTest, WellThrowsHimToItsTarget)
{
    // A well standing on floorY, its target, and the x range of the floor he should land on. The
    // first case climbs 80 units to a ledge, the second drops 300, far enough to make the check
    // against Smash count.
    struct Case
    {
        std::vector<PathLineDesc> lines;
        int16_t floorY;
        int16_t tx, ty;
        int16_t landX1, landX2;
    } cases[] = {
        {{Floor(0, 300, 200), Floor(380, 520, 120)}, 200, 440, 120, 380, 520},
        {{Floor(100, 260, 100), Floor(0, 740, 400)}, 100, 500, 400, 300, 740},
    };
    for (const Case& c : cases) {
        // The well is 50 units high with its foot on the floor and its middle at x 200; the target
        // goes in at offsets 24 and 26.
        PathRecordDesc well = PathRecord_Plain(MapRecordType::Well, {180, int16_t(c.floorY - 50), 220, c.floorY});
        well.S16(24, c.tx).S16(26, c.ty);
        const auto placed = Level(c.lines, {well});
        // He lands beside the well, at 150, and is moved to its middle once he stands.
        Kiv* hero = DropHero(kFull, 150, int16_t(c.floorY - 20), 40);
        ASSERT_EQ(hero->currentMotion, KivMotion::Idle);
        hero->x = U(200);
        ASSERT_EQ(hero->StartDoorOrWell(Record(placed, 0), true), 1);
        const HeroTrace trace = RunFrames(hero, 120);
        EXPECT_GE(trace.First(KivMotion::InWell), 0);
        EXPECT_GE(trace.First(KivMotion::WellExit), 0);
        EXPECT_LT(trace.First(KivMotion::Smash), 0) << "a well jump never kills";
        EXPECT_EQ(hero->currentMotion, KivMotion::Idle);
        EXPECT_EQ(hero->health, kFixedOne);
        EXPECT_NEAR(hero->y, U(c.ty), U(1));
        // Landing anywhere on the target's floor will do; the exact x is not pinned, while y must
        // be within one unit.
        EXPECT_GE(hero->x, U(c.landX1));
        EXPECT_LE(hero->x, U(c.landX2));
        // He may have no shadow at all, but one that exists must be switched on again after the
        // well.
        EXPECT_TRUE(hero->shadow == nullptr || (hero->shadow->flags & CreatureShadow::Flag::Enabled));
        hero->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

// The express well names the current level, path and camera as its destination, so he goes
// straight to the arrival well without a map change, and that well then throws him to its own
// target.
TEST_F(KivDoorsTest, ExpressWellInTheSameCameraIsAShortcut)
{
    PathRecordDesc express = PathRecord_Plain(MapRecordType::ExpressWell, {180, 150, 220, 200});
    // Offset 20 is the well's own id, 28 to 32 the destination's level, path and camera, and 34
    // the id of the well to arrive at, here 2.
    express.S16(20, 1)
        .S16(28, gMapManager.level)
        .S16(30, gMapManager.path)
        .S16(32, gMapManager.camera)
        .S16(34, 2);
    PathRecordDesc arrival = PathRecord_Plain(MapRecordType::Well, {300, 150, 340, 200});
    arrival.S16(20, 2).S16(24, 460).S16(26, 200);
    const auto placed = Level({Floor(0, 740, 200)}, {express, arrival});
    Kiv* hero = DropHero(kFull, 150, 180, 40);
    hero->x = U(200);
    ASSERT_EQ(hero->StartDoorOrWell(Record(placed, 0), true), 1);
    EXPECT_EQ(hero->currentMotion, KivMotion::WellEnter2);
    const HeroTrace trace = RunFrames(hero, 120);
    const int travel = trace.First(KivMotion::ExpressWellTravel);
    ASSERT_GE(travel, 0);
    // The travel motion lasts a single frame: the very next row already has him inside the other
    // well.
    const HeroTraceRow& in = trace.rows[size_t(travel) + 1];
    EXPECT_EQ(in.motion, KivMotion::InWell);
    EXPECT_EQ(in.x, U(320)) << "at the arrival well's middle";
    EXPECT_EQ(hero->travelWellId, 2);
    EXPECT_GE(trace.First(KivMotion::WellExit), 0);
    EXPECT_EQ(hero->currentMotion, KivMotion::Idle);
    // The arrival well ends at x 340 and aims at 460, so an x beyond 400 shows that its throw was
    // carried out.
    EXPECT_GT(hero->x, U(400));
}

// Without the door or well he should arrive at, he is placed once and drops with a soft landing.
TEST_F(KivDoorsTest, MissingArrivalPlacesHimOnceAndLetsHimFallSoftly)
{
    {
        // No door has id 9, so the search for the arrival door comes up empty.
        const auto placed = Level({Floor(0, 740, 200)}, {DoorAt(180, 1, 9), DoorAt(60, 3, 1)});
        Kiv* hero = DropHero(kFull, 200, 180, 40);
        ASSERT_EQ(hero->StartDoorOrWell(Record(placed, 0), true), 1);
        const HeroTrace trace = RunFrames(hero, 100);
        const int fall = trace.First(KivMotion::FreeFall);
        ASSERT_GE(fall, 0);
        EXPECT_TRUE(trace.rows[size_t(fall)].kivFlags & KivFlag::SoftLanding);
        // The fallback is the first door record of the cell, here the one he entered, with its
        // middle at 200, and not door 3 at 80.
        EXPECT_EQ(trace.rows[size_t(fall)].x, U(Grid_SnapX(kFull, 200))) << "at the cell's first door";
        EXPECT_EQ(hero->currentMotion, KivMotion::Idle);
        EXPECT_EQ(hero->health, kFixedOne);
        hero->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
    {
        // The same for wells: the express well asks for well 5, and the level holds no other well.
        PathRecordDesc express = PathRecord_Plain(MapRecordType::ExpressWell, {180, 150, 220, 200});
        express.S16(28, gMapManager.level).S16(30, gMapManager.path).S16(32, gMapManager.camera).S16(34, 5);
        const auto placed = Level({Floor(0, 740, 200)}, {express});
        Kiv* hero = DropHero(kFull, 150, 180, 40);
        hero->x = U(200);
        ASSERT_EQ(hero->StartDoorOrWell(Record(placed, 0), true), 1);
        const HeroTrace trace = RunFrames(hero, 120);
        const int fall = trace.First(KivMotion::FreeFall);
        ASSERT_GE(fall, 0);
        EXPECT_TRUE(trace.rows[size_t(fall)].kivFlags & KivFlag::SoftLanding);
        EXPECT_EQ(hero->currentMotion, KivMotion::Idle) << "placed once, not every frame";
        EXPECT_EQ(hero->health, kFixedOne);
    }
}

// Calls the jump step by hand, once with the portal alive and once after it has died.
TEST_F(KivDoorsTest, VanishedPortalLetsTheJumpFallOn)
{
    const auto placed = Level({Floor(0, 740, 200)}, {PathRecord_Plain(MapRecordType::BirdPortal, MapRect{300, 150, 340, 200})});
    Kiv* hero = DropHero(kFull, 200, 180, 40);
    auto* portal = new BirdPortal(Record(placed, 0), Id(placed, 0));
    // Puts him in the middle of the jump: bound to the portal by id, at step 1 and already hidden.
    // The cast is there because ~ widens the flag to int.
    hero->portalId = portal->id;
    hero->portalJumpStep = 1;
    hero->anim.flags &= uint16_t(~AnimFlag::Visible);
    EXPECT_EQ(hero->JumpIntoPortal(), 1);
    // No frame is run after this, so the flag alone must be enough for the portal to count as
    // gone.
    portal->flags |= ObjectFlag::Dead;
    // A result of 0 ends the jump, and he must drop the id and become visible, or he would fall on
    // unseen.
    EXPECT_EQ(hero->JumpIntoPortal(), 0);
    EXPECT_EQ(hero->portalId, -1);
    EXPECT_TRUE(hero->anim.flags & AnimFlag::Visible);
}

} // namespace

} // namespace kiv_doors_test
