// The shimmer surface frame by frame: one at a time, the fade with its switch and the bright flag, the image's
// even 5-bit levels in yellow or white in both layouts against a golden frame (the generator pinned), frames
// the pacing skips not rebuilt, and rectangles from bad data made empty.
#include "effects/ShimmerSurface.h"
#include "engine/core/Engine.h"
#include "engine/core/Shell.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/records/ShimmerSurfaceRecord.h"
#include "tests/effects/EffectsFixture.h"
#include "tests/effects/RecordBytes.h"
#include "tests/harness/EngineHarness.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace shimmer_surface_test {

namespace {

// Drives a ShimmerSurface through its record, the switch table and its image, once per 16-bit
// layout. Make builds a record bound to kSwitch and hands it to ShimmerSurface_Create, which
// refuses a second surface while one lives, so tests delete all objects between surfaces. Step or
// Update advances the brightness and the surface. Render then fills the image and links it at
// layer 39, where Draws looks for it. The switch, the random seed and gDrawThisFrame are globals,
// so each is set before the step that depends on it.
constexpr int16_t kSwitch = 40;

class ShimmerSurfaceTest : public testing::TestWithParam<Layout>, public EffectsFixture
{
protected:
    void SetUp() override
    {
        Start(GetParam());
        SwitchTable_Set(kSwitch, 0);
        Shimmer_SeedRand(1);
    }
    void TearDown() override
    {
        SwitchTable_Set(kSwitch, 0);
        Stop();
    }
    ShimmerSurface* Make(uint16_t fade, MapRect rect = MapRect{46, 50, 230, 150})
    {
        ShimmerSurfaceRecord fields;
        fields.fade = fade;
        fields.switchId = kSwitch;
        bytes_.push_back(RecordBytes(MapRecordType::ShimmerSurface, rect, fields));
        // MapRecord gets a bare pointer, so the bytes stay in bytes_ for the whole test. When the
        // outer vector grows it moves the inner ones, and their heap buffers keep their addresses,
        // so earlier records stay valid.
        return ShimmerSurface_Create(39, MapRecord(bytes_.back().data(), uint32_t(bytes_.back().size())), 5);
    }
    bool Draws(ShimmerSurface* s)
    {
        s->Render(Table());
        const bool drawn = !CodesAt(39).empty();
        // Emptied so that the next call sees only what its own Render links.
        ClearTable();
        return drawn;
    }
    // The image's 5-bit levels split into channels in the current layout.
    static void Channels(uint16_t v, int* r, int* g, int* b)
    {
        // In 565 green has six bits from bit 5, and shifting by 6 drops its lowest one so that all
        // channels compare as 5-bit levels. For example 0xF79E gives 30, 30 and 30.
        const bool is565 = GetParam() == Layout::L565;
        *r = (v >> (is565 ? 11 : 10)) & 31;
        *g = (v >> (is565 ? 6 : 5)) & 31;
        *b = v & 31;
    }
    static Layout GetParam() { return testing::TestWithParam<Layout>::GetParam(); }
    std::vector<std::vector<uint8_t>> bytes_;
};

TEST_P(ShimmerSurfaceTest, OneAtATimeWithItsImageFixedAtConstruction)
{
    ShimmerSurface* s = Make(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Make(0), nullptr) << "a second record makes nothing while the first lives";
    EXPECT_EQ(gShimmerCount, 1);
    // World x is scaled by 40/23 to screen pixels: 46 gives 80 and 230 gives 400. With 4 pixels to
    // a column and 2 lines to a row the image is 80 by 51.
    EXPECT_EQ(s->left, 46 * 40 / 23);
    EXPECT_EQ(s->right, 230 * 40 / 23);
    EXPECT_EQ(s->columns, (230 * 40 / 23 - 46 * 40 / 23) / 4);
    EXPECT_EQ(s->rows, (150 - 50 + 2) / 2);
    Engine_DeleteAllObjects();
    EXPECT_EQ(gShimmerCount, 0);

    // Each rectangle must give an object with an empty image, not a null result. In the narrow one
    // 46 and 47 scale to 80 and 81, and one pixel divided by 4 is no column.
    struct Bad
    {
        const char* what;
        MapRect rect;
    } bad[] = {{"inverted", MapRect{230, 150, 46, 50}},
               {"narrower than 4 pixels", MapRect{46, 50, 47, 150}},
               {"off the frame", MapRect{-900, -400, -800, -300}}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        ShimmerSurface* e = Make(0, b.rect);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->columns * e->rows, 0);
        EXPECT_FALSE(Draws(e)) << "an empty image draws nothing";
        Engine_DeleteAllObjects();
    }
    ShimmerSurface* wide = Make(0, MapRect{-5000, -5000, 5000, 5000});
    EXPECT_EQ(wide->columns, 640 / 4) << "held to the frame";
    // The row formula on a full frame of 240 lines: (240 - 0 + 2) / 2 = 121.
    EXPECT_EQ(wide->rows, 242 / 2);
}

TEST_P(ShimmerSurfaceTest, AFadingSurfaceFollowsItsSwitchAndRaisesTheBrightFlag)
{
    ShimmerSurface* s = Make(1);
    EXPECT_EQ(s->brightness, 0) << "its switch is off";
    EXPECT_FALSE(Draws(s));
    SwitchTable_Set(kSwitch, 1);
    int firstDrawn = -1, firstBright = -1;
    // 0x10000 takes 101 steps of 655, so 120 frames reach full brightness with some to spare.
    for (int frame = 1; frame <= 120; ++frame) {
        Step(1);
        if (firstDrawn < 0 && Draws(s)) {
            firstDrawn = frame;
        }
        if (firstBright < 0 && gShimmerBright) {
            firstBright = frame;
        }
    }
    // 0.1 of 0x10000 is about 6554: ten steps give 6550, just short, and eleven give 7205.
    // Likewise 0.3 is about 19661, between 30 steps (19650) and 31 (20305).
    EXPECT_EQ(firstDrawn, 11) << "past 0.1 after 11 steps of 655";
    EXPECT_EQ(firstBright, 31) << "0.3 after 31";
    EXPECT_GE(s->brightness, 0x10000);
    SwitchTable_Set(kSwitch, 0);
    Step(110);
    EXPECT_LE(s->brightness, 0);
    EXPECT_EQ(gShimmerBright, 0);
    EXPECT_FALSE(Draws(s));

    Engine_DeleteAllObjects();
    SwitchTable_Set(kSwitch, 1);
    ShimmerSurface* fixed = Make(0);
    // Turned off after construction: a fading surface would lose 30 * 655 = 19650 over the next
    // steps, while this one must keep its full value and leave the bright flag down.
    SwitchTable_Set(kSwitch, 0);
    Step(30);
    EXPECT_EQ(fixed->brightness, 0x10000) << "without the fade flag the brightness stays";
    EXPECT_EQ(gShimmerBright, 0);
}

TEST_P(ShimmerSurfaceTest, TheImageHoldsEvenLevelsAndBlendsOverThePictureAsTheGoldenFrame)
{
    SwitchTable_Set(kSwitch, 1);
    struct Case
    {
        uint16_t fade;
        const char* name;
    } cases[] = {{1, "shimmer_yellow"}, {0, "shimmer_white"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeded again for each case, so the white frame does not depend on how many random
        // numbers the yellow one used.
        Shimmer_SeedRand(1);
        ShimmerSurface* s = Make(c.fade);
        // Set directly to skip the fade; the switch is on, so the updates below do not dim the
        // fading surface.
        s->brightness = 0x10000;
        for (int i = 0; i < 20; ++i) {
            s->Update();
        }
        gDrawThisFrame = 1;
        FillPattern();
        Draw({s});
        std::set<int> levels;
        for (int32_t i = 0; i < s->columns * s->rows; ++i) {
            int r, g, b;
            Channels(s->image[i], &r, &g, &b);
            EXPECT_EQ(r, g);
            EXPECT_EQ(b, c.fade ? 0 : r) << "yellow light fades, white light does not";
            EXPECT_EQ(r & 1, 0);
            levels.insert(r);
        }
        EXPECT_TRUE(levels.count(0)) << "transparent where the surface dips";
        EXPECT_TRUE(levels.count(30)) << "saturated where it is high";
        // The window leaves 10 pixels around the surface's 80-400 by 50-150, so drawing outside
        // its edges would show too.
        ExpectGolden(std::string(c.name) + (GetParam() == Layout::L555 ? "_555" : "_565"), 70, 40, 340, 120);

        // A frame the pacing skips does not rebuild the image.
        const std::vector<uint16_t> before(s->image, s->image + s->columns * s->rows);
        // Moves the surface on, so there is a change waiting to be drawn. Without it the image
        // would match whether or not Render rebuilt it.
        s->Update();
        gDrawThisFrame = 0;
        s->Render(Table());
        ClearTable();
        EXPECT_EQ(std::vector<uint16_t>(s->image, s->image + s->columns * s->rows), before);
        // The same state rendered with drawing on must now differ, which shows that the skipped
        // frame held the change back.
        gDrawThisFrame = 1;
        s->Render(Table());
        ClearTable();
        EXPECT_NE(std::vector<uint16_t>(s->image, s->image + s->columns * s->rows), before);
        // Frees the single place, or Make would return null for the next case.
        Engine_DeleteAllObjects();
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ShimmerSurfaceTest, testing::Values(Layout::L555, Layout::L565), LayoutName);

} // namespace

} // namespace shimmer_surface_test
