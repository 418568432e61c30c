// The welcomer with the real hero: patrol and its turns, the greeting and the chase, the zap and who is spared,
// shots, blasts and knocks, the fall and its bounces, leaving the neighbourhood, and its quick-save record.
#include "creatures/welcomer/Welcomer.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/EventBoard.h"
#include "engine/world/Grid.h"
#include "engine/world/records/WelcomerRecord.h"
#include "tests/harness/SaveBytes.h"
#include "tests/mechanisms/MechanismFixture.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

// The link lambdas in SetUp capture nothing, so what they observe lands in these two globals.
// SetUp zeroes both, which keeps a count or a beam position from leaking into the next test.
int gBolts = 0;
// Raw 16.16 x of the detector's beam. Both beam links ignore the object they are given, so this
// one value stands for whichever detector is asked, and it survives the removal of a welcomer
// until a test clears it.
int32_t gBeam = 0;

class WelcomerTest : public MechanismTest
{
protected:
    void SetUp() override
    {
        MechanismTest::SetUp();
        // The art has to exist before any Welcomer is built, so it is made here and not in the
        // tests. A failed ASSERT leaves SetUp at once, before the links below are replaced.
        ASSERT_NE(Mech_MakeAnim(kWelcomerAnimId, {{kWelcomerPatrolSet, 8},
                                                  {kWelcomerTurnSet, 6},
                                                  {kWelcomerSpeakSet, 8},
                                                  {kWelcomerScanSet, 8},
                                                  {kWelcomerFallSet, 4},
                                                  {kWelcomerRecoilSet, 6}}),
                  nullptr);
        ASSERT_NE(Mech_MakeAnim(301, {{51156, 14}}), nullptr);
        // The carried motion detector's lamp and beam.
        ASSERT_NE(Mech_MakeAnim(6002, {{1736, 1}}), nullptr);
        ASSERT_NE(Mech_MakeAnim(6001, {{23280, 1}}), nullptr);
        gBolts = 0;
        gBeam = 0;
        // Takes the place of the real bolt: it checks the arguments that must be the same for each
        // bolt and counts the call. A zap is expected to raise the count by 3, so tests can tell a
        // zap from the count alone.
        gWelcomerLinks.lightningBolt = [](Fixed16, Fixed16, Fixed16, Fixed16, int16_t kind, int16_t frames,
                                          int16_t layer) {
            EXPECT_EQ(kind, 0);
            EXPECT_EQ(frames, 8);
            EXPECT_EQ(layer, 28);
            ++gBolts;
        };
        gWelcomerLinks.beamX = [](GameObject*) { return Fx16(gBeam); };
        gWelcomerLinks.setBeamX = [](GameObject*, Fixed16 x) { gBeam = x.raw(); };
    }
    void TearDown() override
    {
        // The links are global, so they are emptied here; otherwise this fixture's counting
        // lambdas would stay installed for whatever runs next.
        gWelcomerLinks = {};
        MechanismTest::TearDown();
    }
    // Builds a record box 40 wide and 20 high centred on x. The default top of 180 puts its bottom
    // at 200, the floor most tests draw. Direction 0 makes it face right and 1 left; half goes
    // into the record's scale field, 0 for full scale and 1 for half.
    static PathRecordDesc Robot(int16_t x, int16_t direction, int16_t half = 0, int16_t top = 180)
    {
        WelcomerRecord r;
        r.scale = half;
        r.direction = direction;
        return PathRecord_Of(MapRecordType::Welcomer, {int16_t(x - 20), top, int16_t(x + 20), int16_t(top + 20)}, r);
    }
    // Builds the welcomer from the n-th placed record, so the order of the records passed to Level
    // matters. Tests get rid of it by setting ObjectFlag::Dead and letting a frame run, not by
    // deleting it.
    Welcomer* Make(const std::vector<PathRecordPlacement>& placed, size_t n)
    {
        auto* w = new Welcomer(Record(placed, n), Id(placed, n));
        EXPECT_FALSE(w->Has(ObjectFlag::Dead));
        return w;
    }
    // Whole-unit x after each of the frames.
    static std::vector<int32_t> Xs(Welcomer* w, int frames)
    {
        std::vector<int32_t> xs;
        // The list is shorter than the frames asked for if the welcomer goes away early, so
        // callers that index it rely on the welcomer living on.
        for (int f = 0; f < frames && Harness_IsLive(w); ++f) {
            Harness_StepFrames(1);
            // The division drops the fraction: an x of 300.5 is listed as 300.
            xs.push_back(w->x / kFixedOne);
        }
        return xs;
    }
    static int Live(ObjectType type) { return int(Harness_ObjectsOfType(type).size()); }
};

TEST_F(WelcomerTest, StandsOnItsFloorAndPatrolsBetweenItsBoundsAtThreeUnitsAFrame)
{
    const auto placed = Level({{0, 200, 740, 200}},
                              {Robot(300, 0), PathRecord_Plain(MapRecordType::BoundRight, {400, 150, 410, 210}),
                               PathRecord_Plain(MapRecordType::BoundLeft, {200, 150, 210, 210})});
    Welcomer* w = Make(placed, 0);
    EXPECT_EQ(w->x, U(300));
    EXPECT_NEAR(w->y, U(200), U(1)) << "on the floor within 24 units below the record's top";
    EXPECT_TRUE(w->FacesRight());
    EXPECT_EQ(w->anim.layer, 33);
    EXPECT_EQ(w->layer, 1);
    // From 300 the right bound is about 30 steps of 3 units away, and the way back to the left
    // bound about 60 more, so 300 frames leave ample room for two turns even with the frames spent
    // turning.
    const std::vector<int32_t> xs = Xs(w, 300);
    EXPECT_EQ(xs[1] - xs[0], 3);
    const int32_t right = *std::max_element(xs.begin(), xs.end());
    const int32_t left = *std::min_element(xs.begin(), xs.end());
    EXPECT_LT(right, 400);
    // The look-ahead is 4 steps of 3, or 12 units, so the turn is due once x reaches 388. One more
    // step of slack gives the lower limit of 385; on the left the same sum gives 210 + 12 + 3 =
    // 225.
    EXPECT_GE(right, 400 - 4 * 3 - 3) << "turned when the point 4 steps ahead reached the bound";
    EXPECT_GT(left, 210);
    EXPECT_LE(left, 210 + 4 * 3 + 3);
    // Counts reversals of direction. Frames without movement leave heading as it was, so a pause
    // for the turn is not mistaken for a change: steps of 3, 0, 0, -3 count as one turn.
    int turns = 0, heading = 0;
    for (size_t i = 1; i < xs.size(); ++i) {
        const int d = xs[i] > xs[i - 1] ? 1 : xs[i] < xs[i - 1] ? -1 : 0;
        turns += d != 0 && heading != 0 && d != heading ? 1 : 0;
        heading = d != 0 ? d : heading;
    }
    EXPECT_GE(turns, 2);
}

TEST_F(WelcomerTest, TurnsBackAtGapsWallsAndCreatureStopsWhilePatrolling)
{
    struct Case
    {
        const char* what;
        std::vector<PathLineDesc> lines;
        std::vector<PathRecordDesc> records;
        int32_t limit; // it never passes this x going right
    } cases[] = {
        {"a gap", {{0, 200, 400, 200}, {460, 200, 740, 200}}, {}, 400},
        {"a wall", {{0, 200, 740, 200}, {420, 100, 420, 200, 1}}, {}, 420},
        {"a creature stop", {{0, 200, 740, 200}}, {PathRecord_Plain(MapRecordType::CreatureStop, {430, 150, 440, 210})}, 430},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The robot goes in first so that it stays at index 0 whatever extra records the case
        // adds.
        std::vector<PathRecordDesc> records = {Robot(300, 0)};
        records.insert(records.end(), c.records.begin(), c.records.end());
        const auto placed = Level(c.lines, records);
        Welcomer* w = Make(placed, 0);
        // The farthest limit is 130 units off, about 44 steps, so 120 frames cover the approach,
        // the turn and part of the way back.
        const std::vector<int32_t> xs = Xs(w, 120);
        ASSERT_TRUE(Harness_IsLive(w));
        EXPECT_LT(*std::max_element(xs.begin(), xs.end()), c.limit);
        // Ending short of the farthest point shows that it reversed; merely stopping at the
        // obstacle would leave the two equal.
        EXPECT_LT(xs.back(), *std::max_element(xs.begin(), xs.end())) << "it rolls back";
        EXPECT_EQ(w->state, WelcomerState::Patrol);
        // Each case builds its own level, so this welcomer is taken out before the next one is
        // laid down.
        w->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

TEST_F(WelcomerTest, MovementAheadIsGreetedThenChasedAndTheHeroIsZapped)
{
    const auto placed = Level({{0, 200, 740, 200}}, {Robot(200, 0)});
    // The hero is put on a grid column near 400, about 200 units ahead of the robot and well
    // outside zap reach, so the robot has to chase before it can zap.
    Kiv* hero = DropHero(kFixedOne, int16_t(Grid_SnapX(kFixedOne, 400)), 180, 40);
    Welcomer* w = Make(placed, 0);
    effects.Start();
    w->motionRight = 1; // what the carried detector sets when something moves right of it
    Harness_StepFrames(1);
    EXPECT_EQ(w->state, WelcomerState::Greet);
    EXPECT_EQ(w->vx, 0);
    int scanFrames = 0;
    int32_t lastX = w->x;
    // Stops on the frame the hero dies, so the checks below see the state right after the zap. The
    // cap of 200 keeps a welcomer that never zaps from hanging the test; the ASSERT after the loop
    // then fails.
    for (int f = 0; f < 200 && !(hero->creatureFlags & CreatureFlag::Dead); ++f) {
        Harness_StepFrames(1);
        // Effects are polled each frame so that one which ends before the loop does is still
        // counted.
        effects.Poll(gFrameCounter);
        if (w->state == WelcomerState::Scan) {
            ++scanFrames;
            // The first Scan frame is left out because lastX then dates from before the chase;
            // from the second on, the difference is one full step of the chase.
            if (scanFrames > 1) {
                EXPECT_EQ(w->x - lastX, U(5)) << "the chase at 5 units a frame";
            }
        }
        lastX = w->x;
    }
    EXPECT_GT(scanFrames, 0);
    ASSERT_TRUE(hero->creatureFlags & CreatureFlag::Dead) << "zapped";
    // The limit is 73 units in all: the reach of 60, a chase step of 5, and 8 more.
    EXPECT_LT(std::abs(hero->x - w->x), U(60 + 8 + 5));
    EXPECT_EQ(hero->health, 0);
    EXPECT_EQ(gBolts, 3);
    EXPECT_GE(effects.Count(ObjectType::ScreenShake), 1);
    EXPECT_EQ(effects.Count(ObjectType::PaletteFlash), 1);
    EXPECT_EQ(w->state, WelcomerState::Speak) << "it says its phrase after the zap";
    // motionRight was set by hand at the start, so a sum of 0 shows that the zap used up the
    // movement report.
    EXPECT_EQ(w->motionLeft + w->motionRight, 0);
    w->flags |= ObjectFlag::Dead;
    Remove(hero);
}

TEST_F(WelcomerTest, MovementBehindTurnsItToGreet)
{
    // Direction 1 makes it face left, so movement on its right is behind it. That sends it through
    // TurnToGreet first, where movement ahead leads straight to Greet.
    const auto placed = Level({{0, 200, 740, 200}}, {Robot(300, 1)});
    Welcomer* w = Make(placed, 0);
    EXPECT_FALSE(w->FacesRight());
    w->motionRight = 1;
    Harness_StepFrames(1);
    EXPECT_EQ(w->state, WelcomerState::TurnToGreet);
    // The cap of 12 frames only bounds the wait; the state checks after this loop and the next are
    // what fail if a phase does not end.
    for (int f = 0; f < 12 && w->state == WelcomerState::TurnToGreet; ++f) {
        Harness_StepFrames(1);
    }
    EXPECT_EQ(w->state, WelcomerState::Greet);
    EXPECT_TRUE(w->FacesRight());
    for (int f = 0; f < 12 && w->state == WelcomerState::Greet; ++f) {
        Harness_StepFrames(1);
    }
    // No hero is placed here, so the greeting leads to the chase by itself, without a target in
    // sight.
    EXPECT_EQ(w->state, WelcomerState::Scan);
    EXPECT_EQ(w->scanning, 1);
}

// Who is zapped from a scan: only within 60 units (30 at half scale), with nothing between, and never a hero
// who is immune.
TEST_F(WelcomerTest, ZapReachWallsAndImmunity)
{
    struct Case
    {
        const char* what;
        // The robot is put at x 200, so the distance is heroX less 200: 50 and 75 at full scale on
        // either side of the reach of 60, then 25 and 40 at half scale on either side of 30.
        int16_t heroX;
        int16_t half;
        bool wall;
        bool immune;
        bool zapped;
    } cases[] = {
        {"close", 250, 0, false, false, true},
        {"beyond 60", 275, 0, false, false, false},
        {"a wall between", 250, 0, true, false, false},
        {"immune at a door", 250, 0, false, true, false},
        {"close at half scale", 225, 1, false, false, true},
        {"beyond 30 at half scale", 240, 1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // At half scale the floor is a line of type 4 and at full scale of type 0, so the robot
        // and the hero both stand on the floor that matches their scale.
        std::vector<PathLineDesc> lines = {{0, 200, 740, 200, uint8_t(c.half ? 4 : 0)}};
        if (c.wall) {
            // Stands at 230, between the robot at 200 and the hero at 250, who would otherwise be
            // within reach.
            lines.push_back({230, 100, 230, 200, 1});
        }
        const auto placed = Level(lines, {Robot(200, 0, c.half)});
        const int32_t s = c.half ? kFixedOne / 2 : kFixedOne;
        Kiv* hero = DropHero(s, c.heroX, 180, 40);
        // Position is written over after the drop so that the distance under test is exact.
        hero->x = U(c.heroX);
        hero->y = U(200);
        Welcomer* w = Make(placed, 0);
        // Setting the state by hand skips the patrol and the greeting, so the first update already
        // looks for someone to zap.
        w->state = WelcomerState::Scan;
        w->x = U(200);
        if (c.immune) {
            // Immunity comes from the hero's current motion, so it is set just before the single
            // update that reads it.
            hero->currentMotion = KivMotion::DoorEnter;
        }
        gBolts = 0;
        // Updates the robot alone, without a frame of the engine, so the hero has no chance to
        // move or change motion before the zap is decided.
        w->Update();
        EXPECT_EQ((hero->creatureFlags & CreatureFlag::Dead) != 0, c.zapped);
        EXPECT_EQ(gBolts, c.zapped ? 3 : 0);
        w->flags |= ObjectFlag::Dead;
        // Puts the hero back to idle, alive and at full health before he is removed, so a case
        // that killed him leaves no dying hero behind.
        hero->currentMotion = KivMotion::Idle;
        hero->creatureFlags &= uint16_t(~CreatureFlag::Dead);
        hero->health = kFixedOne;
        Remove(hero);
    }
}

TEST_F(WelcomerTest, TenShotsKnockItBackTheEleventhBlowsItUp)
{
    const auto placed = Level({{0, 200, 740, 200}}, {Robot(300, 0)});
    Welcomer* w = Make(placed, 0);
    // The last argument is the direction of flight: 1 flies right and so comes from the left, -1
    // comes from the right. TakeDamage is called directly, which lets one bullet object serve for
    // ten shots.
    auto* fromLeft = new FakeBullet(0, U(190), 1);
    // No frame runs between shots, so all ten count even when they land while it is already
    // recoiling.
    for (int shot = 1; shot <= 10; ++shot) {
        w->anim.flags |= AnimFlag::FlipX;
        EXPECT_EQ(w->TakeDamage(fromLeft), 1);
        EXPECT_EQ(w->state, WelcomerState::Recoil) << shot;
        EXPECT_FALSE(w->FacesRight()) << "a shot from the left turns it to face the shooter";
        EXPECT_EQ(w->vx, U(2)) << "knocked back, away from the shooter";
        EXPECT_FALSE(w->Has(ObjectFlag::Dead));
    }
    auto* fromRight = new FakeBullet(0, U(190), -1);
    w->TakeDamage(fromRight);
    // The fatal shot still turns it toward the shooter before it is gone.
    EXPECT_TRUE(w->FacesRight());
    EXPECT_TRUE(w->Has(ObjectFlag::Dead));
    EXPECT_EQ(w->intact, 0);
    EXPECT_EQ(w->health, 0);
    EXPECT_EQ(Live(ObjectType::Explosion), 1);
    EXPECT_EQ(w->TakeDamage(fromRight), 0) << "nothing more once it blew up";
}

TEST_F(WelcomerTest, WhatBlowsItUpAtOnceAndWhatOnlyKnocksItBack)
{
    struct Case
    {
        ObjectType attacker;
        // explodes tells whether the hit must flag it dead at once; visible tells whether it is
        // still drawn afterwards. PaletteFlash is the one case that destroys it and hides it too.
        bool explodes;
        bool visible;
    } cases[] = {
        {ObjectType::Explosion, true, true},   {ObjectType::BombExplosion, true, true},
        {ObjectType::Drill, true, true},       {ObjectType::FallingRock, true, true},
        {ObjectType::RollingBall, true, true}, {ObjectType::MineCar, true, true},
        {ObjectType::Unused86, true, true},    {ObjectType::PaletteFlash, true, false},
        {ObjectType::SlamDoor, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.attacker));
        const auto placed = Level({{0, 200, 740, 200}}, {Robot(300, 0)});
        Welcomer* w = Make(placed, 0);
        auto* attacker = new FakeAttacker(c.attacker, U(250), U(200));
        EXPECT_EQ(w->TakeDamage(attacker), 1);
        EXPECT_EQ(w->Has(ObjectFlag::Dead), c.explodes);
        EXPECT_EQ((w->anim.flags & AnimFlag::Visible) != 0, c.visible);
        if (!c.explodes) {
            EXPECT_EQ(w->state, WelcomerState::Recoil);
            // A knock like this leaves the shot count alone, so it brings the welcomer no closer
            // to the eleventh shot.
            EXPECT_EQ(w->hitCount, 0);
        }
        w->flags |= ObjectFlag::Dead;
        attacker->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
    const auto placed = Level({{0, 200, 740, 200}}, {Robot(300, 0)});
    Welcomer* w = Make(placed, 0);
    auto* rock = new FakeAttacker(ObjectType::Rock, U(250), U(200));
    // Thrown items arrive through OnThrowableHit and not TakeDamage, so this path is checked
    // separately.
    w->OnThrowableHit(rock);
    EXPECT_EQ(w->state, WelcomerState::Recoil) << "a thrown item only knocks it back";
    EXPECT_FALSE(w->Has(ObjectFlag::Dead));
}

TEST_F(WelcomerTest, WhileScanningItRecoilsFromWallsAndFallsIntoGapsBouncingToAStop)
{
    {
        const auto placed = Level({{0, 200, 740, 200}, {330, 100, 330, 200, 1}}, {Robot(300, 0)});
        Welcomer* w = Make(placed, 0);
        w->state = WelcomerState::Scan;
        w->scanning = 1;
        // The wall is 30 units ahead, 6 steps of the chase at 5 units, so 20 frames are more than
        // enough to meet it.
        for (int f = 0; f < 20 && w->state == WelcomerState::Scan; ++f) {
            Harness_StepFrames(1);
        }
        EXPECT_EQ(w->state, WelcomerState::Recoil);
        EXPECT_LT(w->x, U(330));
        w->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
    // The upper floor ends at 320, 20 units ahead of the robot, and the lower one lies 100 units
    // below. A top of 130 puts the bottom of the record on the upper floor at 150.
    const auto placed = Level({{0, 150, 320, 150}, {0, 250, 740, 250}}, {Robot(300, 0, 0, 130)});
    Welcomer* w = Make(placed, 0);
    ASSERT_NEAR(w->y, U(150), U(1));
    w->state = WelcomerState::Scan;
    w->scanning = 1;
    bool fell = false;
    std::vector<std::pair<int32_t, int32_t>> landings; // speed on landing, speed after the bounce
    for (int f = 0; f < 120; ++f) {
        const int16_t stateBefore = w->state;
        // The speed at contact never shows between frames, because the step that adds gravity also
        // handles the landing. It is worked out beforehand: 117964 is 1.8 in 16.16.
        const int32_t landing = w->vy + 117964; // this frame's gravity at full scale
        Harness_StepFrames(1);
        fell = fell || w->state == WelcomerState::Fall;
        // A landing is a frame that began in Fall, moving down once gravity is added, and ended at
        // rest or moving up.
        if (stateBefore == WelcomerState::Fall && landing > 0 && w->vy <= 0) {
            landings.emplace_back(landing, w->vy);
        }
        // fell is needed because the run starts in Scan; without it the loop would end on the
        // first frame, before the edge is reached.
        if (fell && w->state != WelcomerState::Fall) {
            break;
        }
    }
    EXPECT_TRUE(fell);
    ASSERT_GE(landings.size(), 2u) << "it bounces before it stops";
    EXPECT_EQ(w->state, WelcomerState::Scan) << "back to the chase after the last bounce";
    EXPECT_NEAR(w->y, U(250), U(1));
    // The last landing is left out, since it stops the robot instead of bouncing it. 26214 is 0.4
    // in 16.16: a landing at 10.0 must go on at 4.0, give or take 2 raw units.
    for (size_t i = 0; i + 1 < landings.size(); ++i) {
        EXPECT_NEAR(-landings[i].second, Math_FixedMul(landings[i].first, 26214), 2) << "a bounce of 0.4";
        EXPECT_GE(-landings[i].second, kFixedOne) << "only a bounce of 1.0 or more goes on";
    }
    EXPECT_EQ(landings.back().second, 0) << "the last bounce, slower than 1.0, stops it";
    EXPECT_GT(Math_FixedMul(landings.back().first, 26214), 0);
    // The bounce it would have made is under 1.0, which means a last landing slower than about
    // 2.5: at 2.4, for example, the bounce would be 0.96, so the speed is set to 0.
    EXPECT_LT(Math_FixedMul(landings.back().first, 26214), kFixedOne);
}

TEST_F(WelcomerTest, LeavingTheControlledCharactersNeighbourhoodRemovesIt)
{
    struct Case
    {
        // Offsets from the welcomer to the controlled character in whole units. The pairs sit on
        // the edge: 356 across stays and 357 does not, 239 down stays and 240 does not.
        int16_t dx, dy;
        bool stays;
    } cases[] = {{0, 0, true}, {356, 0, true}, {357, 0, false}, {-357, 0, false}, {0, 239, true}, {0, 240, false}};
    // The next level and path are made the same as the current ones, and the area id is then
    // worked out from them, so that no change of area is pending and the distance alone decides.
    // The id has to be computed after the two assignments.
    gMapManager.nextLevel = gMapManager.level;
    gMapManager.nextPath = gMapManager.path;
    gMapManager.areaId = gMapManager.GetNextAreaId();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        const auto placed = Level({{0, 200, 740, 200}}, {Robot(300, 0)});
        Welcomer* w = Make(placed, 0);
        auto* controlled = new FakeAttacker(ObjectType::Kiv, w->x + U(c.dx), w->y + U(c.dy));
        gControlledCharacter = controlled;
        w->OnCameraChange();
        EXPECT_EQ(!w->Has(ObjectFlag::Dead), c.stays);
        // The global pointer is cleared before its object is removed, so nothing can follow it to
        // an object that is gone.
        gControlledCharacter = nullptr;
        controlled->flags |= ObjectFlag::Dead;
        w->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
    const auto placed = Level({{0, 200, 740, 200}}, {Robot(300, 0)});
    Welcomer* w = Make(placed, 0);
    w->OnCameraChange();
    EXPECT_TRUE(w->Has(ObjectFlag::Dead)) << "with no controlled character";
}

TEST_F(WelcomerTest, EventResetEndsIt)
{
    const auto placed = Level({{0, 200, 740, 200}}, {Robot(300, 0)});
    Welcomer* w = Make(placed, 0);
    // The id is read now because the welcomer cannot be asked for it after the reset.
    const int32_t detector = w->detectorId;
    ASSERT_NE(detector, -1);
    EventBoard_Post(Event::Reset, w);
    Harness_StepFrames(3);
    EXPECT_FALSE(Harness_IsLive(w));
    EXPECT_EQ(gObjectIds->Find(detector), nullptr) << "its detector goes with it";
}

TEST_F(WelcomerTest, SaveRecordRoundTripAndBadRecordsMakeNothing)
{
    const auto placed = Level({{0, 200, 740, 200}}, {Robot(300, 0)});
    Welcomer* w = Make(placed, 0);
    Harness_StepFrames(5);
    // The fields get values that differ from a fresh welcomer's, so a field that the record leaves
    // out or mixes up shows after the restore.
    w->state = WelcomerState::Scan;
    w->scanning = 1;
    w->hitCount = 4;
    w->motionLeft = 1;
    w->chatterTimer = 1234;
    w->lastTurnFrame = 77;
    w->vx = U(5);
    gBeam = U(321);
    std::array<uint8_t, kWelcomerSaveRecordSize> saved{};
    ASSERT_EQ(w->WriteSaveRecord(saved.data()), int32_t(kWelcomerSaveRecordSize));
    EXPECT_EQ(saved[0] | (saved[1] << 8), int(ObjectType::Welcomer));
    // Kept aside because the original is removed before the comparison.
    const int32_t x = w->x, y = w->y;
    w->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    // Without this the beam check below would pass on the old value even if the restore never set
    // the beam.
    gBeam = 0;

    // The result is the number of bytes the record takes up, not a sign of success: the rejected
    // records below give 80 as well.
    EXPECT_EQ(Welcomer_Restore(saved.data(), saved.size()), 80);
    const std::vector<GameObject*> made = Harness_ObjectsOfType(ObjectType::Welcomer);
    ASSERT_EQ(made.size(), 1u);
    auto* r = static_cast<Welcomer*>(made[0]);
    EXPECT_EQ(r->x, x);
    EXPECT_EQ(r->y, y);
    EXPECT_EQ(r->vx, U(5));
    EXPECT_EQ(r->state, WelcomerState::Scan);
    EXPECT_EQ(r->scanning, 1);
    EXPECT_EQ(r->hitCount, 4);
    EXPECT_EQ(r->motionLeft, 1);
    EXPECT_EQ(r->motionRight, 0);
    EXPECT_EQ(r->chatterTimer, 1234);
    EXPECT_EQ(r->lastTurnFrame, 77);
    EXPECT_EQ(r->recordId, int32_t(Id(placed, 0)));
    EXPECT_EQ(gBeam, U(321)) << "the new detector's beam takes the saved x";
    r->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);

    struct Bad
    {
        const char* what;
        // Offset in the saved bytes where value is written over, width bytes long: the type at 0,
        // the scale at 28, the record id at 40 and the state at 68.
        size_t at;
        int32_t value;
        int width;
    } bad[] = {
        {"another type", 0, int32_t(ObjectType::Grel), 2},
        {"a state past the last", 68, WelcomerState::Count, 2},
        {"a negative state", 68, -1, 2},
        {"a scale of 0", 28, 0, 4},
        {"no such record", 40, int32_t(Id(placed, 0) + 4), 4},
        {"a record of another path", 40, int32_t(MapRecordId_Make(1, 2, 0)), 4},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        // Each case starts from a fresh copy of the good record, so exactly one field is wrong at
        // a time.
        auto copy = saved;
        std::memcpy(copy.data() + b.at, &b.value, size_t(b.width));
        EXPECT_EQ(Welcomer_Restore(copy.data(), copy.size()), 80);
        EXPECT_TRUE(Harness_ObjectsOfType(ObjectType::Welcomer).empty());
    }
    EXPECT_EQ(Welcomer_Restore(saved.data(), 79), 80) << "a short record";
    EXPECT_TRUE(Harness_ObjectsOfType(ObjectType::Welcomer).empty());

    // A zapped-dead welcomer writes nothing.
    Welcomer* gone = Make(placed, 0);
    // This is the creature's own Dead flag, not ObjectFlag::Dead; it alone makes the save write 0
    // bytes.
    gone->creatureFlags |= CreatureFlag::Dead;
    EXPECT_EQ(gone->WriteSaveRecord(saved.data()), 0);
}

// The record of a fixed state byte for byte as earlier builds wrote it; those bytes restored write themselves again.
TEST_F(WelcomerTest, TheRecordKeepsItsBytesAndAnEarlierSaveLoads)
{
    const auto placed = Level({{0, 200, 740, 200}}, {Robot(300, 0)});
    Welcomer* w = Make(placed, 0);
    const std::vector<SaveBytesCase> cases = {
        {0, "40000b0016002100030005006745230132547600bbdcfeff5634020000800000"
            "0100040001000000000001030000000000000500000006000300000001000000"
            "00000000000000000100000000000700"},
        {3, "40000e00190024000600080097452301625476008bdcfeff8634020000000100"
            "0400070000010000000001030000000003000500030006000600010000000000"
            "00000000030001000000000003000700"},
    };
    SaveBytes_ExpectCases("welcomer", w, int32_t(kWelcomerSaveRecordSize), cases, [](Welcomer& c, int s, int32_t) {
        // The fields are derived from s so that the cases differ: with s at 0 the scale is half
        // and hitCount 3, with s at 3 the scale is full and hitCount 6.
        c.scale = s & 1 ? kFixedOne : kFixedOne / 2;
        c.lastTurnFrame = 0x00050000 + s;
        c.chatterTimer = 0x00060000 + s;
        c.hitCount = int16_t(3 + s);
        c.intact = int16_t(s & 1);
        // Set opposite to intact, as motionRight is to motionLeft below, so two flags written in
        // each other's place would change the bytes.
        c.scanning = int16_t(1 - (s & 1));
        // The remainder keeps the state below Count, since a restore turns down anything from
        // Count up.
        c.state = int16_t(s % WelcomerState::Count);
        c.motionLeft = int16_t(s & 1);
        c.motionRight = int16_t(1 - (s & 1));
        // The beam's x is not a field of the welcomer; the save reads it through the beamX link,
        // so it is set through the global.
        gBeam = 0x00070000 + s;
    });
    w->flags |= ObjectFlag::Dead;
    SaveBytes_ExpectReloads("welcomer", ObjectType::Welcomer, int32_t(kWelcomerSaveRecordSize), cases,
                            Welcomer_Restore);
}

} // namespace
