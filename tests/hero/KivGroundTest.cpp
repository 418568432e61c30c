// The hero on synthetic floors, frame by frame through the engine's frame function, driven by a scripted pad.
#include "engine/world/Grid.h"
#include "tests/hero/HeroFixture.h"

#include "engine/sound/SoundTables.h"
#include "engine/world/Footsteps.h"

#include <algorithm>
#include <cstdlib>

namespace {

class KivGroundTest : public HeroWorldTest
{
protected:
    // A hero dropped 30 units above a floor at y = 200, at the given scale, standing when it returns.
    Kiv* MakeHero(int32_t atScale, int16_t atX = 100) { return DropHero(atScale, atX, 170, 40); }
    // The motions after the frame the pad is first read on.
    static std::vector<int16_t> Moving(const HeroTrace& trace)
    {
        std::vector<int16_t> chain = trace.Motions();
        if (!chain.empty() && chain.front() == KivMotion::Idle) {
            chain.erase(chain.begin());
        }
        return chain;
    }
};

TEST_F(KivGroundTest, NewHeroIsControlledPersistentAndLandsInIdle)
{
    KitLines& lines = Lines({{0, 200, 740, 200}});
    auto* hero = new Kiv(kKivStartFrameSet, 85, 57, 55);
    gHero = hero;
    EXPECT_EQ(hero->currentMotion, KivMotion::Fall);
    EXPECT_EQ(hero->x, U(Grid_BlockToX(0x10000, 4)));
    EXPECT_EQ(hero->y, U(120));
    EXPECT_EQ(hero->anim.layer, 32);
    EXPECT_EQ(hero->originalId, -0x10000);
    EXPECT_TRUE(hero->Has(ObjectFlag::Persistent));
    EXPECT_EQ(gControlledCharacter, hero);
    Harness_StepFrames(30);
    EXPECT_EQ(hero->currentMotion, KivMotion::Idle);
    // The cast that finds the floor works in 1/256 units and may stop just above the line.
    EXPECT_LE(std::abs(hero->y - U(200)), U(1));
    EXPECT_EQ(hero->floorLine, lines.Line(0));
}

// Per-frame distance of each gait at both scales: a grid block divided in 16.16.
TEST_F(KivGroundTest, GaitSpeedsAreExactAtBothScales)
{
    Lines({{0, 200, 740, 200}});
    struct Case
    {
        int32_t scale;
        const char* script;
        int16_t motion;
        int32_t divisor;
    } cases[] = {
        {0x10000, "hold Right 60", KivMotion::Walk, 9},         {0x10000, "hold Right+Run 60", KivMotion::Run, 4},
        {0x10000, "hold Right+Sneak 60", KivMotion::Sneak, 10}, {0x8000, "hold Right 60", KivMotion::Walk, 9},
        {0x8000, "hold Right+Run 60", KivMotion::Run, 4},       {0x8000, "hold Right+Sneak 60", KivMotion::Sneak, 10},
    };
    for (const Case& c : cases) {
        Kiv* hero = MakeHero(c.scale);
        ASSERT_EQ(hero->currentMotion, KivMotion::Idle);
        const HeroTrace trace = Run(hero, c.script, 40);
        const int32_t expected = Math_FixedDiv(Grid_BlockWidth(c.scale), U(c.divisor));
        int walked = 0;
        for (size_t i = 1; i < trace.rows.size(); ++i) {
            if (trace.rows[i].motion == c.motion && trace.rows[i - 1].motion == c.motion) {
                EXPECT_EQ(trace.rows[i].vx, expected) << c.script << " scale " << c.scale;
                // He moves by vx (along the line, in 1/256 units) or, on the step frames, settles onto a grid line.
                const int32_t x = trace.rows[i].x;
                const bool onGrid = (x & 0xFFFF) == 0 && Grid_SnapX(c.scale, x >> 16) == x >> 16;
                EXPECT_TRUE(onGrid || std::abs(x - trace.rows[i - 1].x - expected) <= 256) << c.script;
                ++walked;
            }
        }
        EXPECT_GT(walked, 10) << c.script;
        Remove(hero);
    }
}

TEST_F(KivGroundTest, WalkStartsStopsOnlyAtItsDecisionFrames)
{
    Lines({{0, 200, 740, 200}});
    Kiv* hero = MakeHero(0x10000);
    const HeroTrace trace = Run(hero, "hold Right 40; wait 30", 70);
    const std::vector<int16_t> chain = Moving(trace);
    ASSERT_GE(chain.size(), 4u);
    EXPECT_EQ(chain[0], KivMotion::IdleToWalk);
    EXPECT_EQ(chain[1], KivMotion::Walk);
    EXPECT_TRUE(chain[2] == KivMotion::WalkToIdle || chain[2] == KivMotion::WalkToIdle2);
    EXPECT_EQ(chain[3], KivMotion::Idle);
    for (int16_t f : trace.LeftAtFrames(KivMotion::Walk)) {
        EXPECT_TRUE(f == 2 || f == 11) << "left Walk at frame " << f;
    }
    EXPECT_EQ(trace.rows.back().vx, 0);
}

TEST_F(KivGroundTest, RunReleasedStopsThroughRunStop)
{
    Lines({{0, 200, 740, 200}});
    Kiv* hero = MakeHero(0x10000);
    const HeroTrace trace = Run(hero, "hold Right+Run 30; wait 40", 70);
    const std::vector<int16_t> chain = Moving(trace);
    ASSERT_GE(chain.size(), 4u);
    EXPECT_EQ(chain[0], KivMotion::IdleToRun);
    EXPECT_EQ(chain[1], KivMotion::Run);
    EXPECT_EQ(chain[2], KivMotion::RunStop);
    EXPECT_EQ(chain[3], KivMotion::Idle);
}

// A wall one block ahead: at both heights he bumps, at head height only he crouches for the low passage.
TEST_F(KivGroundTest, StandingStartAgainstWalls)
{
    struct Case
    {
        int16_t wallBottom;
        int16_t expected;
    } cases[] = {{200, KivMotion::BumpWall}, {160, KivMotion::StandToCrouch}};
    for (const Case& c : cases) {
        Lines({{0, 200, 740, 200}, {120, 100, 120, c.wallBottom, 1}});
        Kiv* hero = MakeHero(0x10000, 100);
        ASSERT_EQ(hero->currentMotion, KivMotion::Idle);
        const HeroTrace trace = Run(hero, "hold Right 3", 3);
        EXPECT_EQ(trace.rows[1].motion, c.expected) << "wall bottom " << c.wallBottom;
        Remove(hero);
    }
}

TEST_F(KivGroundTest, WalkingOffTheFloorEndFalls)
{
    Lines({{0, 200, 160, 200}, {0, 300, 740, 300}});
    Kiv* hero = MakeHero(0x10000, 100);
    const HeroTrace trace = Run(hero, "hold Right 60", 60);
    const int off = trace.First(KivMotion::WalkOffEdge);
    ASSERT_GE(off, 0);
    EXPECT_FALSE(trace.rows[size_t(off)].onFloor);
    EXPECT_EQ(trace.rows.back().y >= U(200), true);
}

// Turning a run: against the run he turns, then runs on with run held or walks on without it, facing left.
TEST_F(KivGroundTest, RunTurnEndsInRunOrWalk)
{
    Lines({{0, 200, 740, 200}});
    struct Case
    {
        const char* back;
        int16_t via;
        int16_t then;
    } cases[] = {{"hold Left+Run 40", KivMotion::RunTurnToRun, KivMotion::Run},
                 {"hold Left 40", KivMotion::RunTurnToWalk, KivMotion::Walk}};
    for (const Case& c : cases) {
        Kiv* hero = MakeHero(0x10000, 300);
        const HeroTrace trace = Run(hero, std::string("hold Right+Run 25; ") + c.back, 65);
        const int turn = trace.First(KivMotion::RunTurn);
        ASSERT_GE(turn, 0) << c.back;
        EXPECT_FALSE(trace.rows[size_t(turn)].facesLeft);
        const int via = trace.First(c.via);
        ASSERT_GT(via, turn) << c.back;
        int after = -1;
        for (size_t i = size_t(via); i < trace.rows.size(); ++i) {
            if (trace.rows[i].motion == c.then) {
                after = int(i);
                break;
            }
        }
        ASSERT_GT(after, via) << c.back;
        EXPECT_TRUE(trace.rows[size_t(after)].facesLeft) << c.back;
        EXPECT_LT(trace.rows[size_t(after)].vx, 0) << c.back;
        Remove(hero);
    }
}

// Into a wall: running knocks him back, walking and sneaking only stop him.
TEST_F(KivGroundTest, WallsStopWalkersAndKnockRunnersBack)
{
    struct Case
    {
        const char* script;
        bool knocked;
    } cases[] = {{"hold Right+Run 60", true}, {"hold Right 80", false}, {"hold Right+Sneak 100", false}};
    for (const Case& c : cases) {
        Lines({{0, 200, 740, 200}, {220, 100, 220, 200, 1}});
        Kiv* hero = MakeHero(0x10000, 100);
        const HeroTrace trace = Run(hero, c.script, 120);
        EXPECT_EQ(trace.First(KivMotion::KnockBack) >= 0, c.knocked) << c.script;
        EXPECT_EQ(trace.rows.back().motion, KivMotion::Idle) << c.script;
        for (const HeroTraceRow& r : trace.rows) {
            EXPECT_LT(r.x, U(220)) << c.script << " motion " << r.motion << " frame " << r.frameIndex;
        }
        Remove(hero);
    }
}

// Off the end of a floor: the motion he falls in follows the one he left it in; he drifts with 0.3 drag.
TEST_F(KivGroundTest, GoingOffTheFloorEndByGait)
{
    struct Case
    {
        const char* script;
        int16_t fallsIn;
    } cases[] = {{"hold Right 60", KivMotion::WalkOffEdge},
                 {"hold Right+Run 40", KivMotion::RunOffEdge},
                 {"hold Down 12; hold Down+Right 40", KivMotion::RollOffEdge}};
    for (const Case& c : cases) {
        Lines({{0, 200, 190, 200}, {0, 300, 740, 300}});
        Kiv* hero = MakeHero(0x10000, 100);
        const HeroTrace trace = Run(hero, c.script, 60);
        const int off = trace.First(c.fallsIn);
        ASSERT_GE(off, 0) << c.script;
        EXPECT_FALSE(trace.rows[size_t(off)].onFloor) << c.script;
        EXPECT_EQ(trace.rows.back().y >> 16, 300) << c.script;
        Remove(hero);
    }
}

TEST_F(KivGroundTest, WalkOffEdgeDriftsWithAirDrag)
{
    Lines({{0, 200, 190, 200}, {0, 400, 740, 400}});
    Kiv* hero = MakeHero(0x10000, 100);
    const HeroTrace trace = Run(hero, "hold Right 60", 45);
    const int off = trace.First(KivMotion::WalkOffEdge);
    ASSERT_GE(off, 0);
    EXPECT_EQ(hero->airDrag, 0x4CCC);
    // Each airborne frame takes 0.3 off vx until it reaches 0.
    const int32_t v0 = trace.rows[size_t(off)].vx;
    EXPECT_EQ(trace.rows[size_t(off) + 1].vx, std::max(0, v0 - 0x4CCC));
}

// Sneaking is silent; walking posts noise every frame it walks.
TEST_F(KivGroundTest, SneakIsSilentWalkIsHeard)
{
    Lines({{0, 200, 740, 200}});
    Kiv* hero = MakeHero(0x10000, 100);
    const HeroTrace sneak = Run(hero, "hold Right+Sneak 50; wait 30", 80);
    const std::vector<int16_t> chain = Moving(sneak);
    ASSERT_GE(chain.size(), 4u);
    EXPECT_EQ(chain[0], KivMotion::IdleToSneak);
    EXPECT_EQ(chain[1], KivMotion::Sneak);
    EXPECT_TRUE(chain[2] == KivMotion::SneakToIdle || chain[2] == KivMotion::SneakToIdle2);
    for (int16_t f : sneak.LeftAtFrames(KivMotion::Sneak)) {
        EXPECT_TRUE(f == 3 || f == 13) << "left Sneak at frame " << f;
    }
    EXPECT_EQ(events->Count(Event::Noise, hero), 0);
    const HeroTrace walk = Run(hero, "hold Right 30", 30);
    const int walking = walk.First(KivMotion::Walk);
    ASSERT_GE(walking, 0);
    // Row frames count from 1 after the first frame; the recorder reads a frame's posts in the next one.
    const std::vector<int32_t> noise = events->Frames(Event::Noise);
    for (int32_t f = walk.rows[size_t(walking)].frame - 1; f < walk.rows.back().frame - 1; ++f) {
        EXPECT_NE(std::find(noise.begin(), noise.end(), f), noise.end()) << "no noise in frame " << f;
    }
}

// A walk's step frames play a footstep note (program 3, notes 36-38) and leave a footstep point.
TEST_F(KivGroundTest, WalkingStepsAreHeardAndLeavePoints)
{
    Lines({{0, 200, 740, 200}});
    Kiv* hero = MakeHero(0x10000, 100);
    sounds.calls.clear();
    const HeroTrace trace = Run(hero, "hold Right 60", 60);
    int steps = 0;
    for (const RecordedSound& s : sounds.calls) {
        if (s.call.kind == SoundCallKind::KeyOn && s.call.program == 3 && s.call.note >= 36 && s.call.note <= 38) {
            const auto row = std::find_if(trace.rows.begin(), trace.rows.end(),
                                          [&](const HeroTraceRow& r) { return r.frame == s.frame + 1; });
            ASSERT_NE(row, trace.rows.end());
            ++steps;
            EXPECT_GE(s.call.left, 54);
            EXPECT_LE(s.call.left, 58);
        }
    }
    EXPECT_GE(steps, 4);
    // The step frames' events: a point 4 units ahead of him, at the floor's y - 5.
    PadScript_Start(PadScript_Parse("hold Right 40"));
    int points = 0;
    for (int f = 0; f < 40; ++f) {
        Harness_StepFrames(1);
        const FootstepBank& bank = gFootstepPoints.banks[gFootstepPoints.bank];
        for (int i = 0; i < bank.count; ++i) {
            ++points;
            EXPECT_EQ(bank.points[i].y, 195);
            EXPECT_NEAR(bank.points[i].x, (hero->x >> 16) + 4, 8);
        }
    }
    EXPECT_GE(points, 2);
}

// Crouching: down crouches, up stands again unless a ceiling is over him; a direction away from his facing turns
// him, towards it rolls; letting go of the direction ends the roll crouched and still.
TEST_F(KivGroundTest, CrouchStandAndRoll)
{
    Lines({{0, 200, 740, 200}});
    Kiv* hero = MakeHero(0x10000, 100);
    HeroTrace trace = Run(hero, "hold Down 14; wait 2; tap Up at 16; wait 20", 36);
    std::vector<int16_t> chain = Moving(trace);
    ASSERT_GE(chain.size(), 4u);
    EXPECT_EQ(chain[0], KivMotion::StandToCrouch);
    EXPECT_EQ(chain[1], KivMotion::Crouch);
    EXPECT_EQ(chain[2], KivMotion::CrouchToStand);
    EXPECT_EQ(chain[3], KivMotion::Idle);

    trace = Run(hero, "hold Down 12; hold Down+Right 30; hold Down 10", 52);
    chain = Moving(trace);
    ASSERT_GE(chain.size(), 5u);
    EXPECT_EQ(chain[2], KivMotion::RollStart);
    EXPECT_EQ(chain[3], KivMotion::Roll);
    EXPECT_EQ(chain[4], KivMotion::Crouch);
    EXPECT_EQ(trace.rows.back().motion, KivMotion::Crouch);
    EXPECT_EQ(trace.rows.back().vx, 0);
    for (const HeroTraceRow& r : trace.rows) {
        if (r.motion == KivMotion::Roll) {
            EXPECT_EQ(r.vx, Math_FixedDiv(Grid_BlockWidth(0x10000), U(4)));
        }
    }
    Remove(hero);

    Lines({{0, 200, 740, 200}, {60, 160, 140, 160, 3}});
    hero = MakeHero(0x10000, 100);
    trace = Run(hero, "hold Down 14; wait 2; tap Up at 16; wait 20", 36);
    EXPECT_EQ(trace.rows.back().motion, KivMotion::Crouch) << "a ceiling keeps him down";
    Remove(hero);
}

// A roll with run held stands up into a run, but only after more than 9 frames of rolling.
TEST_F(KivGroundTest, RollGetsUpIntoRunAfterNineFrames)
{
    Lines({{0, 200, 740, 200}});
    Kiv* hero = MakeHero(0x10000, 100);
    const HeroTrace trace = Run(hero, "hold Down 12; hold Down+Right 2; hold Right+Run 40", 54);
    const int roll = trace.First(KivMotion::Roll);
    const int up = trace.First(KivMotion::IdleToRun);
    ASSERT_GE(roll, 0);
    ASSERT_GT(up, roll);
    EXPECT_GT(trace.rows[size_t(up)].frame - trace.rows[size_t(roll)].frame, 9);
}

// The hub's order: a word beats movement, the chant beats everything; a jump pressed while walking waits for the
// stop and becomes a standing jump.
TEST_F(KivGroundTest, HubPriorities)
{
    Lines({{0, 200, 740, 200}});
    struct Case
    {
        const char* script;
        int16_t expected;
    } cases[] = {{"hold Right+Word1 3", KivMotion::SpeakStart}, {"hold Right+Chant+Word1 3", KivMotion::Chant}};
    for (const Case& c : cases) {
        Kiv* hero = MakeHero(0x10000, 100);
        const HeroTrace trace = Run(hero, c.script, 3);
        EXPECT_EQ(trace.rows[1].motion, c.expected) << c.script;
        Remove(hero);
    }
    EXPECT_GE(sounds.CountSequence(SoundCallKind::Sequence, SeqId::Ohm), 1) << "the chant's sound, kept playing while he chants";

    Kiv* hero = MakeHero(0x10000, 100);
    const HeroTrace trace = Run(hero, "hold Right 20; tap Jump at 10; wait 30", 50);
    const std::vector<int16_t> chain = Moving(trace);
    ASSERT_GE(chain.size(), 4u);
    EXPECT_EQ(chain[1], KivMotion::Walk);
    EXPECT_TRUE(chain[2] == KivMotion::WalkToIdle || chain[2] == KivMotion::WalkToIdle2);
    EXPECT_EQ(chain[3], KivMotion::StandingJumpStart);
}

// A throw with nothing made (an area without a kind of item) shrugs and keeps the count; with an item made the
// count goes down and the numeral shows what he had.
TEST_F(KivGroundTest, ThrowFromIdleKeepsCountWhenNoItemIsMade)
{
    Lines({{0, 200, 740, 200}});
    for (bool made : {false, true}) {
        links.makeItems = made;
        links.calls.clear();
        Kiv* hero = MakeHero(0x10000, 100);
        hero->throwableCount = 2;
        const HeroTrace trace = Run(hero, "hold Throw 4", 4);
        EXPECT_EQ(trace.rows[2].motion, made ? KivMotion::ThrowStart : KivMotion::Shrug);
        EXPECT_EQ(hero->throwableCount, made ? 1 : 2);
        EXPECT_EQ(links.Count("numeral 2"), made ? 1 : 0);
        Remove(hero);
    }
}

} // namespace
