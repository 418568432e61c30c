// Floating numerals drawn through the engine's frame: each shape's segments and nothing else, a rising numeral's
// colour ramp, climb and fade, and a hovering one's circle and pulse.
#include "effects/FloatingNumeral.h"
#include "engine/core/Engine.h"
#include "tests/effects/EffectsFixture.h"
#include "tests/harness/EngineHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Steps real FloatingNumeral objects through the engine's frame and checks both their fields and
// the pixels they leave. The frame is blackened before each step, since pixels of the previous
// position would otherwise be read as part of the new one. Positions are 16.16 fixed point; Point
// turns them into frame pixels, where Lit or Levels reads the result. The last constructor
// argument picks the motion: 1 rises and fades, 0 hovers.
class FloatingNumeralTest : public testing::Test, public EffectsFixture
{
protected:
    void SetUp() override { Start(Layout::L565); }
    void TearDown() override { Stop(); }

    // The numeral's point on the 640-wide frame.
    static void Point(const FloatingNumeral* n, int* px, int* py)
    {
        *px = int((int64_t(n->x) * 40 + 11 * 65536) / 23 / 65536);
        *py = n->y / 65536;
    }
    // Any colour above zero counts, so the answer means something only on a frame that was black
    // before the step.
    static bool Lit(int x, int y)
    {
        int r, g, b;
        Levels(x, y, &r, &g, &b);
        return r + g + b > 0;
    }
    static double DistanceToSegment(double x, double y, const NumeralSegment& s)
    {
        const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
        const double len2 = dx * dx + dy * dy;
        // t is the projection onto the segment, clamped to its ends. A segment of zero length gets
        // t = 0, which avoids dividing by zero and measures to its single point.
        const double t = len2 > 0 ? std::clamp(((x - s.x0) * dx + (y - s.y0) * dy) / len2, 0.0, 1.0) : 0.0;
        return std::hypot(x - (s.x0 + t * dx), y - (s.y0 + t * dy));
    }
};

TEST_F(FloatingNumeralTest, EachShapeDrawsItsSegmentsAndNothingElse)
{
    // -1 and 11 draw the extra symbol.
    for (int asked = -1; asked <= 11; ++asked) {
        SCOPED_TRACE(asked);
        const int shape = asked < 0 || asked > 9 ? 10 : asked;
        auto* n = new FloatingNumeral(100 * 65536, 120 * 65536, 30, int16_t(asked), 1);
        ASSERT_EQ(n->shape, shape);
        // A rising numeral starts dark, so it gets five updates to become bright enough to read.
        // It moves in each one, hence the fresh black frame every time.
        for (int f = 0; f < 5; ++f) {
            FillFrame(0);
            Step(1);
        }
        int px, py;
        // The 11 rounds to the nearest pixel: x = 100 gives (4000 + 11) / 23 = 174.
        Point(n, &px, &py);
        const NumeralShape& s = NumeralShapes[size_t(shape)];
        for (int i = 0; i < s.count; ++i) {
            const NumeralSegment& seg = s.segments[size_t(i)];
            EXPECT_TRUE(Lit(px + seg.x0, py + seg.y0)) << "segment " << i << " start";
            EXPECT_TRUE(Lit(px + seg.x1, py + seg.y1)) << "segment " << i << " end";
            // Integer halving can put the middle of a slanted stroke one pixel off the line, so
            // either horizontal neighbour will do.
            const int mx = px + (seg.x0 + seg.x1) / 2, my = py + (seg.y0 + seg.y1) / 2;
            EXPECT_TRUE(Lit(mx, my) || Lit(mx + 1, my) || Lit(mx - 1, my)) << "segment " << i << " middle";
        }
        int stray = 0;
        for (int y = -10; y <= 10; ++y) {
            for (int x = -10; x <= 10; ++x) {
                if (!Lit(px + x, py + y)) {
                    continue;
                }
                double nearest = 99;
                for (int i = 0; i < s.count; ++i) {
                    nearest = std::min(nearest, DistanceToSegment(x, y, s.segments[size_t(i)]));
                }
                // Pixels of a drawn line lie beside the ideal one, so up to one pixel of distance
                // is allowed.
                stray += nearest > 1.0 ? 1 : 0;
            }
        }
        EXPECT_EQ(stray, 0) << "lit pixels off the shape";
        // The next step deletes the dead numeral, so the following shape is alone on the frame.
        n->flags |= ObjectFlag::Dead;
        FillFrame(0);
        Step(1);
    }
}

TEST_F(FloatingNumeralTest, ARisingNumeralBrightensClimbsTwentyUnitsAndFades)
{
    auto* n = new FloatingNumeral(100 * 65536, 120 * 65536, 30, 1, 1);
    const NumeralSegment& seg = NumeralShapes[1].segments[0]; // one upright stroke
    int updates = 0, lastLevel = 0, fadingFrom = 0;
    while (Harness_IsLive(n) && updates < 100) {
        FillFrame(0);
        Step(1);
        ++updates;
        // The step may have deleted the numeral, so this must come before anything reads through
        // n.
        if (!Harness_IsLive(n)) {
            break;
        }
        int px, py, r, g, b;
        Point(n, &px, &py);
        Levels(px + seg.x0, py, &r, &g, &b);
        if (updates <= 5) {
            SCOPED_TRACE(updates);
            // Added to black: the stroke shows the numeral's colour, 14, 18, 4 more each update.
            EXPECT_NEAR(r, 14 * updates, 8);
            EXPECT_NEAR(g, 18 * updates, 8);
            EXPECT_NEAR(b, 4 * updates, 8);
            EXPECT_EQ(n->y, 120 * 65536 - updates * 45875);
        }
        if (n->state == 2 && !fadingFrom) {
            fadingFrom = updates;
            // At 45875 a step, about 0.7 units, 28 updates climb 19.6 units and 29 climb 20.3, so
            // the fade has to begin less than one unit past 20.
            EXPECT_LT(n->y, (120 - 20) * 65536) << "it fades once 20 units up";
            EXPECT_GE(n->y, (120 - 21) * 65536);
        }
        // The first fading update is skipped because lastLevel still holds the level from before
        // the fade.
        if (fadingFrom && updates > fadingFrom) {
            EXPECT_LT(r + g + b, lastLevel) << "fading, update " << updates;
        }
        lastLevel = r + g + b;
    }
    // fadingFrom stays 0 if the fade never starts, which fails here as well.
    EXPECT_NEAR(fadingFrom, 30, 1);
    EXPECT_NEAR(updates, 40, 2) << "gone about 40 updates after it was made";
}

TEST_F(FloatingNumeralTest, AHoveringNumeralCirclesItsPointAndPulses)
{
    auto* n = new FloatingNumeral(150 * 65536, 120 * 65536, 30, 0, 0);
    int lowest = 999, highest = 0;
    double xs[130], ys[130];
    // 130 frames reach index 128, one full turn after index 0.
    for (int f = 0; f < 130; ++f) {
        FillFrame(0);
        Step(1);
        const double dx = (n->x - 150 * 65536) / 65536.0, dy = (n->y - 120 * 65536) / 65536.0;
        xs[f] = dx;
        ys[f] = dy;
        EXPECT_NEAR(std::hypot(dx, dy), 12.0, 0.2) << "on a circle of 12 units, frame " << f;
        EXPECT_TRUE(n->red == n->green && n->green == n->blue);
        lowest = std::min<int>(lowest, n->red);
        highest = std::max<int>(highest, n->red);
        // Drawn grey at its level: the top stroke of the 0.
        int px, py, r, g, b;
        Point(n, &px, &py);
        Levels(px, py - 4, &r, &g, &b);
        EXPECT_NEAR(r, n->red, 9);
        EXPECT_NEAR(b, n->red, 9);
    }
    EXPECT_NEAR(xs[128], xs[0], 0.01) << "one turn in 128 frames";
    EXPECT_NEAR(ys[128], ys[0], 0.01);
    EXPECT_NEAR(xs[64], -xs[0], 0.2) << "half a turn in 64";
    EXPECT_NEAR(lowest, 32, 1);
    EXPECT_NEAR(highest, 128, 1);
}

} // namespace
