// Expanding rings frame by frame: the groups' lives, the quads by radius and their pixels in both layouts, the
// hit and call tests over the boxes of the last render, the camera change, the hero's slot, and the quick-save
// record with its restore through the restore table (a damaged record makes nothing).
#include "effects/ExpandingRing.h"
#include "engine/core/Creature.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/state/QuikSave.h"
#include "hero/KivLinks.h"
#include "tests/effects/EffectsFixture.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/HeroRecorders.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A creature with a 20 x 40 body that counts what rings do to it.
class Victim : public Creature
{
public:
    Victim(int32_t wx, int32_t wy, uint16_t type_ = uint16_t(ObjectType::Grel)) : Creature(0)
    {
        type = type_;
        x = wx * 65536;
        y = wy * 65536;
    }
    ObjectBox GetBoundingBox(int16_t) const override
    {
        const int16_t wx = int16_t(x / 65536), wy = int16_t(y / 65536);
        return ObjectBox{int16_t(wx - 10), int16_t(wy - 40), int16_t(wx + 10), wy};
    }
    int16_t TakeDamage(GameObject* attacker) override
    {
        hits += attacker && attacker->type == uint16_t(ObjectType::ExpandingRing) ? 1 : 0;
        return 1;
    }
    void OnPossessed() override { ++calls; }
    void OnCameraChange() override {}
    int hits = 0, calls = 0;
};

class ExpandingRingTest : public testing::TestWithParam<Layout>, public EffectsFixture
{
protected:
    void SetUp() override { Start(GetParam()); }
    void TearDown() override { Stop(); }

    static int UpdatesToLive(ExpandingRing* ring)
    {
        int n = 0;
        while (!ring->Has(ObjectFlag::Dead) && n < 1000) {
            ring->Update();
            ++n;
        }
        return n;
    }
    static int LiveRings() { return int(Harness_ObjectsOfType(ObjectType::ExpandingRing).size()); }
};

TEST_P(ExpandingRingTest, EachGroupLivesUntilItsLimitAndTheSwellSounds)
{
    SoundRecorder sounds;
    struct Case
    {
        int16_t kind;
        int32_t scale;
        int updates;
        int swells;
    } cases[] = {
        {5, 0x10000, 13, 0}, // small: outer 4 + 4n passes 55 in the 13th update
        {8, 0x8000, 14, 0},  // half size: inner 2n - 2.5 passes the halved limit 25 in the 14th
        {2, 0x10000, 64, 1}, // screen, centred: limit 320 + 120 / 2 = 380; inner 6n - 2
        {13, 0x10000, 58, 1}, // inward: 342 - 6n goes below 0; the swell at the end only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        sounds.calls.clear();
        auto* ring = ExpandingRing_Create(320 * 65536, 120 * 65536, c.kind, c.scale);
        ASSERT_NE(ring, nullptr);
        ASSERT_FALSE(ring->Has(ObjectFlag::Dead));
        EXPECT_EQ(UpdatesToLive(ring), c.updates);
        EXPECT_EQ(sounds.CountNotes(10, 35), c.swells) << "the swell: screen rings when made, inward ones at the end";
    }
    auto* small = ExpandingRing_Create(320 * 65536, 120 * 65536, 6, 0x10000);
    small->Update();
    EXPECT_EQ(small->red, (255 >> 2) + (255 >> 1)) << "small rings fade by three quarters an update";
    EXPECT_EQ(small->green, (128 >> 2) + (128 >> 1));
    EXPECT_EQ(ExpandingRing_Create(0, 0, 6, 0x8000)->layer, 16);
    EXPECT_EQ(ExpandingRing_Create(0, 0, 7, 0x8000)->layer, 39);
    EXPECT_TRUE(ExpandingRing_Create(0, 0, 15, 0x10000)->Has(ObjectFlag::Dead)) << "no such kind";
}

TEST_P(ExpandingRingTest, QuadsGrowInNumberAndAddTheirColourToThePicture)
{
    auto* ring = ExpandingRing_Create(184 * 65536, 120 * 65536, 11, 0x10000); // pixel x 320
    struct Step
    {
        int32_t outer;
        size_t quads;
    } steps[] = {{50 * 65536, 16}, {51 * 65536, 32}, {150 * 65536, 32}, {151 * 65536, 64}};
    for (const Step& s : steps) {
        ring->outer = s.outer;
        ring->inner = s.outer - 8 * 65536;
        ring->Render(Table());
        EXPECT_EQ(ring->segmentCount, int32_t(s.quads)) << s.outer / 65536;
        if (s.outer < 100 * 65536) {
            EXPECT_EQ(CodesAt(39).size(), s.quads + 1) << "the quads and the draw mode";
        }
        ClearTable();
    }
    // Taller than the screen: the quads above and below it are not drawn.
    ring->outer = 151 * 65536;
    ring->inner = 143 * 65536;
    ring->Render(Table());
    const size_t drawn = CodesAt(39).size() - 1;
    EXPECT_GT(drawn, 0u);
    EXPECT_LT(drawn, 64u);
    int empty = 0;
    for (const ExpandingRing::HitBox& b : ring->hitBoxes) {
        empty += b.empty ? 1 : 0;
    }
    EXPECT_EQ(size_t(64 - empty), drawn) << "the boxes of the quads not drawn are empty";
    ClearTable();

    const uint16_t grey = Native(64, 64, 64);
    FillFrame(grey);
    ring->outer = 60 * 65536;
    ring->inner = 52 * 65536;
    Draw({ring});
    int r, g, b;
    const int bandX = ((184 + 56 * 11 / 10) * 40 + 11) / 23;
    Levels(bandX, 120, &r, &g, &b);
    EXPECT_EQ(r, std::min(248, 64 + 248));
    EXPECT_EQ(g, std::min(248, 64 + 248));
    EXPECT_EQ(b, 64 + 32) << "additive: the ring's colour on the grey";
    EXPECT_EQ(Pixel(320, 120), grey) << "the middle is left alone";
    EXPECT_EQ(Pixel(320, 120 - 56 - 20), grey);

    auto* away = ExpandingRing_Create(2000 * 65536, 120 * 65536, 11, 0x10000);
    away->outer = 2000 * 65536;
    away->inner = 1990 * 65536;
    away->Render(Table());
    EXPECT_TRUE(CodesAt(39).empty()) << "a centre outside the camera draws nothing, though the band crosses it";
}

TEST_P(ExpandingRingTest, TheDamageRingHitsWhatItsDrawnQuadsCross)
{
    gMapManager.cameraX = 1000 * 65536;
    gMapManager.cameraY = 500 * 65536;
    auto* near = new Victim(1184 + 61, 620 + 20);
    auto* far = new Victim(1184 + 110, 620 + 20);
    auto* corner = new Victim(1000, 500); // where an empty box would lie made a world box
    auto* ring = ExpandingRing_Create(1184 * 65536, 620 * 65536, 1, 0x10000);
    ring->outer = 60 * 65536;
    ring->inner = 52 * 65536;
    ring->Update();
    EXPECT_EQ(near->hits + far->hits + corner->hits, 0) << "nothing was drawn yet";
    ring->Render(Table());
    ClearTable();
    ring->Update();
    EXPECT_GT(near->hits, 0) << "once for every overlapping box";
    EXPECT_EQ(far->hits, 0);
    EXPECT_EQ(corner->hits, 0);
    const int hits = near->hits;
    ring->Update(); // no render between: the same boxes, not moved again by the camera
    EXPECT_EQ(near->hits, 2 * hits);
    EXPECT_EQ(corner->hits, 0);
    near->flags |= ObjectFlag::Dead;
    ring->Update();
    EXPECT_EQ(near->hits, 2 * hits) << "the dead are not hit";
}

TEST_P(ExpandingRingTest, TheCallingRingCallsPossessableTessuksAndACameraChangeEndsEveryRing)
{
    auto* tessuk = new Victim(184 + 61, 140, uint16_t(ObjectType::Tessuk));
    tessuk->creatureFlags |= CreatureFlag::Possessable;
    auto* tired = new Victim(184 - 61, 140, uint16_t(ObjectType::Tessuk));
    tired->creatureFlags |= CreatureFlag::Possessable;
    tired->health = 0;
    auto* grel = new Victim(184, 140 - 56, uint16_t(ObjectType::Grel));
    auto* ring = ExpandingRing_Create(184 * 65536, 120 * 65536, 12, 0x10000);
    ring->outer = 60 * 65536;
    ring->inner = 52 * 65536;
    ring->Render(Table());
    ClearTable();
    ring->Update();
    EXPECT_GT(tessuk->calls, 0);
    EXPECT_EQ(tired->calls, 0) << "without health";
    EXPECT_EQ(grel->calls + grel->hits, 0) << "only Tessuks are called";

    auto* other = ExpandingRing_Create(0, 0, 2, 0x10000);
    tessuk->calls = 0;
    auto* offscreen = new Victim(900, 140, uint16_t(ObjectType::Tessuk));
    offscreen->creatureFlags |= CreatureFlag::Possessable;
    ring->OnCameraChange();
    other->OnCameraChange();
    EXPECT_EQ(tessuk->calls, 1) << "the Tessuks on screen are called as the camera changes";
    EXPECT_EQ(offscreen->calls, 0);
    EXPECT_TRUE(ring->Has(ObjectFlag::Dead));
    EXPECT_TRUE(other->Has(ObjectFlag::Dead));
}

TEST_P(ExpandingRingTest, TheHerosSlotMakesRings)
{
    ASSERT_NE(gKivLinks.expandingRing, nullptr);
    ASSERT_NE(gKivLinks.sparkSpray, nullptr);
    GameObject* ring = gKivLinks.expandingRing(Fx16(Units(100)), Fx16(Units(100)), 7, 0x10000);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->type, uint16_t(ObjectType::ExpandingRing));
    EXPECT_TRUE(Harness_IsLive(ring));
}

TEST_P(ExpandingRingTest, TheRecordComesBackThroughTheRestoreTable)
{
    const QuikSaveRestoreEntry entry = gQuikSaveRestoreTable[size_t(ObjectType::ExpandingRing)];
    ASSERT_NE(entry.restore, nullptr);
    ASSERT_EQ(entry.recordSize, 40);
    auto* followed = new Victim(200, 100);
    followed->originalId = 7777;
    auto* ring = ExpandingRing_Create(300 * 65536, 150 * 65536, 8, 0x8000);
    ring->Follow(followed);
    for (int i = 0; i < 3; ++i) {
        ring->Update();
    }
    ring->Render(Table());
    ClearTable();
    uint8_t record[40];
    std::memset(record, 0xEE, sizeof record);
    ASSERT_EQ(ring->WriteSaveRecord(record), 40);
    EXPECT_EQ(LoadLE16(record), 104);
    EXPECT_EQ(LoadS32(record + 4), 300 * 65536);
    EXPECT_EQ(LoadS32(record + 8), 150 * 65536);
    EXPECT_EQ(LoadS16(record + 12), 8);
    EXPECT_EQ(LoadS32(record + 16), 0x8000) << "the real scale, whatever the kind";
    EXPECT_EQ(LoadS32(record + 20), 7777);
    EXPECT_EQ(LoadS32(record + 24), ring->outer);
    EXPECT_EQ(LoadS32(record + 28), 16);
    EXPECT_EQ(LoadS16(record + 32), ring->red);
    EXPECT_EQ(LoadS16(record + 34), ring->green);

    // Restored into a world where the followed object has a new id but its original one.
    gObjectList->Remove(ring);
    ring->Destroy(1);
    SoundRecorder sounds;
    ASSERT_EQ(entry.restore(record, 40), 40);
    auto rings = Harness_ObjectsOfType(ObjectType::ExpandingRing);
    ASSERT_EQ(rings.size(), 1u);
    auto* back = static_cast<ExpandingRing*>(rings[0]);
    EXPECT_EQ(back->scale, 0x8000);
    EXPECT_EQ(back->outer, LoadS32(record + 24));
    EXPECT_EQ(back->red, LoadS16(record + 32));
    EXPECT_EQ(back->restored, 1);
    back->Render(Table());
    EXPECT_TRUE(CodesAt(39).empty()) << "no drawing before its first update";
    ClearTable();
    back->Update();
    EXPECT_EQ(back->followedId, followed->id) << "relinked by the original id";
    EXPECT_EQ(back->screenX, 200 - 0);
    gObjectList->Remove(back);
    back->Destroy(1);

    uint8_t screen[40];
    auto* swell = ExpandingRing_Create(0, 0, 9, 0x10000);
    swell->WriteSaveRecord(screen);
    gObjectList->Remove(swell);
    swell->Destroy(1);
    sounds.calls.clear();
    entry.restore(screen, 40);
    EXPECT_EQ(sounds.CountNotes(10, 35), 1) << "creation effects happen again";
    Engine_DeleteAllObjects();

    // Damaged records: nothing made, nothing changed, the record's bytes consumed.
    struct Bad
    {
        const char* what;
        size_t at;
        int width;
        int32_t value;
    } bad[] = {{"type", 0, 2, 69},         {"kind", 12, 2, 15},           {"negative kind", 12, 2, -1},
               {"scale", 16, 4, 0x20000},  {"outer", 24, 4, -65536},      {"huge outer", 24, 4, 0x7FFFFFFF},
               {"segments", 28, 4, 17},    {"red", 32, 2, 256},           {"blue", 36, 2, -5},
               {"centre", 4, 4, INT32_MIN}};
    const std::string heap = ResourceHeap_CheckIntegrity();
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        uint8_t damaged[40];
        std::memcpy(damaged, record, 40);
        if (b.width == 2) {
            StoreLE16(damaged + b.at, uint16_t(b.value));
        } else {
            StoreLE32(damaged + b.at, uint32_t(b.value));
        }
        const int32_t next = gNextObjectId;
        EXPECT_EQ(entry.restore(damaged, 40), 40);
        EXPECT_EQ(LiveRings(), 0);
        EXPECT_EQ(gNextObjectId, next) << "not even an id taken";
    }
    EXPECT_EQ(entry.restore(record, 39), 40) << "a short record";
    EXPECT_EQ(LiveRings(), 0);
    EXPECT_EQ(ResourceHeap_CheckIntegrity(), heap);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ExpandingRingTest, testing::Values(Layout::L555, Layout::L565), LayoutName);

} // namespace
