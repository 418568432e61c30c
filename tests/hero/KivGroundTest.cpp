// The hero on synthetic floors, frame by frame through the engine's frame function, driven by a scripted pad.
#include "engine/world/Grid.h"
#include "tests/hero/HeroFixture.h"

#include <cstdlib>

namespace {

class KivGroundTest : public HeroWorldTest
{
protected:
    // A hero dropped 30 units above a floor at y = 200, at the given scale, standing when it returns.
    Kiv* MakeHero(int32_t atScale, int16_t atX = 100) { return DropHero(atScale, atX, 170, 40); }
    void Remove(Kiv* hero)
    {
        gPadInput.StopDemo();
        hero->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
        ASSERT_EQ(gHero, kNoHero);
    }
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
        {0x10000, "hold Right 60", KivMotion::Walk, 9},
        {0x10000, "hold Right+Run 60", KivMotion::Run, 4},
        {0x8000, "hold Right 60", KivMotion::Walk, 9},
        {0x8000, "hold Right+Run 60", KivMotion::Run, 4},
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

} // namespace
