// The invisibility fader on the real hero: his palette in video memory darkened step by step (or at once),
// brightened back, and his drawing flags restored; the fader's end with its target or at a reset; and the whole
// round through the chant and the power running out.
#include "PSXEmu/PSXEMU.h"
#include "engine/core/EventBoard.h"
#include "engine/render/Vram.h"
#include "hero/InvisibilityFader.h"
#include "hero/KivLinks.h"
#include "tests/hero/HeroFixture.h"

#include <vector>

namespace {

// Checks a palette fade by reading the hero's colours back from video memory after stepped frames
// and comparing them with a snapshot taken before the fade. Each test stands the hero on a floor,
// attaches a fader directly or through the chant, and lets the frame stepping drive it. Expected
// colours are worked out from the snapshot, apart from the fader's own arithmetic. Since a fader
// removes itself when it has finished, the tests keep its id and look that up to learn whether it
// still lives.
class InvisibilityFaderTest : public HeroWorldTest
{
protected:
    // Video memory the palettes live in.
    void SetUp() override
    {
        HeroWorldTest::SetUp();
        PSXEMU_Init(0);
        ASSERT_EQ(PSXEMU_SetDispType(DISPTYPE_RGB555), 0);
        ASSERT_EQ(PSXEMU_VideoAlloc(), 0);
    }
    void TearDown() override
    {
        // The world goes first, so video memory is still allocated while its objects are torn
        // down.
        HeroWorldTest::TearDown();
        PSXEMU_VideoRelease();
    }
    Kiv* Standing()
    {
        Lines({{0, 200, 740, 200}});
        Kiv* hero = DropHero(kFixedOne, 100, 170, 40);
        // Entries below 8 are left alone by the fade, so a palette of 8 or fewer would give the
        // tests nothing to watch.
        EXPECT_GT(hero->anim.paletteSlot.size, 8) << "the hero's palette is in video memory";
        return hero;
    }
    static std::vector<uint16_t> Palette(const Kiv* hero)
    {
        std::vector<uint16_t> colours(size_t(hero->anim.paletteSlot.size));
        VramRect work{};
        Palette_Download(hero->anim.paletteSlot, colours.data(), &work);
        return colours;
    }
    // A colour with each 5-bit component k steps darker (not below 0).
    static uint16_t Darker(uint16_t colour, int k)
    {
        uint16_t out = uint16_t(colour & 0x8000);
        for (int shift = 0; shift <= 10; shift += 5) {
            // Each component is clamped by itself so that none borrows from its neighbour: 0x8C43
            // holds 3, 2, 3 and with k = 2 becomes 1, 0, 1, which is 0x8401.
            const int c = std::max(0, ((colour >> shift) & 31) - k);
            out = uint16_t(out | (c << shift));
        }
        return out;
    }
};

TEST_F(InvisibilityFaderTest, DarkensEverySecondFrameAndBrightensEverySixth)
{
    Kiv* hero = Standing();
    const std::vector<uint16_t> saved = Palette(hero);
    auto* fader = new InvisibilityFader(hero);
    // Copied while the fader is alive, because the pointer can't be used once it has ended.
    const int32_t faderId = fader->id;
    Harness_StepFrames(3);
    EXPECT_EQ(Palette(hero), saved) << "idle: nothing changes";
    fader->FadeOut();

    std::vector<std::vector<uint16_t>> frames;
    // A 5-bit component needs at most 31 steps, 62 frames at two each, so 80 is enough. FadeOut
    // must leave Idle at once or nothing is recorded.
    for (int f = 0; f < 80 && fader->state != InvisibilityFaderState::Idle; ++f) {
        Harness_StepFrames(1);
        frames.push_back(Palette(hero));
    }
    EXPECT_TRUE(hero->creatureFlags & CreatureFlag::Invisible);
    EXPECT_TRUE(hero->anim.flags & AnimFlag::SemiTransparent);
    EXPECT_FALSE(hero->anim.flags & AnimFlag::RawTexture);
    EXPECT_EQ(hero->anim.blendMode, 1);
    // Each change is one step darker than the last, two frames apart.
    int steps = 0, lastChange = -1;
    for (size_t f = 0; f < frames.size(); ++f) {
        const std::vector<uint16_t>& before = f == 0 ? saved : frames[f - 1];
        if (frames[f] == before) {
            continue;
        }
        ++steps;
        if (lastChange >= 0) {
            EXPECT_EQ(int(f) - lastChange, 2) << "step " << steps;
        }
        lastChange = int(f);
        for (size_t i = 0; i < saved.size(); ++i) {
            if (i < 8) {
                ASSERT_EQ(frames[f][i], saved[i]) << "entries below 8 are kept, " << i;
                continue;
            }
            // Counted from the snapshot and not from the previous frame, so an early error can't
            // carry along unnoticed. Darkened entries also gain bit 15.
            const uint16_t want = Darker(uint16_t(saved[i] | 0x8000), steps);
            // An entry that reaches black is stored as 0, not 0x8000: 0x0421 becomes 0 at step 1.
            ASSERT_EQ(frames[f][i], want == 0x8000 ? 0 : want) << "entry " << i << " step " << steps;
        }
    }
    // The brightest component is the last to reach 0, so its value is the number of visible steps.
    int brightest = 0;
    for (size_t i = 8; i < saved.size(); ++i) {
        for (int shift = 0; shift <= 10; shift += 5) {
            brightest = std::max(brightest, (saved[i] >> shift) & 31);
        }
    }
    EXPECT_EQ(steps, brightest) << "down to black";
    EXPECT_EQ(fader->state, InvisibilityFaderState::Idle);

    fader->FadeBack();
    std::vector<int> changes;
    std::vector<uint16_t> last = Palette(hero);
    // Up to 31 steps of six frames take 186, so 240 leaves room; the loop ends early once the
    // fader is gone.
    for (int f = 0; f < 6 * 40 && gObjectIds->Find(faderId); ++f) {
        Harness_StepFrames(1);
        std::vector<uint16_t> now = Palette(hero);
        if (now != last) {
            changes.push_back(f);
        }
        last = now;
    }
    ASSERT_GE(changes.size(), 3u);
    // The gap before the final change is left out: with five changes, the gaps ending at 1, 2 and
    // 3 are checked.
    for (size_t i = 1; i + 1 < changes.size(); ++i) {
        EXPECT_EQ(changes[i] - changes[i - 1], 6) << "brightening step " << i;
    }
    EXPECT_EQ(Palette(hero), saved) << "the colours as they were";
    EXPECT_FALSE(hero->creatureFlags & CreatureFlag::Invisible);
    EXPECT_TRUE(hero->anim.flags & AnimFlag::SemiTransparent) << "his own flags back";
    EXPECT_EQ(gObjectIds->Find(faderId), nullptr) << "done, the fader is gone";
}

TEST_F(InvisibilityFaderTest, DarkenAtOnceAndRestoreNow)
{
    Kiv* hero = Standing();
    const std::vector<uint16_t> saved = Palette(hero);
    const int32_t id = InvisibilityFader_MakeDarkened(hero);
    ASSERT_GE(id, 0);
    Harness_StepFrames(6);
    const std::vector<uint16_t> dark = Palette(hero);
    for (size_t i = 0; i < saved.size(); ++i) {
        // Darkening at once leaves black with bit 15 set, unlike the stepped fade, which ends on
        // 0.
        EXPECT_EQ(dark[i], i < 8 ? saved[i] : uint16_t(0x8000)) << i;
    }
    EXPECT_TRUE(hero->creatureFlags & CreatureFlag::Invisible);
    InvisibilityFader_RestoreNow(gObjectIds->Find(id));
    Harness_StepFrames(6);
    EXPECT_EQ(Palette(hero), saved);
    EXPECT_FALSE(hero->creatureFlags & CreatureFlag::Invisible);
    EXPECT_EQ(gObjectIds->Find(id), nullptr);
}

TEST_F(InvisibilityFaderTest, EndsWithItsTargetOrAtAResetButNotAtACameraChange)
{
    for (int way = 0; way < 3; ++way) {
        Kiv* hero = Standing();
        auto* fader = new InvisibilityFader(hero);
        const int32_t id = fader->id;
        fader->OnCameraChange();
        Harness_StepFrames(2);
        ASSERT_NE(gObjectIds->Find(id), nullptr) << "survives the camera change";
        if (way == 0) {
            Remove(hero);
            Harness_StepFrames(2);
        } else if (way == 1) {
            EventBoard_Post(Event::Reset, hero);
            Harness_StepFrames(3);
        } else {
            // The control round: nothing happens to the target, and the longer wait shows that the
            // fader doesn't end by itself.
            Harness_StepFrames(30);
        }
        EXPECT_EQ(gObjectIds->Find(id) == nullptr, way != 2) << way;
        if (way != 0) {
            Remove(hero);
        }
        // The survivor of the control round is marked dead and given a frame to go.
        if (GameObject* left = gObjectIds->Find(id)) {
            left->flags |= ObjectFlag::Dead;
            Harness_StepFrames(1);
        }
    }
}

// The chant's invisibility with the real fader: dark while it lasts, his colours back once it runs out.
TEST_F(InvisibilityFaderTest, TheChantsInvisibilityRunsOut)
{
    ASSERT_NE(HeroArt_MakeSet(16), nullptr);
    gKivLinks.fadeBack = &InvisibilityFader_FadeBack;
    Kiv* hero = Standing();
    const std::vector<uint16_t> saved = Palette(hero);
    // Set far beyond the frames run here, so it is the duration of 120 that ends the invisibility.
    hero->powerExpiry = gFrameCounter + 200000;
    hero->invisibilityPower = 1;
    hero->invisibilityDuration = 120;
    Run(hero, "hold Chant 4; wait 60", 64);
    EXPECT_TRUE(hero->creatureFlags & CreatureFlag::Invisible);
    EXPECT_EQ(Palette(hero)[15], 0) << "darkened";
    // Long enough for the rest of the 120 frames and a full brightening of up to 186.
    Run(hero, "wait 400", 400);
    EXPECT_FALSE(hero->creatureFlags & CreatureFlag::Invisible);
    EXPECT_EQ(Palette(hero), saved);
    EXPECT_EQ(hero->invisibilityEnd, 0);
}

} // namespace
