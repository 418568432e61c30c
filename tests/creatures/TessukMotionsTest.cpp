// The worker's motion chains on synthetic floors: exact speeds at both scales, stops and turns at their frames,
// braking, the running jump and the rescue through a portal, falls that land or kill, and the work at the chisel,
// the brush and the wheel.
#include "engine/core/SwitchTable.h"
#include "tests/creatures/WorkerFixture.h"

#include <cstdlib>

namespace {

using TessukMotionsTest = WorkerTest;

// Each gait at both scales moves by exactly its part of a grid block a frame.
TEST_F(TessukMotionsTest, GaitsRunAtExactSpeedsAtBothScales)
{
    struct Case
    {
        int16_t request;
        std::vector<int16_t> chain;
        int32_t divisor;
    } cases[] = {
        {TessukMotion::Walk, {TessukMotion::IdleToWalk, TessukMotion::Walk}, 9},
        {TessukMotion::Run, {TessukMotion::IdleToRun, TessukMotion::Run}, 4},
        {TessukMotion::Sneak, {TessukMotion::IdleToSneak, TessukMotion::Sneak}, 10},
    };
    for (const Case& c : cases) {
        for (bool half : {false, true}) {
            for (bool left : {false, true}) {
                Tessuk* t = MakeStanding(half, left, 700);
                const int32_t s = half ? kFixedOne / 2 : kFixedOne;
                t->nextMotion = c.request;
                const WorkerTrace trace = Run(t, 40);
                std::vector<int16_t> motions = trace.Motions();
                motions.resize(std::min(motions.size(), c.chain.size()));
                EXPECT_EQ(motions, c.chain) << c.request << " half " << half;
                const int32_t want = (left ? -1 : 1) * BlockPart(s, c.divisor);
                int moved = 0;
                for (size_t i = 1; i < trace.rows.size(); ++i) {
                    if (trace.rows[i].motion == c.request && trace.rows[i - 1].motion == c.request) {
                        EXPECT_EQ(trace.rows[i].vx, want);
                        // The camera-edge snap may move it on a step frame; every other frame moves by vx.
                        const int32_t step = trace.rows[i].x - trace.rows[i - 1].x;
                        moved += std::abs(step - want) <= 256;
                    }
                }
                EXPECT_GT(moved, 25) << c.request << " half " << half;
                NextCase();
            }
        }
    }
}

// Asked to stop at frame 2 a walk ends in WalkToIdle2, at frame 11 in WalkToIdle; asked to turn at frame 2 it
// stops in WalkToIdle, then turns.
TEST_F(TessukMotionsTest, WalkStopsAndTurnsAtItsFrames)
{
    struct Case
    {
        int16_t request;
        int16_t atFrame;
        int16_t stop;
        bool turns;
    } cases[] = {
        {TessukMotion::Idle, 2, TessukMotion::WalkToIdle2, false},
        {TessukMotion::Idle, 11, TessukMotion::WalkToIdle, false},
        {TessukMotion::Turn, 2, TessukMotion::WalkToIdle, true},
        {TessukMotion::Turn, 11, TessukMotion::WalkToIdle2, true},
    };
    for (const Case& c : cases) {
        Tessuk* t = MakeStanding(false, false, 300);
        t->nextMotion = TessukMotion::Walk;
        Run(t, 3 + 18);
        ASSERT_EQ(t->currentMotion, TessukMotion::Walk);
        // Wait for the frame before the decision frame, then ask.
        for (int i = 0; i < 40 && t->anim.frameIndex != c.atFrame - 1; ++i) {
            Harness_StepFrames(1);
        }
        t->nextMotion = c.request;
        const WorkerTrace trace = Run(t, 30);
        // The decision is taken when the walk shows the frame, in the next update.
        const std::vector<int16_t> motions = trace.Motions();
        ASSERT_GE(motions.size(), 2u);
        EXPECT_EQ(motions[0], TessukMotion::Walk);
        EXPECT_EQ(motions[1], c.stop) << c.request << "@" << c.atFrame;
        EXPECT_EQ(trace.rows.back().motion, TessukMotion::Idle);
        EXPECT_EQ(trace.rows.back().vx, 0);
        EXPECT_EQ(trace.First(TessukMotion::Turn) != -1, c.turns);
        EXPECT_EQ(trace.rows.back().facesLeft, c.turns);
        NextCase();
    }
}

TEST_F(TessukMotionsTest, RunStopBrakesByThreeEighthsOfTheScale)
{
    for (bool half : {false, true}) {
        Tessuk* t = MakeStanding(half, false, 100);
        const int32_t s = half ? kFixedOne / 2 : kFixedOne;
        t->nextMotion = TessukMotion::Run;
        Run(t, 12);
        ASSERT_EQ(t->currentMotion, TessukMotion::Run);
        t->nextMotion = TessukMotion::Idle;
        const WorkerTrace trace = Run(t, 40);
        const int stop = trace.First(TessukMotion::RunStop);
        ASSERT_NE(stop, -1);
        for (size_t i = size_t(stop) + 1; i < trace.rows.size() && trace.rows[i].motion == TessukMotion::RunStop;
             ++i) {
            EXPECT_EQ(trace.rows[i].vx, std::max(0, trace.rows[i - 1].vx - Math_FixedMul(24576, s))) << i;
        }
        EXPECT_EQ(trace.rows.back().motion, TessukMotion::Idle);
        NextCase();
    }
}

// A jump asked of a runner takes off at its next frame 0, 4, 8 or 12 and flies at 7.6 and -9.6 times the
// scale under gravity 1.8 without collision; past its portal's x the worker is rescued.
TEST_F(TessukMotionsTest, TheRunningJumpAndTheRescue)
{
    for (bool half : {false, true}) {
        TessukRecord f;
        f.kind = 9;
        f.facing = 1;
        f.rescueSwitch = 40;
        f.scale = half ? 1 : 0;
        Floors({WorkerRecord(f, 100, half ? 150 : 200)});
        Tessuk* t = MakeFromPath();
        const int32_t s = t->scale;
        auto* portal = new FakePortal(U(half ? 240 : 420), U(150));
        t->portalId = portal->id;
        gTallyArea = 5;
        SwitchTable_Set(40, 0);
        t->nextMotion = TessukMotion::Run;
        Run(t, 8);
        ASSERT_EQ(t->currentMotion, TessukMotion::Run);
        const int16_t askedAt = t->anim.frameIndex;
        t->nextMotion = TessukMotion::RunJump;
        const WorkerTrace trace = Run(t, 80);
        const int start = trace.First(TessukMotion::RunJumpStart);
        ASSERT_GT(start, 0);
        const int16_t takeoff = trace.rows[size_t(start) - 1].frameIndex;
        EXPECT_TRUE(takeoff == 0 || takeoff == 4 || takeoff == 8 || takeoff == 12) << takeoff;
        EXPECT_LE((takeoff - askedAt + 16) % 16, 4) << "the next decision frame";
        const int jump = trace.First(TessukMotion::RunJump);
        ASSERT_NE(jump, -1);
        EXPECT_EQ(trace.rows[size_t(jump)].vx, Math_FixedMul(498073, s));
        EXPECT_EQ(trace.rows[size_t(jump)].vy, -Math_FixedMul(629145, s));
        for (size_t i = size_t(jump) + 1; i < trace.rows.size(); ++i) {
            EXPECT_EQ(trace.rows[i].vy - trace.rows[i - 1].vy, Math_FixedMul(117964, s));
            EXPECT_EQ(trace.rows[i].y - trace.rows[i - 1].y, trace.rows[i].vy);
        }
        EXPECT_FALSE(Harness_IsLive(t)) << "rescued, half " << half;
        EXPECT_EQ(gTessuksRescued, 1);
        EXPECT_EQ(gTessuksKilled, 0);
        EXPECT_EQ(gTallyAreaGone[5], 1);
        EXPECT_EQ(links->Count("charge"), 1);
        EXPECT_EQ(SwitchTable_Get(40), 1);
        SwitchTable_Set(40, 0);
        gTessuksRescued = 0;
        gTallyAreaGone[5] = 0;
        NextCase();
    }
}

// Without its portal the jump comes down as a fall and lands.
TEST_F(TessukMotionsTest, AJumpWithoutItsPortalFallsAndLands)
{
    Tessuk* t = MakeStanding(false, false, 100);
    t->nextMotion = TessukMotion::Run;
    Run(t, 8);
    t->nextMotion = TessukMotion::RunJump;
    const WorkerTrace trace = Run(t, 80);
    EXPECT_NE(trace.First(TessukMotion::Fall), -1);
    EXPECT_NE(trace.First(TessukMotion::Land), -1);
    EXPECT_EQ(trace.rows.back().motion, TessukMotion::Idle);
    EXPECT_GT(t->health, 0);
}

// Off the end of its floor a worker slides, falls and lands from less than 180 x scale; from more it dies;
// a soft landing saves it.
TEST_F(TessukMotionsTest, FallsLandOrKill)
{
    struct Case
    {
        int16_t drop;
        bool soft;
        bool half;
        bool survives;
    } cases[] = {
        {100, false, false, true}, {179, false, false, true}, {181, false, false, false},
        {250, true, false, true},  {89, false, true, true},   {100, false, true, false},
    };
    for (const Case& c : cases) {
        TessukRecord f;
        f.kind = 9;
        f.facing = 1;
        f.scale = c.half ? 1 : 0;
        const uint8_t floor = c.half ? 4 : 0;
        const int16_t top = 100, bottom = int16_t(100 + c.drop);
        std::vector<PathRecordDesc> records{WorkerRecord(f, 180, top)};
        if (c.soft) {
            records.push_back(PathRecord_Plain(MapRecordType::SoftLanding,
                                               MapRect{200, int16_t(bottom - 20), 300, int16_t(bottom + 5)}));
        }
        Level({{0, top, 200, top, floor}, {0, bottom, 700, bottom, floor}}, records);
        Tessuk* t = MakeFromPath();
        t->nextMotion = TessukMotion::Walk;
        const WorkerTrace trace = Run(t, 150);
        const std::string what = std::to_string(c.drop) + (c.soft ? " soft" : "") + (c.half ? " half" : "");
        EXPECT_NE(trace.First(TessukMotion::WalkOffEdge), -1) << what;
        EXPECT_NE(trace.First(TessukMotion::Fall), -1) << what;
        if (c.survives) {
            EXPECT_NE(trace.First(TessukMotion::Land), -1) << what;
            EXPECT_GT(t->health, 0) << what;
        } else {
            EXPECT_EQ(trace.First(TessukMotion::Land), -1) << what;
            EXPECT_NE(trace.First(TessukMotion::KnockForward), -1) << what;
            EXPECT_EQ(trace.rows.back().brain, TessukBrain::Dying) << what;
        }
        NextCase();
    }
}

// A worker knocked back at the edge of its floor stays knocked down while it falls, and dies of a deep fall.
TEST_F(TessukMotionsTest, KnockedOverAnEdgeItStaysDownAndDies)
{
    TessukRecord f;
    f.kind = 9;
    f.facing = 1;
    f.facing = 0;
    Level({{0, 100, 200, 100, 0}, {0, 400, 700, 400, 0}}, {WorkerRecord(f, 190, 100)});
    Tessuk* t = MakeFromPath();
    Run(t, 2);
    // Walking left, it is knocked back half a block to the right, over the end of its floor.
    t->x = U(195);
    t->vx = -U(2);
    t->lastFloorY = t->y;
    t->floorLine = nullptr;
    t->KnockBack();
    EXPECT_GT(t->x, U(200));
    EXPECT_EQ(t->currentMotion, TessukMotion::KnockedDown);
    const WorkerTrace trace = Run(t, 80);
    std::vector<int16_t> motions = trace.Motions();
    EXPECT_EQ(motions.front(), TessukMotion::KnockedDown);
    for (const WorkerTraceRow& r : trace.rows) {
        if (r.brain == TessukBrain::Dying) {
            break;
        }
        EXPECT_EQ(r.motion, TessukMotion::KnockedDown) << r.frame;
    }
    EXPECT_EQ(trace.rows.back().brain, TessukBrain::Dying);
    EXPECT_EQ(trace.rows.back().health, 0);
}

// A wall ahead knocks a walker down; it gets up on its side of the wall.
TEST_F(TessukMotionsTest, AWallKnocksAWalkerBack)
{
    TessukRecord f;
    f.kind = 9;
    f.facing = 1;
    Level({{0, 200, 700, 200, 0}, {340, 100, 340, 200, 1}}, {WorkerRecord(f, 300, 200)});
    Tessuk* t = MakeFromPath();
    t->nextMotion = TessukMotion::Walk;
    const WorkerTrace trace = Run(t, 60);
    const int knocked = trace.First(TessukMotion::KnockedDown);
    ASSERT_GT(knocked, 0);
    EXPECT_EQ(trace.rows[size_t(knocked)].vx, 0);
    for (const WorkerTraceRow& r : trace.rows) {
        EXPECT_LT(r.x, U(340)) << "never through the wall";
    }
    EXPECT_NE(trace.First(TessukMotion::KnockedDownGetUp), -1);
    EXPECT_EQ(trace.rows.back().motion, TessukMotion::Idle);
}

// The chiseller works at its chisel with sparks on odd frames in the camera; the scrubber scrubs on.
TEST_F(TessukMotionsTest, WorkAtTheChiselAndTheBrush)
{
    for (int16_t kind : {0, 1}) {
        for (bool inCamera : {true, false}) {
            TessukRecord f;
            f.kind = kind;
            f.facing = 1;
            Floors({WorkerRecord(f, inCamera ? 200 : 600, 200)});
            Tessuk* t = MakeFromPath();
            EffectRecorder effects;
            effects.Start();
            WorkerTrace trace;
            for (int i = 0; i < 120; ++i) {
                Harness_StepFrames(1);
                effects.Poll(gFrameCounter);
                trace.Record(t, gFrameCounter);
            }
            const int16_t work = kind == 0 ? TessukMotion::Chisel : TessukMotion::Scrub;
            std::vector<int16_t> chain = trace.Motions();
            ASSERT_GE(chain.size(), 1u);
            EXPECT_EQ(chain[0], work) << "at work from the first frame";
            int working = 0;
            for (const WorkerTraceRow& r : trace.rows) {
                working += r.motion == work;
            }
            // The chiseller pauses crouched now and then; the scrubber scrubs on.
            EXPECT_GT(working, kind == 0 ? 30 : 60) << kind;
            if (kind == 0) {
                // Each burst is one object (a spark burst) made on a last frame of an odd counter.
                const int bursts = effects.Count(ObjectType::None);
                if (inCamera) {
                    EXPECT_GT(bursts, 3);
                } else {
                    EXPECT_EQ(bursts, 0);
                }
            }
            NextCase();
        }
    }
}

// At a wheel: the draw offset closes in, the wheel found 50 units up starts; told to stop it lets go and the
// offset goes home.
TEST_F(TessukMotionsTest, TheWorkWheel)
{
    Tessuk* t = MakeStanding();
    auto* wheel = new FakeWorkWheel(t->x, t->y - U(50));
    t->homeDrawOffset = t->drawOffsetX = 4;
    t->nextMotion = TessukMotion::WheelStart;
    WorkerTrace trace = Run(t, 12);
    EXPECT_EQ(t->currentMotion, TessukMotion::TurnWheel);
    EXPECT_EQ(t->drawOffsetX, 0);
    EXPECT_EQ(wheel->turning, 1);
    EXPECT_EQ(t->wheelId, wheel->id);
    Run(t, 20);
    EXPECT_EQ(t->currentMotion, TessukMotion::TurnWheel) << "it turns until told";
    t->nextMotion = TessukMotion::Idle;
    trace = Run(t, 12);
    EXPECT_EQ(wheel->stops, std::vector<int16_t>{1});
    EXPECT_EQ(t->wheelId, -1);
    EXPECT_NE(trace.First(TessukMotion::WheelEnd), -1);
    EXPECT_EQ(t->currentMotion, TessukMotion::Idle);
    EXPECT_EQ(t->drawOffsetX, 4);
}

// The chant starts its sequence and puffs every fourth frame; told to stop at the end of a round it stops.
TEST_F(TessukMotionsTest, TheChant)
{
    Tessuk* t = MakeStanding();
    SoundRecorder sounds;
    t->nextMotion = TessukMotion::Chant;
    Run(t, 41);
    EXPECT_EQ(t->currentMotion, TessukMotion::Chant);
    EXPECT_EQ(links->Count("puff"), 10);
    EXPECT_GE(sounds.CountSequence(SoundCallKind::Sequence, 11), 1);
    t->nextMotion = TessukMotion::Idle;
    const WorkerTrace trace = Run(t, 30);
    EXPECT_NE(trace.First(TessukMotion::ChantEnd), -1);
    EXPECT_EQ(sounds.CountSequence(SoundCallKind::StopSequence, 11), 1);
    EXPECT_EQ(t->currentMotion, TessukMotion::Idle);
}

// A mine under a worker knocked forward is set off at frame 12.
TEST_F(TessukMotionsTest, KnockedForwardOntoAMine)
{
    Tessuk* t = MakeStanding();
    auto* mine = new FakeMine(ObjectType::LandMine, t->x + U(2), t->y);
    auto* far = new FakeMine(ObjectType::PatternMine, t->x + U(200), t->y);
    t->SetMotion(TessukMotion::KnockForward);
    Run(t, 14);
    EXPECT_EQ(mine->hits, 1);
    EXPECT_EQ(far->hits, 0);
}

} // namespace
