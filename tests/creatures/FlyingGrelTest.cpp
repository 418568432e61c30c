// The flying guard on a bound path with flight lines over a floor: placement on its line, the line flight with
// its chain ends and markers, firing spots, the hunt and its grenade, the take-over and the burst, damage by
// attacker, camera changes, the spawner, and the quick-save records with their restores.
#include "creatures/flying_grel/FlyingGrel.h"
#include "creatures/flying_grel/FlyingGrelSpawner.h"
#include "creatures/grel/Grel.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/input/PadInput.h"
#include "engine/sound/MusicController.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/PathData.h"
#include "hero/items/Grenade.h"
#include "tests/creatures/GrelWorld.h"
#include "tests/harness/CreatureKit.h"
#include "tests/harness/SaveBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace flying_grel_test {

namespace {

// Feet stand at y 200 and the flight line below runs at 80, so a guard on its line is 120 above
// the floor. Expected firing heights and rise distances in the tests are worked out from these two
// numbers.
constexpr int16_t kFloorY = 200;
constexpr int16_t kLineY = 80;

// A test describes the guard in a record, calls Bind to make a path holding that record, then Make
// to build the guard from it. The order matters: Make and RecordOf look in gPathData, and Track
// reads gCollisionLines, both of which Bind fills. Tests do not delete their guards;
// Engine_DeleteAllObjects clears them between cases.
class FlyingGrelTest : public HeroWorldTest
{
protected:
    void SetUp() override
    {
        HeroWorldTest::SetUp();
        // One set for each row of kFlyingGrelMotions, in the table's order, so the art has the
        // frames that each motion of the guard will ask for. It has to exist before a test makes
        // its first guard.
        std::vector<KitMotionSet> sets;
        for (const FlyingGrelMotionDef& def : kFlyingGrelMotions) {
            sets.push_back({0, def.frameSet, def.frames});
        }
        ASSERT_NE(CreatureKit_MakeSlotArt(kFlyingGrelSlots[0].animId, 0, sets, 0x33, {}, 40, 40), nullptr);
        ASSERT_NE(CreatureKit_MakeSlotArt(6005, 0, {{0, 1252, 4}}, 0x22), nullptr);
        // Starts the random sequence at the same place for each test, so that choices drawn from
        // it repeat from run to run.
        gRandomIndex = 0;
        gMapManager.camera = 1;
        ASSERT_EQ(Music_Create(), 1);
        catcher = new ChangeCatcher;
        gUpdateLastObject = catcher;
    }
    void TearDown() override
    {
        // Cleared before the base class tears the world down, so that the global does not go on
        // pointing at this test's object.
        gUpdateLastObject = nullptr;
        // The links are global and would otherwise carry what one test's guards left there into
        // the next test.
        gGrelLinks = GrelLinks{};
        Music_Destroy();
        // gPathData points into paths_, which is destroyed with the fixture after TearDown; the
        // global must let go of it first.
        gPathData = nullptr;
        HeroWorldTest::TearDown();
    }
    // The base settings, from which each test changes just the fields it is about. Equal pause
    // bounds leave no spread in the pause length, and the short delays keep the hunt within the
    // frame limits the tests set.
    static FlyingGrelRecord Fields()
    {
        FlyingGrelRecord f;
        f.startKind = 2; // at once
        f.topSpeed = 3;
        f.pauseMin = f.pauseMax = 30;
        f.grenadeSwitch = 1;
        f.grenadeDelay = 40;
        f.alertDelay = 10;
        f.lostPause = 20;
        return f;
    }
    static PathRecordDesc GuardAt(const FlyingGrelRecord& f, MapRect rect,
                                  MapRecordType type = MapRecordType::FlyingGrel)
    {
        return PathRecord_Of(type, rect, f);
    }
    // A rectangle whose diagonal crosses the flight line at x.
    static MapRect Crossing(int16_t x) { return MapRect{int16_t(x - 10), kLineY - 10, int16_t(x + 10), kLineY + 10}; }
    // Takes the type as a plain number, so that a case table can hold it. The box is 10 by 10
    // around the flight line: for x 300 it spans 295 to 305 and 75 to 85, and so covers the point
    // where the two default lines meet.
    static PathRecordDesc Marker(uint32_t type, int16_t x)
    {
        return PathRecord_Plain(MapRecordType(type), MapRect{int16_t(x - 5), kLineY - 5, int16_t(x + 5), kLineY + 5});
    }
    // The path with those records bound as current; a floor at kFloorY between walls, and the flight lines
    // given (default: two linked lines across y 80, 100-300 and 300-500), linked in order.
    void Bind(std::vector<PathRecordDesc> records,
              std::vector<KitLine> track = {{100, kLineY, 300, kLineY, 8}, {300, kLineY, 500, kLineY, 8}},
              std::vector<KitLine> extra = {})
    {
        // Static because the addresses of kInfo and kLines are passed on and the path bound here
        // is used long after this function returns.
        static constexpr PathLayout kLayout{750, 520, 8, 1024, 0, 0, 1};
        static constexpr PathInfo kInfo = PathInfo_FromLayout(kLayout);
        static constexpr CollisionInfo kLines = CollisionInfo_FromLayout(kLayout);
        PathDescription d;
        d.level = 1;
        d.path = 1;
        d.cameras = {{0, 0, 1, ""}, {1, 0, 2, ""}};
        d.records = std::move(records);
        std::string error;
        // Some tests bind several times. Each call adds a new buffer and a new PathData, and a
        // list leaves its older elements where they are, so pointers into earlier ones stay valid
        // until the fixture goes.
        pathBytes_.emplace_back();
        paths_.emplace_back();
        ASSERT_TRUE(PathWriter_WriteData(d, kInfo, kLines, &pathBytes_.back(), &error)) << error;
        ASSERT_TRUE(paths_.back().Bind(&kInfo, 1, 1, 1, pathBytes_.back().data(), pathBytes_.back().size()));
        // Made current before the records are looked up: RecordOf, Make and the tests' calls to
        // IdFromRecord go through this pointer.
        gPathData = &paths_.back();
        std::vector<KitLine> lines = {{0, kFloorY, 740, kFloorY}, {2, 0, 2, kFloorY, 1}, {745, 0, 745, kFloorY, 2}};
        firstTrack = int16_t(lines.size());
        lines.insert(lines.end(), track.begin(), track.end());
        lines.insert(lines.end(), extra.begin(), extra.end());
        CollisionLines* table = Lines(lines).Table();
        for (size_t i = 0; i < track.size(); ++i) {
            CollisionLine& l = table->lines[firstTrack + int(i)];
            const int dx = l.x2 - l.x1, dy = l.y2 - l.y1;
            // The length comes from the end points, as the guard's distance along a line is
            // compared with it: from 100 to 300 at one height it is 200.
            l.length = uint16_t(Math_Sqrt(uint32_t(dx * dx + dy * dy)));
            l.previous = int16_t(i == 0 ? -1 : firstTrack + int(i) - 1);
            l.next = int16_t(i + 1 == track.size() ? -1 : firstTrack + int(i) + 1);
        }
    }
    // Finds the record numbered n, from 0, among those of one type. The walk goes cell by cell, so
    // the numbering follows the cells and need not match the order given to Bind. With too few
    // records it returns an empty MapRecord, which tests false.
    static MapRecord RecordOf(MapRecordType type, int n = 0)
    {
        for (int cell = 0; cell < 2; ++cell) {
            for (MapRecord r = gPathData->FirstRecordOfCell(cell, 0); r; r = gPathData->NextRecord(r)) {
                // The type is compared first, so n is counted down for matching records alone:
                // with n 1 the first match lowers it to 0 and the second is returned.
                if (r.type() == type && n-- == 0) {
                    return r;
                }
            }
        }
        return MapRecord();
    }
    // Gives null when there is no such record, instead of building a guard from an empty one.
    static FlyingGrel* Make(int n = 0)
    {
        const MapRecord r = RecordOf(MapRecordType::FlyingGrel, n);
        return r ? new FlyingGrel(r, gPathData->IdFromRecord(r)) : nullptr;
    }
    CollisionLine* Track(int i) const { return gCollisionLines->GetLine(firstTrack + i); }
    // Steps frames until the guard is gone or the test holds; returns whether it held.
    template <typename Pred> bool RunUntil(FlyingGrel* g, int frames, Pred pred)
    {
        for (int f = 0; f < frames; ++f) {
            Harness_StepFrames(1);
            // A frame is stepped before the first check, so a condition that already holds still
            // costs one frame. Liveness is asked first because the predicates read the guard,
            // which may have been deleted during the step. The predicate can run twice in the same
            // frame, so it must not change anything.
            if (!Harness_IsLive(g) || pred()) {
                return Harness_IsLive(g) && pred();
            }
        }
        return false;
    }
    static std::vector<Grenade*> Grenades()
    {
        std::vector<Grenade*> out;
        for (GameObject* o : Harness_ObjectsOfType(ObjectType::Grenade)) {
            out.push_back(static_cast<Grenade*>(o));
        }
        return out;
    }

    ChangeCatcher* catcher = nullptr;
    // Set by Bind; until then Track would count from the floor line.
    int16_t firstTrack = 0;

private:
    std::list<std::vector<uint8_t>> pathBytes_;
    std::list<PathData> paths_;
};

TEST_F(FlyingGrelTest, PlacedOnTheLineItsRectangleCrossesOrAtTheRectangleWithoutOne)
{
    FlyingGrelRecord f = Fields();
    f.startKind = 1;
    f.startDelay = 25;
    // The first rectangle is 140 to 160 by 70 to 90 and its diagonal meets the line at y 80. The
    // second, 120 to 160 high, lies right of and below both flight lines, so that guard gets no
    // line and is placed at the middle of the rectangle's width and at its top: x 620, y 120.
    Bind({GuardAt(f, Crossing(150)), GuardAt(f, MapRect{600, 120, 640, 160})});
    FlyingGrel* onLine = Make(0);
    EXPECT_EQ(onLine->floorLine, Track(0));
    EXPECT_EQ(onLine->x, U(100)) << "at the line's start point";
    EXPECT_EQ(onLine->y, U(kLineY));
    // Distance counts from the line's start. The record stands at x 150, yet the guard begins at x
    // 100 with distance 0 and the full 200 ahead of it.
    EXPECT_EQ(onLine->distance, 0);
    EXPECT_EQ(onLine->length, U(200));
    EXPECT_EQ(onLine->nextLine, Track(1));
    EXPECT_EQ(onLine->previousLine, nullptr);
    EXPECT_TRUE(onLine->flightFlags & FlightFlag::NoPreviousLine);
    // Which way it looks and which way it flies are separate things: here it faces left while
    // Forward takes it right, towards the line's end at x 300.
    EXPECT_TRUE(onLine->FacesLeft());
    EXPECT_TRUE(onLine->flightFlags & FlightFlag::Forward) << "facing 0 heads for the end point";
    EXPECT_EQ(onLine->timer, 25);
    EXPECT_EQ(onLine->maxSpeed, U(3));
    EXPECT_TRUE(onLine->creatureFlags & CreatureFlag::Possessable);
    const int16_t pitch = onLine->voicePitch;
    // The pitch is picked from five steps of 45, and the test does not depend on which one came
    // up.
    EXPECT_TRUE(pitch == -90 || pitch == -45 || pitch == 0 || pitch == 45 || pitch == 90);

    FlyingGrel* free = Make(1);
    EXPECT_EQ(free->floorLine, nullptr);
    EXPECT_EQ(free->x, U(620));
    EXPECT_EQ(free->y, U(120));
    Harness_StepFrames(1);
    EXPECT_EQ(free->y, U(140) + free->bobOffset) << "drawn 20 below its flight point";
    // The 20 and the bob go into y alone. The flight position stays at 120, so the bob cannot add
    // up from frame to frame and make the guard drift.
    EXPECT_EQ(free->trueY, U(120));
}

TEST_F(FlyingGrelTest, PatrolAcceleratesOverTheLinkAndTurnsAtTheChainEnd)
{
    Bind({GuardAt(Fields(), Crossing(150))});
    FlyingGrel* g = Make();
    std::vector<int32_t> speeds;
    bool crossed = false;
    // Holds the distance from before each step, which the check of the overshoot needs: after the
    // step the guard's distance already counts from the start of the next line.
    int32_t before = g->distance;
    const CollisionLine* line = g->floorLine;
    for (int f = 0; f < 400 && g->brain != FlyingGrelBrain::Pause; ++f) {
        Harness_StepFrames(1);
        speeds.push_back(g->speed);
        if (g->floorLine != line) {
            // The overshoot goes on along the next line.
            EXPECT_EQ(g->floorLine, Track(1));
            // A guard at distance 198 that moves 3 ends 1 into the second line, 198 + 3 - 200.
            // Dropping the remainder at the link would make it stutter there.
            EXPECT_EQ(g->distance, before + speeds.back() - U(200));
            crossed = true;
            line = g->floorLine;
        }
        before = g->distance;
    }
    // The loop also ends after 400 frames, so this tells a guard that reached the end from one
    // that ran out of time.
    ASSERT_EQ(g->brain, FlyingGrelBrain::Pause);
    EXPECT_TRUE(crossed);
    EXPECT_EQ(speeds[1] - speeds[0], g->accelRate) << "accelerates by its rate";
    EXPECT_EQ(*std::max_element(speeds.begin(), speeds.end()), g->maxSpeed);
    EXPECT_EQ(g->speed, 0);
    // With a length of 200 and a top speed of 3 it must rest at distance 197 or beyond. On the
    // second line that is x 497 to 500, which is why trueX below is allowed to be 3 off.
    EXPECT_GE(g->distance, g->length - g->maxSpeed) << "rests within its top speed of the chain end";
    EXPECT_FALSE(g->flightFlags & FlightFlag::Forward) << "turned back for the way home";
    EXPECT_NEAR(g->trueX, U(500), U(3));
}

TEST_F(FlyingGrelTest, AMarkerAtALineEndLetsItOnOneWayOnly)
{
    struct Case
    {
        uint32_t marker;
        int16_t facing; // 0 heads right along the lines, 1 left
        bool passes;
    };
    for (const Case c : {Case{32, 0, true}, Case{45, 0, false}}) {
        SCOPED_TRACE(c.marker);
        // The old guard goes before Bind replaces the lines, since its floorLine points into the
        // table that it was made with.
        Engine_DeleteAllObjects();
        FlyingGrelRecord f = Fields();
        f.facing = c.facing;
        Bind({GuardAt(f, Crossing(150)), Marker(c.marker, 300)});
        FlyingGrel* g = Make();
        EXPECT_EQ(g->endMarker, int16_t(c.marker));
        // Waits for whichever comes first, going over to the second line or pausing at the link,
        // so that one loop serves both outcomes and the next check can tell them apart.
        const bool reached = RunUntil(g, 300, [&] { return g->floorLine == Track(1) || g->brain == FlyingGrelBrain::Pause; });
        ASSERT_TRUE(reached);
        EXPECT_EQ(g->floorLine == Track(1), c.passes);
        if (!c.passes) {
            EXPECT_GE(g->distance, g->length - g->maxSpeed);
        }
    }
    // Coming back leftwards over the 32 marker it turns there.
    Engine_DeleteAllObjects();
    FlyingGrelRecord f = Fields();
    f.facing = 1;
    Bind({GuardAt(f, Crossing(400)), Marker(32, 300)}, {{300, kLineY, 100, kLineY, 8}, {500, kLineY, 300, kLineY, 8}});
    // The lines run leftwards here: start at 500 of the second, the link at 300.
    FlyingGrel* g = Make();
    ASSERT_EQ(g->floorLine, Track(1));
    // The line starts at x 500, where no marker stands, and ends at 300, where the marker is.
    EXPECT_EQ(g->startMarker, 0);
    EXPECT_EQ(g->endMarker, 32);
    g->flightFlags |= FlightFlag::Forward;
    ASSERT_TRUE(RunUntil(g, 300, [&] { return g->floorLine == Track(0) || g->brain == FlyingGrelBrain::Pause; }));
    EXPECT_EQ(g->brain, FlyingGrelBrain::Pause) << "a 32 marker turns back a guard flying left";
}

TEST_F(FlyingGrelTest, FiringSpotsBesideTheIntruder)
{
    // A level line from x 100 to 500, a steep one that falls from y 20 to 190 while moving 5
    // sideways, and a short piece of floor at y 100 below the first.
    Bind({GuardAt(Fields(), Crossing(150))}, {{100, kLineY, 500, kLineY, 8}, {600, 20, 605, 190, 8}},
         {{250, 100, 290, 100, 0}});
    FlyingGrel* g = Make();
    Kiv* hero = DropHero(kFixedOne, 300, kFloorY - 20, 40);
    gControlledCharacter = hero;
    struct Case
    {
        int16_t heroX;
        int32_t distance;
        bool found;
        int32_t want;
    };
    // Spots at hero x - 80 and + 80 along the line from x 100; the nearer to the guard's distance wins, the right
    // one on a tie; a floor under a spot (the one at 250-290) rules that spot out, a floor under the hero alone
    // does not.
    for (const Case c : {Case{300, 0, true, U(120)}, Case{300, U(400), true, U(280)}, Case{300, U(200), true, U(280)},
                         Case{150, 0, true, U(130)}, Case{560, 0, true, U(380)}, Case{650, 0, false, 0},
                         Case{350, 0, true, U(330)}, Case{270, 0, true, U(90)}}) {
        SCOPED_TRACE(c.heroX);
        hero->x = U(c.heroX);
        g->distance = c.distance;
        // A value that no spot can have, so that a result left from the case before cannot pass
        // for a new one.
        g->targetDistance = -1;
        // Hero at 300: the spots are x 220 and 380, distances 120 and 280; a guard at 200 is 80
        // from both and takes 280. At 150 the left spot, 70, is off the line and 230 remains. At
        // 650 both 570 and 730 are past its end. At 350 the spot at 270 is over the short floor,
        // so 430 is taken though it is farther. At 270 the spots are 190 and 350, both clear of
        // that floor.
        EXPECT_EQ(g->FindFiringSpot(Track(0), 1), c.found ? 1 : 0);
        if (c.found) {
            EXPECT_EQ(g->targetDistance, c.want);
        }
    }
    // The steep line offers a spot only within 120 of its start x, 40 above the hero's feet.
    hero->x = U(650);
    hero->y = U(kFloorY);
    EXPECT_EQ(g->FindFiringSpot(Track(1), 1), 1);
    // The hero's feet are at 200, so the spot is at y 160, and the line starts at y 20: distance
    // 140. On so steep a line height and distance along it are taken as the same.
    EXPECT_EQ(g->targetDistance, U(kFloorY - 40 - 20));
    hero->x = U(730);
    // Hero x 730 is 130 from the line's start at 600, over the limit of 120; the 650 above was 50
    // away.
    EXPECT_EQ(g->FindFiringSpot(Track(1), 1), 0);
    gControlledCharacter = hero;
}

TEST_F(FlyingGrelTest, ItSeesTheHeroHuntsToASpotAndLobsAGrenade)
{
    FlyingGrelRecord f = Fields();
    f.facing = 1; // faces right, towards the hero
    Bind({GuardAt(f, Crossing(150))}, {{100, kLineY, 600, kLineY, 8}});
    FlyingGrel* g = Make();
    Kiv* hero = DropHero(kFixedOne, 420, kFloorY - 20, 40);
    gControlledCharacter = hero;
    std::vector<int16_t> brains;
    Grenade* thrown = nullptr;
    int throwFrame = -1;
    for (int frame = 0; frame < 300 && !thrown; ++frame) {
        Harness_StepFrames(1);
        // Notes a brain when it changes, and before the search for grenades, so that the brain of
        // the throwing frame is in the list too.
        if (brains.empty() || brains.back() != g->brain) {
            brains.push_back(g->brain);
        }
        for (Grenade* gr : Grenades()) {
            if (gr->thrower == g) {
                thrown = gr;
                throwFrame = gFrameCounter;
            }
        }
    }
    ASSERT_NE(thrown, nullptr);
    EXPECT_NE(std::find(brains.begin(), brains.end(), FlyingGrelBrain::Alert), brains.end());
    EXPECT_NE(std::find(brains.begin(), brains.end(), FlyingGrelBrain::Hunt), brains.end());
    EXPECT_EQ(thrown->state, GrenadeState::Lobbed);
    EXPECT_EQ(thrown->count, 0);
    EXPECT_GT(thrown->vx, 0) << "thrown the way it faces";
    // The cooldown is a frame number to wait for and not a count that runs down, so it is compared
    // with the frame of the throw.
    EXPECT_GE(g->grenadeCooldown, throwFrame + 20);
}

TEST_F(FlyingGrelTest, NoGrenadeWithItsSwitchOffOrInATurn)
{
    FlyingGrelRecord f = Fields();
    f.grenadeSwitch = 40;
    SwitchTable_Set(40, 0);
    Bind({GuardAt(f, Crossing(150))});
    FlyingGrel* g = Make();
    Harness_StepFrames(1);
    for (int16_t m : {FlyingGrelMotion::Turn, FlyingGrelMotion::Speak, FlyingGrelMotion::PullLever,
                      FlyingGrelMotion::BumpFloor, FlyingGrelMotion::BumpCeiling, FlyingGrelMotion::TurnToFly}) {
        g->SetMotion(m);
        EXPECT_FALSE(g->CanThrowInMotion()) << m;
    }
    g->SetMotion(FlyingGrelMotion::Hover);
    EXPECT_TRUE(g->CanThrowInMotion());
    g->brain = FlyingGrelBrain::Gloat;
    // An end time 1000 frames away keeps the guard in this brain, so the direct calls to Fly below
    // test the throw request and not a change of brain.
    g->timer = gFrameCounter + 1000;
    g->flightFlags |= FlightFlag::ThrowRequest;
    g->Fly();
    EXPECT_TRUE(Grenades().empty()) << "its switch is off";
    SwitchTable_Operate(40, int16_t(SwitchOp::On));
    // Raised again so that the second call does not depend on whether the refused request was kept
    // or dropped. The switch is then the one thing that differs between the two calls.
    g->flightFlags |= FlightFlag::ThrowRequest;
    g->Fly();
    EXPECT_EQ(Grenades().size(), 1u);
    // Switches are global, so this one is put back to off for whatever runs next.
    SwitchTable_Set(40, 0);
}

// Asked to throw while facing its target, a turn ending in the same frame puts its back to it: no grenade
// goes the other way.
TEST_F(FlyingGrelTest, NoGrenadeWithItsBackToItsTarget)
{
    FlyingGrelRecord f = Fields();
    f.grenadeSwitch = 40;
    f.facing = 1;
    Bind({GuardAt(f, Crossing(150))}, {{100, kLineY, 600, kLineY, 8}});
    FlyingGrel* g = Make();
    Kiv* hero = DropHero(kFixedOne, 420, kFloorY - 20, 40);
    gControlledCharacter = hero;
    Harness_StepFrames(1);
    // Turned on after the step, so that a grenade cannot already come out of that frame and upset
    // the counts below.
    SwitchTable_Operate(40, int16_t(SwitchOp::On));
    g->brain = FlyingGrelBrain::Gloat;
    g->timer = gFrameCounter + 1000;
    g->SetMotion(FlyingGrelMotion::Hover);
    ASSERT_TRUE(g->IsFacing(hero));
    // The guard was facing the hero just above, so one flip puts its back to him. The second flip,
    // further down, restores the facing with the brain, motion and switch unchanged, which leaves
    // the facing as the reason for the different result.
    g->Flip();
    g->flightFlags |= FlightFlag::ThrowRequest;
    g->Fly();
    EXPECT_TRUE(Grenades().empty()) << "its back to the hero";
    g->Flip();
    g->flightFlags |= FlightFlag::ThrowRequest;
    g->Fly();
    EXPECT_EQ(Grenades().size(), 1u) << "facing him again";
}

TEST_F(FlyingGrelTest, TakenOverItTremblesThenFliesUnderThePadAndBurstsAtTheSecondChant)
{
    Bind({GuardAt(Fields(), Crossing(150))});
    FlyingGrel* g = Make();
    Kiv* hero = DropHero(kFixedOne, 420, kFloorY - 20, 40);
    Harness_StepFrames(2);
    gControlledCharacter = g;
    g->OnPossessed();
    EXPECT_EQ(g->brain, FlyingGrelBrain::Possessed);
    EXPECT_EQ(g->currentMotion, FlyingGrelMotion::Still);
    // In 16.16 fixed point these are a top speed of 5.5, a drag of 0.25 and an acceleration of
    // about 0.7 a frame. They replace the top speed of 3 from the record.
    EXPECT_EQ(g->maxSpeed, 0x58000);
    EXPECT_EQ(g->drag, 0x4000);
    EXPECT_EQ(g->accelRate, 0xB333);
    const int32_t start = gFrameCounter;
    ASSERT_TRUE(RunUntil(g, 60, [&] { return g->brain == FlyingGrelBrain::Controlled; }));
    EXPECT_GE(gFrameCounter - start, 36);
    EXPECT_LE(gFrameCounter - start, 37);
    EXPECT_TRUE(g->flightFlags & FlightFlag::SpeechPending) << "says hi";
    EXPECT_EQ(g->speechIndex, 0);
    EXPECT_EQ(g->speechPitch, 511);

    // Up with Right pushes it up and right, 0.70709 of its rate each way.
    PadScript_Start(PadScript_Parse("hold Up+Right 3"));
    // Allows a few frames for the script to reach the guard and stops at the first one that moves
    // it, so vx and vy hold a single frame's push and not a sum.
    for (int f = 0; f < 3 && g->vx == 0; ++f) {
        Harness_StepFrames(1);
    }
    // 0xB504 is 0.70709 in 16.16, so each axis gets about 0.495 of the 0.7. Without the factor a
    // diagonal push would be stronger than a straight one. Up is negative because y grows
    // downwards.
    const int32_t c = Math_FixedMul(0xB333, 0xB504);
    EXPECT_EQ(g->vx, c);
    EXPECT_EQ(g->vy, -c);
    const int32_t y0 = g->trueY;
    PadScript_Start(PadScript_Parse("hold Up 40"));
    Harness_StepFrames(40);
    EXPECT_LT(g->trueY, y0 - U(40));
    // The speed is held by its whole units: at most a unit above the top speed.
    EXPECT_LT(std::abs(g->vy), g->maxSpeed + kFixedOne);

    // The chant held again: sparks for 45 frames, then the burst and, 40 frames on, control goes home.
    PadScript_Start(PadScript_Parse("hold Chant 120"));
    ASSERT_TRUE(RunUntil(g, 5, [&] { return g->brain == FlyingGrelBrain::Release; }));
    ASSERT_TRUE(RunUntil(g, 60, [&] { return g->brain == FlyingGrelBrain::Dead; }));
    EXPECT_EQ(g->health, 0);
    EXPECT_FALSE(g->anim.flags & AnimFlag::Visible);
    // Five frames more than the 40 that the hand-back takes. After them the guard is deleted, so g
    // may be passed to Harness_IsLive but no longer read.
    Harness_StepFrames(45);
    EXPECT_FALSE(Harness_IsLive(g));
    EXPECT_EQ(gControlledCharacter, hero);
}

TEST_F(FlyingGrelTest, TheTakeOverChantMustBeLetGoAndAShortReleaseChantKeepsControl)
{
    Bind({GuardAt(Fields(), Crossing(150))});
    FlyingGrel* g = Make();
    DropHero(kFixedOne, 420, kFloorY - 20, 40);
    // The chant of the take-over is still held when the guard is taken.
    PadScript_Start(PadScript_Parse("hold Chant 50; wait 2; hold Chant 20; wait 5"));
    Harness_StepFrames(1);
    gControlledCharacter = g;
    g->OnPossessed();
    ASSERT_TRUE(RunUntil(g, 40, [&] { return g->brain == FlyingGrelBrain::Controlled; }));
    Harness_StepFrames(5);
    EXPECT_EQ(g->brain, FlyingGrelBrain::Controlled) << "the take-over chant does not release it";
    ASSERT_TRUE(RunUntil(g, 20, [&] { return g->brain == FlyingGrelBrain::Release; }));
    ASSERT_TRUE(RunUntil(g, 30, [&] { return g->brain != FlyingGrelBrain::Release; }));
    EXPECT_EQ(g->brain, FlyingGrelBrain::Controlled);
    EXPECT_GT(g->health, 0);
}

TEST_F(FlyingGrelTest, AfterTheHandBackThePadNoLongerFliesItAndItThrowsNothing)
{
    Bind({GuardAt(Fields(), Crossing(150))});
    FlyingGrel* g = Make();
    Kiv* hero = DropHero(kFixedOne, 420, kFloorY - 20, 40);
    gControlledCharacter = g;
    g->OnPossessed();
    ASSERT_TRUE(RunUntil(g, 60, [&] { return g->brain == FlyingGrelBrain::Controlled; }));
    Harness_StepFrames(12);
    // The hero's death gives the pad back to him: the guard keeps its brain but no longer reads the pad.
    gControlledCharacter = hero;
    // trueY leaves out the bob, so the check after 30 frames can ask for exactly the same height.
    const int32_t y0 = g->trueY;
    PadScript_Start(PadScript_Parse("hold Up+Throw 30"));
    Harness_StepFrames(30);
    EXPECT_EQ(g->trueY, y0);
    EXPECT_TRUE(Grenades().empty());
    EXPECT_EQ(g->brain, FlyingGrelBrain::Controlled);
}

TEST_F(FlyingGrelTest, RisingToALineItAttachesThereOrStopsAtThePathsTop)
{
    Bind({GuardAt(Fields(), MapRect{600, 150, 640, 170}), GuardAt(Fields(), MapRect{200, 150, 240, 170})});
    FlyingGrel* lone = Make(0);
    FlyingGrel* under = Make(1);
    // Make numbers guards by the cell walk and not by the order bound, so the two are told apart
    // by place: the one at x 620 is beyond the tracks, which end at 500, and the one at 220 is
    // under the first.
    if (lone->x < under->x) {
        std::swap(lone, under);
    }
    for (FlyingGrel* g : {lone, under}) {
        ASSERT_EQ(g->floorLine, nullptr);
        g->brain = FlyingGrelBrain::RiseToLine;
    }
    // It starts at y 150 and has 70 to rise to the line at 80. The other guard moves in the same
    // frames, as each step runs the whole world, so its own wait below continues a climb already
    // begun.
    ASSERT_TRUE(RunUntil(under, 120, [&] { return under->brain == FlyingGrelBrain::Pause; }));
    EXPECT_EQ(under->floorLine, Track(0));
    EXPECT_NEAR(under->trueY, U(kLineY), kFixedOne);
    ASSERT_TRUE(RunUntil(lone, 200, [&] { return lone->brain == FlyingGrelBrain::Pause; }));
    EXPECT_EQ(lone->floorLine, nullptr);
    EXPECT_GE(lone->trueY, 0) << "no higher than the path's top";
}

TEST_F(FlyingGrelTest, DamageByAttacker)
{
    class Attacker : public Creature
    {
    public:
        // A bare creature that takes on another type number. The damage code can then be run for
        // each kind of attacker without building the real object.
        explicit Attacker(ObjectType as) : Creature(0) { type = uint16_t(as); }
    };
    struct Case
    {
        ObjectType attacker;
        int16_t result;
        bool bursts;
        bool explosion;
    };
    for (const Case c : {Case{ObjectType::Bullet, 1, true, true}, Case{ObjectType::FallingRock, 1, true, true},
                         Case{ObjectType::Kiv, 1, true, true}, Case{ObjectType::MineCar, 1, true, true},
                         Case{ObjectType::Explosion, 1, true, false}, Case{ObjectType::ElectricWall, 1, false, false},
                         Case{ObjectType::Lever, 1, false, false}}) {
        SCOPED_TRACE(int(c.attacker));
        Engine_DeleteAllObjects();
        Bind({GuardAt(Fields(), Crossing(150))});
        FlyingGrel* g = Make();
        auto* a = new Attacker(c.attacker);
        // The result is 1 in each case, also where the guard is unharmed, so it does not show
        // whether a hit counted; the brain does.
        EXPECT_EQ(g->TakeDamage(a), c.result);
        EXPECT_EQ(g->brain == FlyingGrelBrain::Dead, c.bursts);
        const size_t blasts = Harness_ObjectsOfType(ObjectType::Explosion).size();
        // An attacker of type Explosion is itself found by the search, so one is expected before
        // the guard adds any. With that attacker the burst must not set off another blast.
        EXPECT_EQ(blasts > (c.attacker == ObjectType::Explosion ? 1u : 0u), c.explosion);
        if (c.bursts) {
            EXPECT_EQ(g->health, 0);
            EXPECT_EQ(g->TakeDamage(a), 1) << "a second hit changes nothing";
        }
    }
    // A palette flash: gone the next frame.
    Engine_DeleteAllObjects();
    Bind({GuardAt(Fields(), Crossing(150))});
    FlyingGrel* g = Make();
    g->TakeDamage(new Attacker(ObjectType::PaletteFlash));
    Harness_StepFrames(1);
    EXPECT_FALSE(Harness_IsLive(g));
}

TEST_F(FlyingGrelTest, ACameraChangeEndsItUnlessItStaysOnThePathOrIsControlled)
{
    struct Case
    {
        int16_t nextPath;
        bool controlled;
        bool diesFlag;
        bool survives;
    };
    for (const Case c : {Case{1, false, false, true}, Case{2, false, false, false}, Case{2, true, false, true},
                         Case{1, false, true, false}}) {
        Engine_DeleteAllObjects();
        FlyingGrelRecord f = Fields();
        // The first bit of the record's flags makes the guard go at a camera change even when the
        // path stays the same, which is the last case.
        f.flags = c.diesFlag ? 1 : 0;
        Bind({GuardAt(f, Crossing(150))});
        FlyingGrel* g = Make();
        // Level and area are made equal to the next ones, so that the path is the only thing that
        // can differ from case to case.
        gMapManager.nextLevel = gMapManager.level;
        gMapManager.nextPath = c.nextPath;
        const int16_t area = gMapManager.areaId;
        gMapManager.areaId = gMapManager.GetNextAreaId(); // the same area
        gControlledCharacter = c.controlled ? g : nullptr;
        g->OnCameraChange();
        // The handler is called directly and no frame is stepped, so the object still exists and
        // its mark can be read.
        EXPECT_EQ(!g->Has(ObjectFlag::Dead), c.survives);
        // The controlled character is cleared before the next case deletes the guard it points at,
        // and the map fields are put back so that the next case starts from the same state.
        gControlledCharacter = nullptr;
        gMapManager.nextPath = gMapManager.path;
        gMapManager.areaId = area;
    }
}

TEST_F(FlyingGrelTest, TheSpawnerKeepsOneGuardAndTurnsItsSwitchOffWhenItDies)
{
    FlyingGrelRecord f = Fields();
    f.switchId = 41;
    Bind({GuardAt(f, Crossing(150), MapRecordType::FlyingGrelSpawner)});
    const MapRecord r = RecordOf(MapRecordType::FlyingGrelSpawner);
    const MapRecordId id = gPathData->IdFromRecord(r);
    auto* s = new FlyingGrelSpawner(r, id);
    Harness_StepFrames(2);
    EXPECT_TRUE(Harness_ObjectsOfType(ObjectType::FlyingGrel).empty());
    SwitchTable_Operate(41, int16_t(SwitchOp::On));
    Harness_StepFrames(3);
    ASSERT_EQ(Harness_ObjectsOfType(ObjectType::FlyingGrel).size(), 1u);
    auto* g = static_cast<FlyingGrel*>(Harness_ObjectsOfType(ObjectType::FlyingGrel)[0]);
    EXPECT_EQ(g->floorLine, Track(0));
    EXPECT_EQ(s->state, 1);
    // The guard carries the id of the spawner's record, as it has none of its own. That is why its
    // death must not mark the record as done: the spawner could not use it again.
    EXPECT_EQ(g->recordId, int32_t(id));
    g->Burst();
    // Outlasts the burst's 40 frames, so that the guard is gone and the spawner has had time to
    // notice.
    Harness_StepFrames(45);
    EXPECT_FALSE(Harness_IsLive(g));
    EXPECT_EQ(SwitchTable_Get(41), 0);
    EXPECT_EQ(s->state, 0);
    EXPECT_FALSE(gPathData->RecordFromId(id).Has(MapRecordFlag::Done)) << "the spawner's record marks are left alone";
    SwitchTable_Operate(41, int16_t(SwitchOp::On));
    Harness_StepFrames(2);
    EXPECT_EQ(Harness_ObjectsOfType(ObjectType::FlyingGrel).size(), 1u) << "a new one";

    // Without a spawner record at its corner it removes itself.
    FlyingGrelRecord other = f;
    other.switchId = 42;
    Engine_DeleteAllObjects();
    Bind({GuardAt(other, Crossing(150), MapRecordType::FlyingGrel)});
    // It has the place and the fields of a spawner's record and differs in its type alone.
    const MapRecord wrong = RecordOf(MapRecordType::FlyingGrel);
    auto* lone = new FlyingGrelSpawner(wrong, gPathData->IdFromRecord(wrong));
    SwitchTable_Operate(42, int16_t(SwitchOp::On));
    Harness_StepFrames(2);
    EXPECT_FALSE(Harness_IsLive(lone));
}

// The bytes the record writes stay those earlier builds wrote, so that their saves still load.
TEST_F(FlyingGrelTest, TheSaveRecordKeepsItsBytes)
{
    Bind({GuardAt(Fields(), Crossing(150))});
    FlyingGrel* g = Make();
    SaveBytes_ExpectCases("flying grel", g, kFlyingGrelSaveRecordSize,
                          {{0, "3600a5a56745230132547600bbdcfeff5634020003000500008000000b001600"
                               "21000000020001000400010000c0000002000300edffffff2000540100000101"
                               "210300002203000023030000dcfcffff2503000026a5d9fcffffffff28030000"
                               "290300002a0300002b0300002c0300002d0300002e0300002f03000030030000"
                               "3103000032030000330300003403000000000000a5a5a5a53503360337033803"
                               "3903a5a53a030000c5fcffff"},
                           {3, "3600a5a597452301625476008bdcfeff8634020006000800308000000e001900"
                               "240001000500040007000001d0bf000005000600edff0400b600aa0203000101"
                               "b7030000b8030000b903000046fcffffbb030000bca543fc0300ad0bbe030300"
                               "bf030300c0030300c1030300c2030300c3030300c4030300c5030300c6030300"
                               "c7030300c8030300c9030300ca03030001000000a5a5a5a5cb03cc03cd03ce03"
                               "cf03a5a5d00300002ffcffff"}},
                          [this](FlyingGrel& c, int s, int32_t link) {
                              // Each field takes the next number, from 800 in case 0 and from 950
                              // in case 3, so two fields that swap places show up in the bytes.
                              // The order of the assignments is thus part of the expected data:
                              // one more v++ in the middle shifts the values after it.
                              int v = 800 + s * 50;
                              // Its line is saved by index among the path's lines.
                              c.floorLine = s & 1 ? Track(1) : nullptr;
                              c.grenadeSwitch = uint8_t(v++);
                              // The odd and the even case raise different flags, so a flag saved
                              // in the wrong bit does not go unseen.
                              c.flightFlags = uint16_t(s & 1 ? FlightFlag::ThrowRequest | FlightFlag::ActionRequest |
                                                                   FlightFlag::SpeakRequest |
                                                                   FlightFlag::StopAtLineEnd | FlightFlag::Forward
                                                             : FlightFlag::TurnRequest | FlightFlag::ChantLatch |
                                                                   FlightFlag::SpeechPending | FlightFlag::HasTarget);
                              c.recordId = 0x01010000 + s;
                              c.timer = v++;
                              c.grenadeCooldown = v++;
                              c.bumpCooldown = v++;
                              // Negative here and in a few fields below, so that the sign has to
                              // survive as well.
                              c.dirX = -v++;
                              c.dirY = v++;
                              c.speechIndex = uint8_t(v++);
                              c.speechPitch = int16_t(-v++);
                              c.leverId = link;
                              for (int32_t* f : {&c.speed, &c.accel, &c.distance, &c.length, &c.targetDistance,
                                                 &c.leverSpotX, &c.leverSpotY, &c.reserved[0], &c.reserved[1],
                                                 &c.reserved[2], &c.reserved[3], &c.trueX, &c.trueY}) {
                                  *f = 0x10000 * s + v++;
                              }
                              c.brain = int16_t(s & 1 ? 1 : FlyingGrelBrain::Count + 2);
                              c.reserved16 = int16_t(v++);
                              c.possessLevel = int16_t(v++);
                              c.possessPath = int16_t(v++);
                              c.possessCamera = int16_t(v++);
                              c.bobIndex = int16_t(v++);
                              c.bobStep = v++;
                              c.bobOffset = -v++;
                          });
}

TEST_F(FlyingGrelTest, SaveRecordRoundTripPutsItBackOnItsLineAndRefusesBadFields)
{
    Bind({GuardAt(Fields(), Crossing(150))});
    FlyingGrel* g = Make();
    // Saved in full flight on the second line, so that the line index, the distance and the speed
    // are not values a new guard would have anyway.
    ASSERT_TRUE(RunUntil(g, 300, [&] { return g->floorLine == Track(1) && g->speed > 0; }));
    Harness_StepFrames(5);
    // Filled with a byte that stands out, so that the places the writer skips can be recognised
    // afterwards.
    std::vector<uint8_t> rec(kFlyingGrelSaveRecordSize, 0xEE);
    ASSERT_EQ(g->WriteSaveRecord(rec.data()), kFlyingGrelSaveRecordSize);
    EXPECT_EQ(LoadLE16(rec.data() + 54), uint16_t(firstTrack + 1));
    // Copied out now, because g is deleted before the restored guard can be compared with it.
    const int32_t trueX = g->trueX, distance = g->distance, speed = g->speed;
    const int16_t brain = g->brain;
    const uint16_t flags = g->flightFlags;
    Engine_DeleteAllObjects();
    // This builds a new line table, so the old line pointer would be useless. The index, 4 for
    // Track(1), means the same line in both.
    Bind({GuardAt(Fields(), Crossing(150))});
    ASSERT_EQ(FlyingGrel_Restore(rec.data(), rec.size()), kFlyingGrelSaveRecordSize);
    ASSERT_EQ(Harness_ObjectsOfType(ObjectType::FlyingGrel).size(), 1u);
    auto* back = static_cast<FlyingGrel*>(Harness_ObjectsOfType(ObjectType::FlyingGrel)[0]);
    EXPECT_EQ(back->brain, brain);
    EXPECT_EQ(back->trueX, trueX);
    // The line is checked after an update and not straight after the restore. That update also
    // flies one frame, which is why the distance expected below is the saved one plus the speed,
    // with a unit to spare for acceleration.
    back->Update();
    EXPECT_EQ(back->floorLine, Track(1)) << "attached again to its saved line";
    EXPECT_EQ(back->flightFlags & (FlightFlag::Forward | FlightFlag::HasTarget),
              flags & (FlightFlag::Forward | FlightFlag::HasTarget));
    EXPECT_NEAR(back->distance, distance + speed, U(1));
    std::vector<uint8_t> again(kFlyingGrelSaveRecordSize, 0xEE);
    ASSERT_EQ(back->WriteSaveRecord(again.data()), kFlyingGrelSaveRecordSize);
    EXPECT_EQ(again[2], 0xEE) << "bytes not listed are not written";

    // A controlled guard regains the possessed speeds; a brain, motion or line out of range is refused.
    StoreLE16(rec.data() + 58, uint16_t(LoadLE16(rec.data() + 58) | 1));
    StoreLE32(rec.data() + 144, 99);
    StoreLE16(rec.data() + 36, 500);
    StoreLE16(rec.data() + 54, 30000);
    StoreLE32(rec.data() + 24, 0x7FFFFFFF);
    Engine_DeleteAllObjects();
    Bind({GuardAt(Fields(), Crossing(150))});
    FlyingGrel_Restore(rec.data(), rec.size());
    ASSERT_EQ(Harness_ObjectsOfType(ObjectType::FlyingGrel).size(), 1u);
    back = static_cast<FlyingGrel*>(Harness_ObjectsOfType(ObjectType::FlyingGrel)[0]);
    EXPECT_EQ(gControlledCharacter, back);
    EXPECT_EQ(back->maxSpeed, 0x58000);
    // Each bad field falls back by itself and the guard is still made: Patrol for the brain, Hover
    // for the motion, -1 for the line and 1.0 for the scale.
    EXPECT_EQ(back->brain, FlyingGrelBrain::Patrol);
    EXPECT_EQ(back->currentMotion, FlyingGrelMotion::Hover);
    EXPECT_EQ(back->savedLineType, -1);
    EXPECT_EQ(back->scale, kFixedOne);
    // Cleared before the guard is deleted, and so that the last check shows what the restore does:
    // the record still says controlled, but without a guard nothing may take the pad.
    gControlledCharacter = nullptr;

    // Saved on another path: nothing is made, and the size is still consumed.
    StoreLE32(rec.data() + 60, 0x7777);
    Engine_DeleteAllObjects();
    // The full size comes back even though no guard is made, so that a reader can step over this
    // record to the next one.
    EXPECT_EQ(FlyingGrel_Restore(rec.data(), rec.size()), kFlyingGrelSaveRecordSize);
    EXPECT_TRUE(Harness_ObjectsOfType(ObjectType::FlyingGrel).empty());
    EXPECT_EQ(gControlledCharacter, nullptr);
}

// A flyer in the camera below is found at the point 20 above its feet, and its voice fades over that camera's
// height from the same point.
TEST_F(FlyingGrelTest, ItsVoiceFadesFromThePointItIsFoundAt)
{
    Bind({GuardAt(Fields(), Crossing(150))});
    FlyingGrel* g = Make();
    ASSERT_EQ(g->scale, kFixedOne);
    CameraRecord below;
    below.gridY = 1;
    gMapManager.cameras[int(CameraSide::Below)] = &below;
    MapRect rect{};
    ASSERT_TRUE(gMapManager.GetNeighbourRect(int16_t(CameraSide::Below), &rect));
    g->x = U(150);
    // The feet are 140 into the camera, and the point 20 above them is 120 in. The fade takes up
    // to 80 off over 240, so half of it brings 120 down to 80. Measured from the feet it would
    // take off about 46 and the checks would fail.
    g->y = U(rect.top + 140); // its point 120 into the camera below: half of the 240 to fade over
    int16_t left = 0, right = 0;
    EXPECT_EQ(Grel_StereoVolume(g, 0, 120, &left, &right), 1);
    EXPECT_EQ(left, 120 - 80 / 2);
    EXPECT_EQ(right, 120 - 80 / 2);
    // The camera record is a local variable, so the global table must drop its address before the
    // test returns.
    gMapManager.cameras[int(CameraSide::Below)] = nullptr;
}

} // namespace

} // namespace flying_grel_test
