// Star transition: 16 updates from 0 to 255 at speed 16, the spin, the star's size by level, what it draws in
// both layouts and its end.
#include "effects/StarTransition.h"
#include "tests/effects/TransitionFixture.h"

#include <gtest/gtest.h>

#include <string>

// Its own namespace: the test programs compile their files in batches.
namespace star_transition_test {

namespace {

// Plays a StarTransition open and closed in each video layout, checking its level, its primitives
// and the pixels it leaves. A LayoutCase pairs a display type with the name used in test output.
// Update moves the level, and Render links the star into an ordering table that is reset first and
// then drawn. The done flag is read after a Render at the final level.
struct LayoutCase
{
    const char* name;
    DispType layout;
};
// Found by GoogleTest through the argument's namespace; without it a failure would print the
// struct's raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class StarTransitionTest : public testing::TestWithParam<LayoutCase>, public TransitionFixture
{
protected:
    void SetUp() override { Boot(GetParam().layout); }
    void TearDown() override { Shutdown(); }
    int PrimsAt(int layer) const
    {
        int n = 0;
        // Links are arena addresses. An empty layer's slot leads straight to the next slot, so the
        // count is 0.
        for (uint32_t p = ot[layer]; p != Arena_AddrOf(&ot[layer + 1]) && p != kPrimEnd && p != 0;
             p = *Arena_As<uint32_t>(p)) {
            ++n;
        }
        return n;
    }
};

TEST_P(StarTransitionTest, OpensInSixteenUpdatesGrowingFromTheCentre)
{
    auto* star = new StarTransition(40, 1, 1, 16, 1);
    ASSERT_FALSE(star->Has(ObjectFlag::ConstructionFailed));
    EXPECT_EQ(star->level, 0);
    FillFrame(0);
    int updates = 0;
    int lit = -1;
    // Fifteen steps of 16 reach 240 and the sixteenth would give 256, which is held at 255.
    while (star->level < 255 && updates < 20) {
        star->Update();
        ++updates;
        InitOrderTable(ot, 43);
        star->Render(ot);
        EXPECT_EQ(PrimsAt(40), 9) << "8 triangles and the draw mode";
        DrawOrderTable(ot);
        // The lit area never shrinks while it opens.
        int now = 0;
        for (int y = 0; y < 240; y += 4) {
            for (int x = 0; x < 640; x += 4) {
                now += Frame(x, y) != 0;
            }
        }
        EXPECT_GE(now, lit);
        lit = now;
    }
    EXPECT_EQ(updates, 16);
    // The cast gives 240; a plain -16 could not equal an unsigned byte.
    EXPECT_EQ(star->spin, uint8_t(-16));
    EXPECT_NE(Frame(320, 120), 0);
    EXPECT_NE(Frame(320, 10), 0) << "at 255 the star reaches past the screen's edge";
    EXPECT_TRUE(star->Has(ObjectFlag::Dead)) << "destroyed when done";
    EXPECT_EQ(star->done, 1);
}

TEST_P(StarTransitionTest, SpeedZeroStopsAndClosingEndsAtZero)
{
    auto* star = new StarTransition(40, 0, 0, 0, 2);
    EXPECT_EQ(star->level, 255);
    star->Update();
    EXPECT_EQ(star->level, 255) << "stopped";
    star->Start(40, 0, 0, 64);
    // Three steps of 64 take 255 to 63, and the fourth is held at 0.
    for (int i = 0; i < 4; ++i) {
        star->Update();
    }
    EXPECT_EQ(star->level, 0);
    InitOrderTable(ot, 43);
    star->Render(ot);
    EXPECT_EQ(star->done, 1);
    EXPECT_FALSE(star->Has(ObjectFlag::Dead));
}

// Test names may hold only letters, digits and underscores, so the bare label is used.
INSTANTIATE_TEST_SUITE_P(Layouts, StarTransitionTest,
                         testing::Values(LayoutCase{"555", DISPTYPE_RGB555}, LayoutCase{"565", DISPTYPE_RGB565}),
                         [](const auto& c) { return std::string(c.param.name); });

} // namespace

} // namespace star_transition_test
