// What the front-end pages draw over their pictures on the sample world, read from the shown frame: every page's
// key hints in their green at their places, and the list pages' rows.
#include "engine/core/Engine.h"
#include "engine/world/MapManager.h"
#include "frontend/FrontEndLists.h"
#include "frontend/FrontEndMenu.h"
#include "frontend/FrontEndPageHandlers.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/FrontEndRunTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The tests step the sample world until a page has come to rest, then count the matching pixels in
// small boxes of the last shown frame. Settled gives the moment to look, Count reads the picture,
// and the colour tests passed to it decide what matches. Boxes are given in 368 x 240 camera
// coordinates, so the same tables serve whatever size the shown frame has.
class FrontEndDrawRunTest : public FrontEndRunTest
{
protected:
    FrontEndDrawRunTest() : FrontEndRunTest("frontdraw") {}
    void SetUp() override
    {
        SampleProgramTest::SetUp();
        host_.SetKeepFrames(1);
    }
    // At rest means the start level shows the wanted camera, no page change is under way, and the
    // head has no state pending and is neither speaking nor in the introduction. The menu pointer
    // is tested before it is read, so a missing menu counts as not settled.
    static bool Settled(int16_t camera)
    {
        FrontEndMenu* m = Menu();
        return gMapManager.level == 0 && gMapManager.camera == camera && m && m->changeStep == 0 &&
               !m->pendingHeadState && !(m->menuFlags & (MenuFlag::Speaking | MenuFlag::Introduction));
    }
    // Shown pixels in a box of the 368 x 240 camera frame that pass the test.
    template <class F> int Count(int left, int top, int right, int bottom, F test) const
    {
        const auto frame = host_.LastFrame();
        // With no frame there is nothing to count: -1 fails the "more than" checks and the
        // "exactly 0" check alike, where 0 would pass the latter.
        if (!frame) {
            return -1;
        }
        int n = 0;
        // The box is clamped in camera coordinates first and scaled afterwards, with right and
        // bottom excluded. In a 480-line frame, rows 117 to 143 become 234 up to 286, so counts
        // grow with the frame's size and the thresholds are lower bounds.
        for (int y = std::max(0, top) * frame->height / 240; y < std::min(240, bottom) * frame->height / 240; ++y) {
            for (int x = std::max(0, left) * frame->width / 368; x < std::min(368, right) * frame->width / 368; ++x) {
                uint8_t r = 0, g = 0, b = 0;
                frame->Rgb(x, y, r, g, b);
                n += test(r, g, b) ? 1 : 0;
            }
        }
        return n;
    }
};

// A hint's place: x, y in the 368-wide frame and how it lines up there.
enum class Align { Centre, Left, Right };
// x is the hint's middle, left edge or right edge, as align says; y lies near the bottom of the
// text, since the test looks from 13 rows above it to 3 below.
struct HintAt
{
    int x, y;
    Align align;
};
struct PageHints
{
    const char* name;
    int16_t camera;
    std::vector<HintAt> hints;
};

// The hint places of each page, as the pages' descriptions give them.
const std::vector<PageHints> kPages = {
    {"main menu", 1, {{35, 205, Align::Centre}}},
    {"word menu", 2, {{35, 205, Align::Centre}, {330, 204, Align::Centre}}},
    {"options", 3, {{35, 205, Align::Centre}, {331, 205, Align::Centre}}},
    {"begin", 12, {{161, 164, Align::Centre}, {165, 211, Align::Centre}}},
    {"load", 4, {{32, 27, Align::Centre}, {331, 204, Align::Centre}}},
    {"controller choice", 23, {{34, 27, Align::Centre}, {331, 204, Align::Centre}, {32, 203, Align::Centre}}},
    {"key assignment",
     5,
     {{31, 26, Align::Centre},
      {331, 204, Align::Centre},
      {152, 75, Align::Centre},
      {152, 107, Align::Centre},
      {152, 140, Align::Centre},
      {250, 75, Align::Centre},
      {250, 107, Align::Centre},
      {250, 140, Align::Centre}}},
    {"controls",
     9,
     {{55, 182, Align::Centre},
      {153, 211, Align::Centre},
      {175, 60, Align::Right},
      {175, 117, Align::Right},
      {175, 158, Align::Right},
      {330, 60, Align::Right},
      {330, 79, Align::Right},
      {330, 98, Align::Right},
      {330, 136, Align::Right},
      {330, 155, Align::Right},
      {330, 174, Align::Right}}},
    {"hero words",
     14,
     {{184, 25, Align::Centre},
      {151, 211, Align::Centre},
      {57, 85, Align::Right},
      {48, 115, Align::Right},
      {53, 147, Align::Right},
      {61, 173, Align::Right},
      {309, 85, Align::Left},
      {318, 115, Align::Left},
      {316, 146, Align::Left},
      {309, 175, Align::Left}}},
    {"Grel words",
     15,
     {{150, 211, Align::Centre},
      {60, 85, Align::Right},
      {61, 114, Align::Right},
      {61, 152, Align::Right},
      {61, 179, Align::Right},
      {317, 85, Align::Left},
      {317, 117, Align::Left},
      {317, 147, Align::Left},
      {317, 178, Align::Left}}},
    {"Morbath words",
     16,
     {{151, 211, Align::Centre},
      {45, 84, Align::Right},
      {40, 112, Align::Right},
      {43, 149, Align::Right},
      {53, 182, Align::Right},
      {321, 88, Align::Left},
      {325, 118, Align::Left},
      {321, 150, Align::Left},
      {313, 177, Align::Left}}},
    {"Vorsk words", 17, {{149, 212, Align::Centre}, {40, 102, Align::Right}, {57, 131, Align::Right}}},
    {"Skellion words",
     18,
     {{150, 211, Align::Centre},
      {59, 85, Align::Right},
      {59, 116, Align::Right},
      {59, 147, Align::Right},
      {59, 178, Align::Right},
      {313, 83, Align::Left},
      {313, 108, Align::Left}}},
};

// The low limits on red and blue keep white, yellow and grey pixels out, however bright their
// green is.
bool HintGreen(uint8_t r, uint8_t g, uint8_t b)
{
    return g > 120 && r < 70 && b < 70;
}

TEST_F(FrontEndDrawRunTest, EveryPageDrawsItsKeyHintsAtTheirPlaces)
{
    ASSERT_TRUE(RunUntil([] { return Settled(1); }, 1500)) << "the main menu";
    for (const PageHints& page : kPages) {
        SCOPED_TRACE(page.name);
        // The first entry is the main menu, which is already showing; each later page is reached
        // straight from the one before it.
        if (gMapManager.camera != page.camera) {
            Menu()->BeginChange(page.camera, 1, 0);
            // The camera is part of the condition, so the page being left cannot pass for the new
            // one.
            ASSERT_TRUE(RunUntil([&] { return Settled(page.camera); }, 400));
        }
        RunFrames(2);
        for (const HintAt& h : page.hints) {
            // A centred hint at 161 is sought from 147 to 175, a right-aligned one at 175 from 135
            // to 177, and a left-aligned one at 309 from 309 to 349.
            const int left = h.align == Align::Left ? h.x : h.align == Align::Right ? h.x - 40 : h.x - 14;
            const int right = h.align == Align::Left ? h.x + 40 : h.align == Align::Right ? h.x + 2 : h.x + 14;
            EXPECT_GT(Count(left, h.y - 13, right, h.y + 3, HintGreen), 6) << "the hint at " << h.x << ", " << h.y;
        }
        // Nothing green where no hint is: the middle of the picture's top band.
        EXPECT_EQ(Count(100, 140, 130, 150, HintGreen), 0);
    }
}

// The list pages: the chosen title bright in the middle row, its neighbours dimmer above and below.
TEST_F(FrontEndDrawRunTest, TheListPagesDrawTheirRows)
{
    ASSERT_TRUE(RunUntil([] { return Settled(1); }, 1500)) << "the main menu";
    struct List
    {
        const char* name;
        FrontEndListKind kind;
        int16_t camera;
    };
    for (const List& list : {List{"movies", FrontEndListKind::Movies, 6}, List{"levels", FrontEndListKind::Levels, 31},
                             List{"demos", FrontEndListKind::Demos, 30}}) {
        SCOPED_TRACE(list.name);
        FrontEndLists_Show(Menu(), list.kind);
        // Position 1 leaves entry 0 before the chosen one, so there is a title to draw in the row
        // above.
        Menu()->listPosition = 1;
        Menu()->BeginChange(list.camera, 1, 0);
        ASSERT_TRUE(RunUntil([&] { return Settled(list.camera); }, 400));
        RunFrames(2);
        // The rows' colours as the font's shading shows them: pale yellow chosen, orange around it.
        const auto chosen = [](uint8_t r, uint8_t g, uint8_t b) { return r > 230 && g > 230 && b > 140; };
        // Green above 230 for the chosen row and between 150 and 190 here means no pixel can count
        // as both.
        const auto other = [](uint8_t r, uint8_t g, uint8_t b) { return r > 230 && g > 150 && g < 190 && b < 110; };
        const int middle = Count(120, 117, 250, 143, chosen);
        EXPECT_GT(middle, 40) << "the chosen row";
        // The limit follows the chosen row's own count: with 200 bright pixels in the middle, the
        // row above must have fewer than 50.
        EXPECT_LT(Count(120, 85, 250, 113, chosen), middle / 4) << "the row above is not drawn as chosen";
        EXPECT_GT(Count(120, 85, 250, 113, other), 40) << "the row above";
        EXPECT_GT(Count(120, 147, 250, 172, other), 40) << "the row below";
        // Going back to the main menu lets each list open from the same settled page.
        Menu()->BeginChange(1, 1, 0);
        ASSERT_TRUE(RunUntil([] { return Settled(1); }, 400));
    }
}

} // namespace
