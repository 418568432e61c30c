// The hero's jumps, falls and landings on synthetic floors, frame by frame with a scripted pad.
#include "tests/hero/HeroFixture.h"

namespace {

class KivAirTest : public HeroWorldTest
{
protected:
    Kiv* MakeHero(int32_t atScale, int16_t atX, int16_t aboveY) { return DropHero(atScale, atX, aboveY, 60); }
};

// Walking off a ledge onto a floor below: under 180 units he lands, from 180 units on he is smashed.
TEST_F(KivAirTest, FallHeightDecidesLandOrSmash)
{
    struct Case
    {
        int16_t drop;
        int16_t expected;
    } cases[] = {{170, KivMotion::Land}, {200, KivMotion::Smash}};
    for (const Case& c : cases) {
        Lines({{0, 100, 140, 100}, {0, int16_t(100 + c.drop), 740, int16_t(100 + c.drop)}});
        Kiv* hero = MakeHero(0x10000, 112, 80);
        ASSERT_EQ(hero->currentMotion, KivMotion::Idle);
        ASSERT_EQ(hero->kivFlags & KivFlag::SoftLanding, 0) << "the new hero's soft landing is used up";
        const HeroTrace trace = Run(hero, "hold Right 80", 80);
        const int edge = trace.First(KivMotion::WalkOffEdge);
        ASSERT_GE(edge, 0) << "drop " << c.drop;
        const int landed = trace.First(c.expected);
        ASSERT_GT(landed, edge) << "drop " << c.drop;
        EXPECT_EQ(trace.rows[size_t(landed)].y, U(100 + c.drop));
        if (c.expected == KivMotion::Smash) {
            EXPECT_EQ(trace.rows[size_t(landed)].health, 0);
        }
        gPadInput.StopDemo();
        hero->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

// The standing jump hops 17 units at frame 9 and leaves the ground with (13.57, -2.7) times the scale.
TEST_F(KivAirTest, StandingJumpVelocitiesAtBothScales)
{
    Lines({{0, 200, 740, 200}});
    for (int32_t s : {0x10000, 0x8000}) {
        Kiv* hero = MakeHero(s, 100, 170);
        ASSERT_EQ(hero->currentMotion, KivMotion::Idle);
        const HeroTrace trace = Run(hero, "hold Jump 2; wait 40", 42);
        const int start = trace.First(KivMotion::StandingJumpStart);
        const int jump = trace.First(KivMotion::StandingJump);
        ASSERT_GE(start, 0);
        ASSERT_GT(jump, start);
        int hop = -1;
        for (int i = start; i < jump; ++i) {
            if (trace.rows[size_t(i)].frameIndex == 9) {
                hop = i;
            }
        }
        ASSERT_GT(hop, 0);
        EXPECT_EQ(trace.rows[size_t(hop + 1)].x - trace.rows[size_t(hop)].x, Math_FixedMul(U(17), s)) << s;
        EXPECT_EQ(trace.rows[size_t(jump)].vx, Math_FixedMul(0xD91EB, s)) << s;
        EXPECT_EQ(trace.rows[size_t(jump)].vy, -Math_FixedMul(0x2B333, s)) << s;
        EXPECT_GE(trace.First(KivMotion::StandingJumpLand), jump);
        gPadInput.StopDemo();
        hero->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

} // namespace
