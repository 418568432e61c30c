// The guard on synthetic floors, frame by frame through the engine's frame function: construction from its
// record, its resource slots, the motion chains with their exact speeds at both scales, falls, and the patrol
// walk turning at walls and at the ends of its floor.
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/world/Grid.h"
#include "tests/engine/WorldKit.h"
#include "tests/harness/GuardKit.h"

#include <cstdlib>
#include <list>

namespace {

class GrelTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        ASSERT_TRUE(GuardArt_MakeAll());
        gFrameCounter = 0;
        gRandomIndex = 0;
    }
    // A guard made from a record with these fields at (x, y); its record bytes live as long as the test.
    Grel* Make(GrelRecord fields, int16_t atX, int16_t atY)
    {
        records_.push_back(GuardKit_Record(fields, atX, atY));
        std::vector<uint8_t>& bytes = records_.back();
        return new Grel(MapRecord(bytes.data(), uint32_t(bytes.size())), MapRecordId_Make(1, 1, 0x40));
    }
    // A guard without a brain (its motions take what the test asks for), standing on the floor below (x, y).
    Grel* MakeStanding(int32_t atScale, int16_t atX, int16_t floorY, bool facesLeft = false)
    {
        GrelRecord f;
        f.startKind = 5;
        f.scale = atScale == kFixedOne ? 0 : 1;
        f.facing = facesLeft ? 0 : 1;
        return Make(f, atX, int16_t(floorY - 5));
    }
    GuardTrace Run(Grel* grel, int frames)
    {
        GuardTrace trace;
        for (int f = 0; f < frames; ++f) {
            Harness_StepFrames(1);
            if (!Harness_IsLive(grel)) {
                break;
            }
            trace.Record(grel, gFrameCounter);
        }
        return trace;
    }
    static int32_t BlockPart(int32_t atScale, int32_t divisor)
    {
        return Math_FixedDiv(Grid_BlockWidth(atScale), U(divisor));
    }

private:
    std::list<std::vector<uint8_t>> records_;
};

TEST_F(GrelTest, StartsOnANearFloorElseFallsAndLands)
{
    KitLines& lines = Lines({{0, 200, 740, 200, 0}, {0, 150, 740, 150, 4}});
    struct Case
    {
        int16_t scale;
        int16_t startY;
        int16_t firstMotion;
        int16_t floorY;
        int16_t layer;
        int16_t animLayer;
    } cases[] = {
        {0, 180, GrelMotion::Idle, 200, 1, 33},
        {0, 176, GrelMotion::Idle, 200, 1, 33},
        {0, 170, GrelMotion::Fall, 200, 1, 33},
        {1, 130, GrelMotion::Idle, 150, 0, 14},
        {1, 100, GrelMotion::Fall, 150, 0, 14},
    };
    for (const Case& c : cases) {
        GrelRecord f;
        f.startKind = 5;
        f.scale = c.scale;
        Grel* g = Make(f, 100, c.startY);
        EXPECT_EQ(g->currentMotion, c.firstMotion) << c.startY;
        EXPECT_EQ(g->layer, c.layer);
        EXPECT_EQ(g->anim.layer, c.animLayer);
        EXPECT_EQ(g->type, uint16_t(ObjectType::Grel));
        EXPECT_TRUE(g->creatureFlags & CreatureFlag::Possessable);
        const GuardTrace t = Run(g, 60);
        EXPECT_EQ(g->currentMotion, GrelMotion::Idle) << c.startY;
        EXPECT_LE(std::abs(g->y - U(c.floorY)), U(1)) << c.startY;
        EXPECT_EQ(g->floorLine, lines.Line(c.scale == 0 ? 0 : 1));
        if (c.firstMotion == GrelMotion::Fall) {
            EXPECT_NE(t.First(GrelMotion::Land), -1) << "lands through the landing motion";
        }
        g->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

TEST_F(GrelTest, VoicePitchFromTheRandomTableAndFacingFromTheRecord)
{
    Lines({{0, 200, 740, 200, 0}});
    for (uint8_t index : {0, 7, 100, 255}) {
        gRandomIndex = index;
        Grel* g = MakeStanding(kFixedOne, 100, 200, index % 2 == 0);
        EXPECT_EQ(g->voicePitch, (gRandomTable[index] % 5 - 2) * 45);
        EXPECT_EQ(uint8_t(gRandomIndex), uint8_t(index + 1));
        EXPECT_EQ(g->FacesLeft(), index % 2 == 0);
        EXPECT_EQ(g->wordCounter, -1);
        EXPECT_EQ(g->deathMotion, -1);
        EXPECT_EQ(g->scriptNext, -1);
        g->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

// A slot the record leaves out stays empty; a motion drawn from it plays the idle frames of slot 0.
TEST_F(GrelTest, ExcludedSlotsStayEmptyAndTheirMotionsFallBackToIdle)
{
    Lines({{0, 200, 740, 200, 0}});
    GrelRecord f;
    f.startKind = 5;
    f.facing = 1;
    f.unneededAnims = 0x40 | 0x400;
    Grel* g = Make(f, 100, 195);
    EXPECT_EQ(g->resources.items[1], nullptr);
    EXPECT_EQ(g->resources.items[9], nullptr);
    EXPECT_NE(g->resources.items[2], nullptr);
    EXPECT_NE(g->resources.items[3], nullptr);
    for (int16_t motion : {GrelMotion::Sleep, GrelMotion::Beat}) {
        g->SetMotion(motion);
        Harness_StepFrames(1);
        EXPECT_EQ(g->currentMotion, GrelMotion::Idle);
        EXPECT_EQ(g->animSet, 0);
        EXPECT_EQ(g->anim.animSetOffset, kGrelMotions[GrelMotion::Idle].frameSet);
    }
    g->SetMotion(GrelMotion::KnockedBack);
    Harness_StepFrames(1);
    EXPECT_EQ(g->animSet, 2);
    EXPECT_EQ(g->anim.animSetOffset, kGrelMotions[GrelMotion::KnockedBack].frameSet);
}

// Per-frame speed of each gait at both scales: a grid block divided in 16.16, moving by exactly that along a
// flat floor. The skid starts at 13.2 x scale and brakes by 2.125 x scale a frame.
TEST_F(GrelTest, MotionChainsRunAtExactSpeedsAtBothScales)
{
    Lines({{0, 200, 2000, 200, 0}, {0, 150, 2000, 150, 4}});
    struct Case
    {
        int32_t scale;
        int16_t request;
        std::vector<int16_t> chain;
        int16_t steady;
        int32_t divisor;
    } cases[] = {
        {kFixedOne, GrelMotion::Walk, {GrelMotion::WalkStart, GrelMotion::Walk}, GrelMotion::Walk, 9},
        {kFixedOne / 2, GrelMotion::Walk, {GrelMotion::WalkStart, GrelMotion::Walk}, GrelMotion::Walk, 9},
        {kFixedOne, GrelMotion::Run, {GrelMotion::RunStart, GrelMotion::Run}, GrelMotion::Run, 4},
        {kFixedOne / 2, GrelMotion::Run, {GrelMotion::RunStart, GrelMotion::Run}, GrelMotion::Run, 4},
    };
    for (const Case& c : cases) {
        for (bool left : {false, true}) {
            Grel* g = MakeStanding(c.scale, 1000, c.scale == kFixedOne ? 200 : 150, left);
            ASSERT_EQ(g->currentMotion, GrelMotion::Idle);
            g->nextMotion = c.request;
            const GuardTrace t = Run(g, 40);
            std::vector<int16_t> motions = t.Motions();
            motions.resize(std::min(motions.size(), c.chain.size()));
            EXPECT_EQ(motions, c.chain) << c.scale;
            const int32_t expected = (left ? -1 : 1) * BlockPart(c.scale, c.divisor);
            int moved = 0;
            for (size_t i = 1; i < t.rows.size(); ++i) {
                if (t.rows[i].motion == c.steady && t.rows[i - 1].motion == c.steady) {
                    EXPECT_EQ(t.rows[i].vx, expected) << c.scale;
                    EXPECT_LE(std::abs(t.rows[i].x - t.rows[i - 1].x - expected), 256) << c.scale << " row " << i;
                    ++moved;
                }
            }
            EXPECT_GT(moved, 20);
            g->flags |= ObjectFlag::Dead;
            Harness_StepFrames(1);
        }
    }
}

TEST_F(GrelTest, RunAskedToStopSkidsAndBrakes)
{
    Lines({{0, 200, 2000, 200, 0}, {0, 150, 2000, 150, 4}});
    for (int32_t scale : {kFixedOne, kFixedOne / 2}) {
        Grel* g = MakeStanding(scale, 500, scale == kFixedOne ? 200 : 150);
        g->nextMotion = GrelMotion::Run;
        Run(g, 10);
        ASSERT_EQ(g->currentMotion, GrelMotion::Run);
        g->nextMotion = GrelMotion::Idle;
        const GuardTrace t = Run(g, 40);
        const int skid = t.First(GrelMotion::SkidStop);
        ASSERT_NE(skid, -1);
        // The run's step frame sets the skid speed; every skid frame brakes.
        const int32_t braking = Math_FixedMul(0x22000, scale);
        EXPECT_EQ(t.rows[size_t(skid)].vx, Math_FixedMul(865075, scale)) << scale;
        for (size_t i = size_t(skid) + 1; i < t.rows.size() && t.rows[i].motion == GrelMotion::SkidStop; ++i) {
            EXPECT_EQ(t.rows[i].vx, std::max(0, t.rows[i - 1].vx - braking)) << scale;
        }
        EXPECT_EQ(t.rows.back().motion, GrelMotion::Idle);
        EXPECT_EQ(t.rows.back().vx, 0);
        g->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

TEST_F(GrelTest, WallsStopTheWalkBeforeThem)
{
    struct Case
    {
        int16_t wallX;
        bool starts;
    } cases[] = {
        {125, false}, // a wall within one block ahead: a walk request starts nothing
        {175, true},  // further: it walks and stops in the last block before the wall
        {300, true},
    };
    for (const Case& c : cases) {
        Lines({{0, 200, 740, 200, 0}, {c.wallX, 100, c.wallX, 200, 1}});
        Grel* g = MakeStanding(kFixedOne, 100, 200);
        g->nextMotion = GrelMotion::Walk;
        const GuardTrace t = Run(g, 120);
        EXPECT_EQ(t.First(GrelMotion::WalkStart) != -1, c.starts) << c.wallX;
        for (const GuardTraceRow& r : t.rows) {
            EXPECT_LT(r.x, U(c.wallX)) << c.wallX;
        }
        EXPECT_EQ(t.rows.back().motion, GrelMotion::Idle) << c.wallX;
        g->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

// Walking off the end of the floor: the edge start and fall, then the landing; from more than 180 units onto
// hard ground the smash, which leaves the guard without health.
TEST_F(GrelTest, WalkingOffAnEdgeFallsAndAHighFallSmashes)
{
    struct Case
    {
        int16_t lowerFloor;
        bool smashed;
    } cases[] = {{300, false}, {400, true}};
    for (const Case& c : cases) {
        Lines({{0, 200, 200, 200, 0}, {0, c.lowerFloor, 740, c.lowerFloor, 0}});
        Grel* g = MakeStanding(kFixedOne, 150, 200);
        g->nextMotion = GrelMotion::Walk;
        const GuardTrace t = Run(g, 150);
        const int edge = t.First(GrelMotion::EdgeStart);
        ASSERT_NE(edge, -1) << c.lowerFloor;
        EXPECT_NE(t.First(GrelMotion::EdgeFall, size_t(edge)), -1);
        EXPECT_EQ(t.First(GrelMotion::Smash) != -1, c.smashed) << c.lowerFloor;
        if (c.smashed) {
            EXPECT_EQ(t.rows[size_t(t.First(GrelMotion::Smash))].health, 0);
        } else {
            EXPECT_NE(t.First(GrelMotion::Land), -1);
            EXPECT_GT(g->health, 0);
            EXPECT_LE(std::abs(g->y - U(c.lowerFloor)), U(1));
        }
    }
}

TEST_F(GrelTest, StandingWithNoFloorBehindStartsToFallAtOnce)
{
    Lines({{106, 200, 400, 200, 0}, {0, 260, 740, 260, 0}});
    // Facing right the cast goes 10 units to the left of the feet: beyond the floor's start.
    Grel* g = MakeStanding(kFixedOne, 112, 200, false);
    ASSERT_EQ(g->x, U(112));
    ASSERT_EQ(g->currentMotion, GrelMotion::Idle);
    Harness_StepFrames(1);
    EXPECT_EQ(g->currentMotion, GrelMotion::EdgeStart);
    EXPECT_EQ(g->deceleration, 19660);
}

// The patrol walk: a guard standing guard sets off once its wait ends, walks, pauses and turns at each wall, and
// never leaves the stretch between them. The end of its floor is no bound: it walks over the edge and falls.
TEST_F(GrelTest, PatrolTurnsAtWallsAndWalksOffTheEndOfItsFloor)
{
    struct Case
    {
        std::vector<KitLine> lines;
        int16_t leftLimit, rightLimit;
        bool walksOff;
    } cases[] = {
        {{{0, 200, 740, 200, 0}, {50, 100, 50, 200, 1}, {400, 100, 400, 200, 2}}, 50, 400, false},
        {{{100, 200, 450, 200, 0}, {0, 300, 740, 300, 0}}, 100, 450, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.walksOff);
        Lines(c.lines);
        GrelRecord f;
        f.startKind = 1;
        f.startWait = 5;
        f.facing = 1;
        f.pauseLeftMin = f.pauseRightMin = 10;
        f.pauseLeftMax = f.pauseRightMax = 20;
        Grel* g = Make(f, 250, 195);
        g->patrolLeft = -10000;
        g->patrolRight = 10000;
        const GuardTrace t = Run(g, c.walksOff ? 300 : 900);
        const std::vector<int16_t> brains = t.Brains();
        EXPECT_EQ(brains.front(), GrelBrain::StandGuard);
        if (c.walksOff) {
            const int edge = t.First(GrelMotion::EdgeStart);
            ASSERT_NE(edge, -1) << "walked over the end of its floor";
            EXPECT_GE(t.rows[size_t(edge)].x, U(c.rightLimit - 25));
            const int land = t.First(GrelMotion::Land, size_t(edge));
            ASSERT_NE(land, -1);
            EXPECT_LE(std::abs(t.rows[size_t(land)].y - U(300)), U(1)) << "landed on the floor below";
        } else {
            EXPECT_GE(t.Turns().size(), 3u);
            for (const GuardTraceRow& r : t.rows) {
                EXPECT_GT(r.x, U(c.leftLimit));
                EXPECT_LT(r.x, U(c.rightLimit));
                EXPECT_TRUE(r.onFloor);
            }
            EXPECT_NE(std::find(brains.begin(), brains.end(), GrelBrain::PatrolPause), brains.end());
            EXPECT_NE(std::find(brains.begin(), brains.end(), GrelBrain::TurnAround), brains.end());
        }
        EXPECT_GT(g->health, 0);
        g->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

// The patrol bounds turn it before a wall would (the guard stays in view: out of it, it is removed).
TEST_F(GrelTest, PatrolPausesTwoBlocksBeforeItsBounds)
{
    Lines({{0, 200, 2000, 200, 0}});
    GrelRecord f;
    f.startKind = 1;
    f.facing = 1;
    Grel* g = Make(f, 200, 195);
    g->patrolLeft = 60;
    g->patrolRight = 340;
    const GuardTrace t = Run(g, 900);
    EXPECT_GE(t.Turns().size(), 2u);
    for (const GuardTraceRow& r : t.rows) {
        EXPECT_GT(r.x, U(60));
        EXPECT_LT(r.x, U(340));
    }
}

} // namespace
