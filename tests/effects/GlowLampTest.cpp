// Glow lamps and twinkling stars: one pulse for every lamp, the resting and neutral levels, the stretched square,
// the hub light's art fixed at construction, the star's fixed frame and first bright twinkle, nothing drawn while
// frozen, and pixels in both layouts.
#include "effects/GlowLamp.h"
#include "effects/TwinkleStar.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/records/GlowLampRecord.h"
#include "tests/effects/EffectsFixture.h"
#include "tests/effects/RecordBytes.h"

#include <gtest/gtest.h>

namespace {

constexpr uint16_t kWhite = 0x7FFF;

// Runs each test once per pixel layout on a freshly started engine. Tests build lamps or stars
// from records, step them by hand with Frame, and read their fields or the drawn pixels.
class GlowLampTest : public testing::TestWithParam<Layout>, public EffectsFixture
{
protected:
    void SetUp() override
    {
        Start(GetParam());
        // The pulse schedule is global, so it would carry over from the previous test. At -1 no
        // pulse is scheduled, and the first lamp made starts one.
        gGlowPulseStart = -1;
        // A fixed starting index makes the random pulse lengths and gaps the same on every run.
        gRandomIndex = 0;
    }
    void TearDown() override { Stop(); }

    // Builds an object from a lamp record whose left top corner is (100, 50); stars use the same
    // record type. The id is taken after the push, so ids count up from 1 within a test.
    template <class T> T* Make(uint16_t kind, int16_t glowSize, int16_t switchId = 0, int16_t notMirrored = 1)
    {
        GlowLampRecord fields;
        fields.kind = kind;
        fields.glowSize = glowSize;
        fields.switchId = switchId;
        fields.notMirrored = notMirrored;
        records.push_back(RecordBytes(MapRecordType::GlowLamp, MapRect{100, 50, 120, 60}, fields));
        auto& bytes = records.back();
        return new T(MapRecord(bytes.data(), uint32_t(bytes.size())), MapRecordId(records.size()));
    }
    // The counter moves once, before any update, so all the objects see the same frame number.
    // Nothing is drawn here.
    static void Frame(std::initializer_list<AnimatedObject*> objects)
    {
        ++gFrameCounter;
        for (AnimatedObject* o : objects) {
            o->Update();
        }
    }
    // The object leaves the global list before Destroy, so the list keeps no pointer to it.
    static void Kill(GameObject* o)
    {
        gObjectList->Remove(o);
        o->Destroy(1);
    }
    // Keeps each record's bytes for the whole test. When the outer vector grows, the inner vectors
    // are moved and their buffers stay where they are.
    std::vector<std::vector<uint8_t>> records;
};

TEST_P(GlowLampTest, AllLampsPulseTogetherBetweenRestingLevels)
{
    PutAnim(6011, 356, 33, 15, {kWhite, kWhite, kWhite});
    PutAnim(6010, 112, 8, 6, {kWhite});
    gFrameCounter = 1000;
    auto* gold = Make<GlowLamp>(1, 40);
    auto* green = Make<GlowLamp>(2, 0);
    EXPECT_EQ(gGlowPulseStart, 1000) << "the first lamp starts a pulse at once";
    int highest = 0, lowest = 255, pulses = 0;
    int32_t lastStart = gGlowPulseStart;
    for (int f = 0; f < 400; ++f) {
        Frame({gold, green});
        ASSERT_EQ(gold->red, green->red) << "frame " << gFrameCounter;
        ASSERT_EQ(gold->red, gold->blue);
        // A changed start means the next pulse was scheduled in this very frame, so its gap can be
        // measured from the current counter.
        if (gGlowPulseStart != lastStart) {
            const int32_t length = gGlowPulseEnd - gGlowPulseStart;
            EXPECT_GE(length, 30);
            EXPECT_LE(length, 45);
            EXPECT_GE(gGlowPulseStart - gFrameCounter, 6);
            EXPECT_LE(gGlowPulseStart - gFrameCounter, 20);
            lastStart = gGlowPulseStart;
            ++pulses;
        }
        highest = std::max<int>(highest, gold->red);
        lowest = std::min<int>(lowest, gold->red);
    }
    // One cycle takes at most 45 + 20 = 65 frames. With the first pulse over by about frame 45,
    // the sixth new schedule comes near 45 + 5 * 65 = 370, inside the 400 run.
    EXPECT_GE(pulses, 6);
    EXPECT_EQ(highest, 255);
    EXPECT_EQ(lowest, 32);

    // A lamp made while the schedule waits keeps the neutral tint until the next pulse.
    while (!(gFrameCounter < gGlowPulseStart - 2)) {
        Frame({gold, green});
    }
    // The wait above leaves at least three frames before the pulse, so the next Frame call still
    // falls ahead of it.
    auto* late = Make<GlowLamp>(1, 0);
    Frame({gold, green, late});
    EXPECT_EQ(late->red, 127);
    EXPECT_EQ(gold->red, 32);
    while (gFrameCounter < gGlowPulseStart + 2) {
        Frame({gold, green, late});
    }
    EXPECT_EQ(late->red, gold->red);
    EXPECT_GT(late->red, 32);

    // A camera change ends every lamp and the schedule.
    gold->OnCameraChange();
    EXPECT_TRUE(gold->Has(ObjectFlag::Dead));
    // Only gold got the call, yet the schedule shared by all lamps is cleared.
    EXPECT_EQ(gGlowPulseStart, -1);
}

TEST_P(GlowLampTest, HubLightArtAndPlaceComeFromTheSwitchWhenMade)
{
    PutAnim(6031, 244, 16, 10, {kWhite}, 1, {256});
    PutAnim(6032, 244, 16, 10, {kWhite}, 1, {256});
    struct Case
    {
        uint16_t kind;
        int32_t on;
        int16_t notMirrored;
        uint32_t anim;
        int32_t table;
        int32_t x;
    };
    // The switch picks the animation: on gives 6031, off gives 6032. Kind 5 uses the two frame
    // tables the other way round from kind 4. Only kind 4 switched off moves, by 6 units, to 106
    // or, mirrored, to 94.
    const Case cases[] = {
        {4, 1, 1, 6031, 244, 100}, {4, 0, 1, 6032, 256, 106}, {4, 0, 0, 6032, 256, 94},
        {5, 1, 1, 6031, 256, 100}, {5, 0, 0, 6032, 244, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " on " << c.on << " notMirrored " << c.notMirrored);
        // Must come before Make, because the lamp reads the switch while it is constructed.
        SwitchTable_Set(30, c.on);
        auto* lamp = Make<GlowLamp>(c.kind, 40, 30, c.notMirrored);
        ASSERT_FALSE(lamp->Has(ObjectFlag::Dead));
        EXPECT_EQ(ResourceHeap_GetHeader(lamp->anim.resource)->id, c.anim);
        EXPECT_EQ(lamp->anim.animSetOffset, c.table);
        EXPECT_EQ(lamp->x, c.x << 16);
        EXPECT_EQ(lamp->glowWidth, 0) << "hub lights draw the frame at its own size";
        EXPECT_EQ((lamp->anim.flags & AnimFlag::FlipX) != 0, c.notMirrored == 0);
        SwitchTable_Set(30, 1 - c.on);
        lamp->Update();
        EXPECT_EQ(lamp->anim.animSetOffset, c.table) << "a later switch change keeps the art";
        Kill(lamp);
    }
}

TEST_P(GlowLampTest, LampWithoutArtDiesAtOnce)
{
    auto* lamp = Make<GlowLamp>(1, 40);
    EXPECT_TRUE(lamp->Has(ObjectFlag::Dead));
    EXPECT_FALSE(lamp->Has(ObjectFlag::Drawable));
}

TEST_P(GlowLampTest, StarHasAFixedFrameAndABrightFirstTwinkle)
{
    PutAnim(1039, 772, 19, 12, {kWhite, 0x03E0, 0x001F}, 1);
    // Steps of 17 from 0 to 255 give 16 starting points spread over the random index.
    for (int seed = 0; seed < 256; seed += 17) {
        SCOPED_TRACE(seed);
        gRandomIndex = uint8_t(seed);
        auto* star = Make<TwinkleStar>(0, 0);
        ASSERT_FALSE(star->Has(ObjectFlag::Dead));
        EXPECT_GE(star->amplitude, 190);
        const int16_t shown = star->anim.frameIndex;
        EXPECT_EQ(star->anim.blendMode, 0);
        EXPECT_EQ(star->scale, 0x6666);
        int firstPeak = 0;
        // Copied because twinkleEnd changes once the next twinkle is scheduled.
        const int32_t firstEnd = star->twinkleEnd;
        while (gFrameCounter < firstEnd) {
            Frame({star});
            firstPeak = std::max<int>(firstPeak, star->red);
        }
        Frame({star});
        Frame({star});
        EXPECT_EQ(star->red, 96);
        EXPECT_GE(star->amplitude, 150);
        EXPECT_LE(star->amplitude, 180);
        for (int f = 0; f < 40; ++f) {
            Frame({star});
            SpriteAnim_TickAll(gAnimationList);
            EXPECT_EQ(star->anim.frameIndex, shown);
        }
        // 246 is the resting 96 plus 150, the least amplitude accepted for later twinkles.
        EXPECT_GT(firstPeak, 96 + 150);
        Kill(star);
    }
}

// A gold lamp of glow size 46 at (100, 50) covers the 46-unit square from (77, 27): pixels 134-213 by 27-72.
TEST_P(GlowLampTest, GlowIsAStretchedSquareAddedToTheBackAndHiddenWhileFrozen)
{
    PutAnim(6011, 356, 33, 15, {kWhite});
    auto* lamp = Make<GlowLamp>(1, 46);
    // Set by hand, since no Update runs here to give the lamp a tint.
    lamp->red = lamp->green = lamp->blue = 128;
    const uint16_t back = Native(64, 64, 64);
    FillFrame(back);
    gFreezeCounter = 1;
    lamp->Render(Table());
    EXPECT_TRUE(CodesAt(17).empty()) << "nothing while frozen";
    gFreezeCounter = 0;
    Draw({lamp});
    int r, g, b;
    Levels(150, 40, &r, &g, &b);
    // In 5-bit steps the back is 64 / 8 = 8 and the glow 31 / 4 = 7, so the sum 15 reads back as
    // 120.
    EXPECT_EQ(r, 8 * (64 / 8 + 31 / 4)) << "a quarter of the white glow over the back, in 5-bit steps";
    EXPECT_EQ(b, r);
    // World x becomes frame pixels at 40 / 23: 77 gives 134 and 123 gives 213, while y stays
    // unscaled. The samples sit a pixel or more off each edge to allow for rounding.
    const int left = (77 * 40 + 11) / 23, right = (77 + 46) * 40 / 23;
    EXPECT_NE(Pixel(left + 1, 40), back);
    EXPECT_NE(Pixel(right - 2, 40), back);
    EXPECT_EQ(Pixel(left - 2, 40), back);
    EXPECT_EQ(Pixel(right + 2, 40), back);
    EXPECT_NE(Pixel(150, 28), back);
    EXPECT_NE(Pixel(150, 71), back);
    EXPECT_EQ(Pixel(150, 25), back);
    EXPECT_EQ(Pixel(150, 75), back);
}

INSTANTIATE_TEST_SUITE_P(Layouts, GlowLampTest, testing::Values(Layout::L555, Layout::L565), LayoutName);

} // namespace
