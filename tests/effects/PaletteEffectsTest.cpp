// Palette and tint effects: the flicker's alternation and restore, a transfer's passes into video memory in
// both layouts, and the flash's restore and hit on every way it ends.
#include "effects/ColourFlicker.h"
#include "effects/PaletteFlash.h"
#include "effects/PaletteTransfer.h"
#include "engine/core/Creature.h"
#include "engine/core/Engine.h"
#include "engine/render/Vram.h"
#include "engine/world/MapManager.h"
#include "tests/effects/EffectsFixture.h"
#include "tests/harness/EngineHarness.h"

#include <gtest/gtest.h>

namespace {

// What a target saw when it was hit, kept by the test beyond the target's deletion.
struct HitRecord
{
    int hits = 0;
    int16_t redAtHit = 0;
    bool overriddenAtHit = false;
    std::vector<uint16_t> paletteAtHit;
};

// Reads the whole slot back from video memory, one value for each of its s.size entries. Both the
// test bodies and Target::TakeDamage go through it, so a palette saved before an effect, one taken
// at the hit and one read afterwards can be compared directly.
std::vector<uint16_t> SlotOf(const PaletteSlot& s)
{
    std::vector<uint16_t> out(size_t(s.size));
    VramRect work{};
    Palette_Download(s, out.data(), &work);
    return out;
}

// A creature with a 16-entry palette slot that records its hits.
class Target : public Creature
{
public:
    explicit Target(HitRecord* record_ = nullptr) : Creature(0), record(record_)
    {
        flags |= ObjectFlag::IsCreature;
        Palette_Alloc(&anim.paletteSlot, 16);
        anim.flags |= AnimFlag::Visible;
        red = 90;
        green = 80;
        blue = 70;
    }
    // Everything is copied into the record during the call, because the checks concern the order
    // of events: colours and palette have to be back before the damage arrives. A look at the
    // target after the frame could not tell a restore before the hit from one after it. Without a
    // record, as in the flicker test, the call leaves no trace.
    int16_t TakeDamage(GameObject*) override
    {
        if (record) {
            ++record->hits;
            record->redAtHit = red;
            record->overriddenAtHit = (creatureFlags & CreatureFlag::ColourOverridden) != 0;
            record->paletteAtHit = SlotOf(anim.paletteSlot);
        }
        return 1;
    }
    void OnCameraChange() override {}
    HitRecord* record;
};

class PaletteEffects : public testing::TestWithParam<Layout>, public EffectsFixture
{
protected:
    void SetUp() override { Start(GetParam()); }
    void TearDown() override { Stop(); }
    static std::vector<uint16_t> Slot(const PaletteSlot& s) { return SlotOf(s); }
    // Gives every entry its own value, so a restore that is shifted or partial shows up in a
    // comparison. For 16 entries they run from 0x0421 in entry 0 through 0x0842 in entry 1 to
    // 0x4210 in entry 15, and none of them equals the white the effects write.
    static void PutPalette(const PaletteSlot& s)
    {
        std::vector<uint16_t> in(size_t(s.size));
        for (size_t i = 0; i < in.size(); ++i) {
            in[i] = uint16_t(0x0421 * (i + 1));
        }
        VramRect work{};
        Palette_Upload(s, in.data(), &work);
    }
};

TEST_P(PaletteEffects, TransferWritesEightEntriesAFrameAndNeverEntryZero)
{
    PaletteSlot slot;
    ASSERT_TRUE(Palette_Alloc(&slot, 16));
    PutPalette(slot);
    const std::vector<uint16_t> before = Slot(slot);
    const uint16_t white = Palette_PackColour(255, 255, 255, 1);
    PaletteTransfer transfer(slot.x, slot.y, 16, white);
    std::vector<int> written;
    // The limit of five frames keeps a transfer that never reports done from hanging the test. The
    // frame in which done is set adds no entry to the list.
    for (int frame = 0; frame < 5 && !transfer.done; ++frame) {
        transfer.Update();
        transfer.Render(Table());
        if (!transfer.done) {
            // Packs position and count into one number: 108 is 8 entries from entry 1, 907 is 7
            // from entry 9, and 1501 is a single one at entry 15.
            written.push_back(transfer.position * 100 + transfer.count);
        }
    }
    EXPECT_EQ(written, (std::vector<int>{108, 907, 1501})) << "1-8, then 9-15, then 15";
    EXPECT_TRUE(transfer.done);
    const std::vector<uint16_t> after = Slot(slot);
    EXPECT_EQ(after[0], before[0]);
    for (size_t i = 1; i < 16; ++i) {
        EXPECT_EQ(after[i], white) << i;
    }
    // In video memory the fill arrives converted, with the mask bit from the semi-transparency bit.
    ExpectGolden(std::string("palette_transfer") + (GetParam() == Layout::L555 ? "_555" : "_565"), slot.x, slot.y,
                 16, 1);
}

TEST_P(PaletteEffects, FlickerAlternatesAndRestoresAndASecondOneDies)
{
    auto* t = new Target();
    auto* first = new ColourFlicker(t, 10, 255, 128, 128);
    // Made while the first flicker holds the target. Its colour has red 0 and blue 255, so if it
    // took effect the reds below would not alternate between 255 and 90.
    auto* second = new ColourFlicker(t, 10, 0, 0, 255);
    EXPECT_EQ(t->anim.blendMode, 1);
    std::vector<int> reds;
    for (int i = 0; i < 4; ++i) {
        Step(1);
        reds.push_back(t->red);
    }
    EXPECT_FALSE(Harness_IsLive(second));
    EXPECT_TRUE(Harness_IsLive(first));
    EXPECT_EQ(reds, (std::vector<int>{255, 90, 255, 90})) << "even frames the flicker colour, odd the saved";
    EXPECT_EQ(t->blue, 70);
    // With the four steps above this makes 16, beyond the 10 both flickers were given, so the
    // first has to be gone with the saved red and blend mode back.
    Step(12);
    EXPECT_FALSE(Harness_IsLive(first));
    EXPECT_EQ(t->red, 90);
    EXPECT_EQ(t->anim.blendMode, 0);
}

TEST_P(PaletteEffects, FlashEndsRestoredOnEveryPath)
{
    struct Case
    {
        const char* name;
        int16_t mode, damage;
        int cut; // -1: run to the end; else the frame at which the target dies (0) or the area changes (1)
        int cutKind;
        int hits;
        bool hidden;
    } cases[] = {
        {"electric wall", 1, 1, -1, 0, 1, false},
        {"teleport", 1, 0, -1, 0, 0, true},
        {"target dies mid-flash", 1, 1, 3, 0, 1, false},
        {"teleport cut by an area change", 1, 0, 3, 1, 0, false},
        {"hit cut by an area change", 0, 1, 3, 1, 1, false},
    };
    for (const Case& c : cases) {
        // Names the case in every failure message of this pass, since all five share the same
        // checks.
        SCOPED_TRACE(c.name);
        // Lives outside the target, so the case in which the target is deleted halfway can still
        // be checked after the loop.
        HitRecord record;
        auto* t = new Target(&record);
        PutPalette(t->anim.paletteSlot);
        const std::vector<uint16_t> palette = Slot(t->anim.paletteSlot);
        auto* flash = new PaletteFlash(t, c.mode, c.damage);
        bool burnt = false;
        bool killed = false;
        for (int frame = 0; frame < 60 && Harness_IsLive(flash); ++frame) {
            // A cut of -1 never matches, since frame starts at 0. Once killed is set, t must not
            // be read again, because the Step below deletes it; each later look at the target is
            // guarded by that flag.
            if (frame == c.cut && c.cutKind == 0) {
                t->flags |= ObjectFlag::Dead; // deleted at the end of this frame
                killed = true;
            }
            if (frame == c.cut && c.cutKind == 1) {
                // The area differs only for the duration of the call, which is how the flash is
                // shown a change of area and not just of camera. The old number is put back at
                // once so that the remaining steps run in the original area.
                const int16_t area = gMapManager.areaId;
                gMapManager.areaId = int16_t(area + 7);
                flash->OnCameraChange();
                gMapManager.areaId = area;
            }
            if (frame == 2) {
                EXPECT_EQ(t->red, 255);
                EXPECT_TRUE(t->creatureFlags & CreatureFlag::ColourOverridden);
            }
            // Sampled both before and after the step, so white that is in the slot at only one of
            // those moments is still noticed. Entry 1 is the probe because a transfer leaves entry
            // 0 alone.
            if (!killed) {
                burnt = burnt || Slot(t->anim.paletteSlot)[1] == Palette_PackColour(255, 255, 255, 1);
            }
            Step(1);
            if (!killed) {
                burnt = burnt || Slot(t->anim.paletteSlot)[1] == Palette_PackColour(255, 255, 255, 1);
            }
        }
        EXPECT_FALSE(Harness_IsLive(flash));
        EXPECT_TRUE(burnt);
        EXPECT_EQ(record.hits, c.hits);
        if (record.hits > 0) {
            EXPECT_EQ(record.redAtHit, 90) << "restored before the hit";
            EXPECT_FALSE(record.overriddenAtHit);
            EXPECT_EQ(record.paletteAtHit, palette);
        }
        if (!killed) {
            EXPECT_EQ(Slot(t->anim.paletteSlot), palette) << "palette restored";
            EXPECT_EQ(t->red, 90);
            EXPECT_EQ(t->blue, 70);
            EXPECT_FALSE(t->creatureFlags & CreatureFlag::ColourOverridden);
            EXPECT_EQ(!(t->anim.flags & AnimFlag::Visible), c.hidden);
        }
        // Has to come before the end of the pass: the target keeps a pointer to record, which goes
        // out of scope here, and the next case should start without leftover objects.
        Engine_DeleteAllObjects();
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PaletteEffects, testing::Values(Layout::L555, Layout::L565), LayoutName);

} // namespace
