// Ring emitters and ring waves frame by frame: one ring and four sparks a firing with the captured sounds, the
// idle return at the last frame; the ring's limit from the far corner, its quads magnifying the band's middle,
// the pixels it warps in both layouts, and the hits of the rectangles its drawn quads cover.
#include "effects/RingEmitter.h"
#include "effects/RingWave.h"
#include "engine/core/Creature.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/render/DisplayBuffers.h"
#include "tests/effects/EffectsFixture.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/HeroRecorders.h"
#include "tools/datakit/AnimWriter.h"
#include "engine/render/FrameCodec.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

class Struck : public Creature
{
public:
    Struck(int32_t wx, int32_t wy, uint16_t type_) : Creature(0)
    {
        type = type_;
        x = wx * 65536;
        y = wy * 65536;
    }
    // A box of 10 by 10 units around the position, whichever index is asked for. It is small
    // enough to fit inside the 16-unit band used in the hit test.
    ObjectBox GetBoundingBox(int16_t) const override
    {
        const int16_t wx = int16_t(x / 65536), wy = int16_t(y / 65536);
        return ObjectBox{int16_t(wx - 5), int16_t(wy - 5), int16_t(wx + 5), int16_t(wy + 5)};
    }
    int16_t TakeDamage(GameObject* attacker) override
    {
        // Counts only blows dealt by a ring wave. A null attacker is accepted and not counted.
        hits += attacker && attacker->type == uint16_t(ObjectType::RingWave) ? 1 : 0;
        return 1;
    }
    void OnCameraChange() override {}
    int hits = 0;
};

class RingEmitterTest : public testing::TestWithParam<Layout>, public EffectsFixture
{
protected:
    void SetUp() override
    {
        Start(GetParam());
        ASSERT_TRUE(PutEmitterArt());
        ASSERT_NE(PutAnim(314, 808, 4, 4, {0x7FFF}), nullptr);
    }
    void TearDown() override { Stop(); }

    // Idle sets of one frame (they have room for no more), firing sets of three.
    static bool PutEmitterArt()
    {
        AnimWriter w;
        // All six offsets are reserved before the palette and image are added, so that data cannot
        // land where a set has to go. The sets sit close together: 20312 is just 12 bytes after
        // 20300.
        for (uint32_t at : {20300u, 20312u, 20428u}) {
            w.ReserveSet(at, 1);
        }
        for (uint32_t at : {20324u, 20372u, 20440u}) {
            w.ReserveSet(at, 3);
        }
        std::vector<uint16_t> palette(16, 0x7FFF);
        palette[0] = 0;
        const uint32_t paletteAt = w.AddPalette(palette);
        const uint32_t rowBytes = FrameCodec_RowBytes(8, 4);
        AnimWriterFrame frame;
        // Each byte 0x11 holds two 4-bit pixels of palette entry 1, which is white; entry 0 was
        // set to 0 above. That makes a solid square of 8 by 8.
        frame.image = w.AddImage(paletteAt, 8, 8, 4, FrameCompression::Raw, std::vector<uint8_t>(rowBytes * 8, 0x11));
        frame.points = {{-4, -4}, {-4, -4}, {4, 4}};
        for (uint32_t at : {20300u, 20312u, 20428u}) {
            if (!w.AddSet(at, 1, 0, true, {frame})) {
                return false;
            }
        }
        for (uint32_t at : {20324u, 20372u, 20440u}) {
            if (!w.AddSet(at, 1, 0, false, {frame, frame, frame})) {
                return false;
            }
        }
        ResourceHandle h = ResourceHeap_Alloc(kResourceTypeAnim, 2005, uint32_t(w.Bytes().size()));
        if (h) {
            std::memcpy(ResourceHeap_Data(h), w.Bytes().data(), w.Bytes().size());
        }
        return h != nullptr;
    }
};

TEST_P(RingEmitterTest, AFiringReleasesOneRingFourSparksAndItsSounds)
{
    SoundRecorder sounds;
    struct Case
    {
        uint16_t orientation;
        int16_t program, note; // the sound's row
        int sounds;
        // Offset of the ring's centre from the emitter, in whole units. Orientation 0 at 150, 100
        // gives a centre of 115, 136.
        int dx, dy;
    } cases[] = {{0, 20, 36, 1, -35, 36}, {1, 20, 43, 2, -4, 24}, {2, 20, 48, 3, 37, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        Engine_DeleteAllObjects();
        sounds.calls.clear();
        auto* emitter = new RingEmitter(c.orientation, 150 * 65536, 100 * 65536, 0x10000);
        ASSERT_FALSE(emitter->Has(ObjectFlag::Dead));
        EXPECT_EQ(emitter->anim.layer, 36);
        EXPECT_EQ(emitter->IsIdle(), 1);
        emitter->Fire();
        // The reference for the sound times. With three sounds they are due at fired, fired + 4
        // and fired + 8.
        const int32_t fired = gFrameCounter;
        emitter->Fire(); // ignored while firing
        int frames = 0;
        while (!emitter->IsIdle() && frames < 50) {
            Step(1);
            ++frames;
            if (!emitter->IsIdle()) {
                emitter->Fire(); // ignored while firing
            }
        }
        EXPECT_LE(frames, 4) << "idle again at the firing set's last frame";
        // Runs on past the return to idle, long enough for the last repeated sound at fired + 8
        // and for a second ring or extra sparks to appear if the ignored Fire calls had counted.
        Step(12);
        const auto waves = Harness_ObjectsOfType(ObjectType::RingWave);
        ASSERT_EQ(waves.size(), 1u) << "exactly one ring a firing";
        const auto* wave = static_cast<const RingWave*>(waves[0]);
        EXPECT_EQ(wave->centreX, (150 + c.dx) * 65536);
        EXPECT_EQ(wave->centreY, (100 + c.dy) * 65536);
        EXPECT_EQ(wave->speed, 12 * 65536);
        EXPECT_EQ(wave->layer, 37);
        EXPECT_EQ(Harness_ObjectsOfType(ObjectType::Spark).size(), 4u);
        const std::vector<int32_t> at = sounds.FramesOfNote(c.program, c.note);
        ASSERT_EQ(int(at.size()), c.sounds);
        for (size_t i = 0; i < at.size(); ++i) {
            EXPECT_EQ(at[i], fired + 4 * int32_t(i)) << "the first in the update after the firing, then every 4 frames";
        }
        if (c.sounds > 1) {
            EXPECT_GT(sounds.calls.front().call.left, sounds.calls.back().call.left) << "falling volume";
        }
    }
}

TEST_P(RingEmitterTest, TheWaveLivesUntilPastTheFarCornerAndItsBandIsMagnifiedInTheMiddle)
{
    auto* wave = new RingWave(100 * 65536, 50 * 65536, 37, 16 * 65536, 12 * 65536, 0);
    ASSERT_FALSE(wave->Has(ObjectFlag::Dead));
    // The two distances are added, not combined as a diagonal: 640 - 100 is 540 and 240 - 50 is
    // 190, so the limit is 730.
    EXPECT_EQ(wave->radiusLimit, 540 + 190) << "the farthest corner in camera-relative units against 640 by 240";
    int updates = 0;
    while (!wave->Has(ObjectFlag::Dead) && updates < 200) {
        wave->Update();
        ++updates;
    }
    // The radius grows by 12 an update, and 61 updates bring it to 732, the first value past 730.
    // The limit is tested at the start of the following update, the 62nd.
    EXPECT_EQ(updates, 62) << "dead in the first update whose radius is past the limit";
    // A nonzero last argument is used as the limit itself; 0 asks for the distance to the far
    // corner.
    EXPECT_EQ((new RingWave(0, 0, 37, 16 * 65536, 12 * 65536, 100))->radiusLimit, 100);

    // Segment 0 lies along +x: its draw radii 0, 0.146, 0.5, 0.854 and 1 of the band sample 0, 0.25, 0.5, 0.75, 1.
    auto* ring = new RingWave(100 * 65536, 120 * 65536, 37, 40 * 65536, 12 * 65536, 0);
    // Five updates of 12 put the inner edge at radius 60, and the width of 40 puts the outer edge
    // at 100. The expected positions below all count from that 60.
    for (int i = 0; i < 5; ++i) {
        ring->Update();
    }
    const RingWave::Block* b = ring->Data();
    // Offsets into the band in whole units; 0.854 * 40 is 34.16, cut to 34. Between steps 1 and 3,
    // 29 drawn units show only 20 sampled ones, which enlarges the middle, while the outer steps
    // squeeze 10 units into 5 or 6.
    const int32_t drawn[5] = {0, 5, 20, 34, 40}, sampled[5] = {0, 10, 20, 30, 40};
    for (int j = 0; j < 5; ++j) {
        EXPECT_NEAR(b->draw[0][j].x / 65536, 60 + drawn[j], 1) << j;
        EXPECT_NEAR(b->sample[0][j].x / 65536, 60 + sampled[j], 1) << j;
        EXPECT_EQ(b->draw[0][j].y, 0);
    }
    ring->Render(Table());
    EXPECT_EQ(CodesAt(37).size(), 128u) << "32 segments of 4 quads, all on screen";
    // Quad 3 of segment 0 spans steps 3 to 4, with p[0] on step 3 and p[1] on step 4. The quads
    // are kept per display buffer, so the one read must belong to the current buffer.
    const auto* q = reinterpret_cast<const PolyFT4*>(b->quads[gDisplayBuffers.currentBuffer & 1][0][3]);
    const int pageX = 320; // the leftmost sampled pixel, 329, rounded down to 64
    EXPECT_EQ(q->p[1].extra, MakeTPage(2, 0, pageX, 0));
    // Units become pixels by 40 / 23, with 11 added for rounding: 194 units give 337. The u
    // coordinates are relative to the texture page, so pageX is added to compare them with screen
    // positions.
    EXPECT_NEAR(q->p[0].x, ((100 + 60 + 34) * 40 + 11) / 23, 2);
    EXPECT_NEAR(q->p[0].u + pageX, ((100 + 60 + 30) * 40 + 11) / 23, 2) << "the step 3 corner samples 0.75 of the band";
    EXPECT_NEAR(q->p[1].u + pageX, ((100 + 60 + 40) * 40 + 11) / 23, 2);
    ClearTable();

    // Pixels: the band changes the gradient under it, the ring's middle and the far side stay as they were.
    FillPattern();
    // Both points lie off the band, which covers pixels 278 to 347 on this row: 172 is close to
    // the centre near 174, and 500 is well outside the ring.
    const uint16_t middle = Pixel(172, 120), beyond = Pixel(500, 120);
    Draw({ring});
    EXPECT_EQ(Pixel(172, 120), middle);
    EXPECT_EQ(Pixel(500, 120), beyond);
    int changed = 0;
    for (int x = ((100 + 60) * 40) / 23; x < ((100 + 60 + 40) * 40) / 23; ++x) {
        changed += Pixel(x, 120) != Native(0, 0, 0) ? 1 : 0;
    }
    EXPECT_GT(changed, 40) << "the band is drawn from the picture, not black";
}

TEST_P(RingEmitterTest, OnlyTheLastDrawnQuadsHitAndOnlyGrelAndHeroes)
{
    gMapManager.cameraX = 400 * 65536;
    // All are placed relative to a ring centred at 500, 120. Three stand 70 units out to the
    // right, above and to the left, inside the band of 60 to 76 that five updates give; the fourth
    // stands at the centre.
    auto* grel = new Struck(400 + 100 + 70, 120, uint16_t(ObjectType::Grel));
    auto* hero = new Struck(400 + 100, 120 - 70, uint16_t(ObjectType::Kiv));
    auto* tessuk = new Struck(400 + 100 - 70, 120, uint16_t(ObjectType::Tessuk));
    auto* inside = new Struck(400 + 100, 120, uint16_t(ObjectType::Grel));
    auto* ring = new RingWave((400 + 100) * 65536, 120 * 65536, 37, 16 * 65536, 12 * 65536, 0);
    for (int i = 0; i < 5; ++i) {
        ring->Update();
    }
    EXPECT_EQ(grel->hits + hero->hits, 0) << "nothing drawn, nothing hit";
    // Hits are taken from the quads of the last Render, so Render must come before the Update that
    // strikes. Clearing the order table in between does not prevent them.
    ring->Render(Table());
    ClearTable();
    ring->Update();
    EXPECT_GT(grel->hits, 0);
    EXPECT_GT(hero->hits, 0);
    EXPECT_EQ(tessuk->hits, 0) << "only Grel and heroes";
    EXPECT_EQ(inside->hits, 0) << "the ring has passed it";
    // Only the camera moves. The band is now at 72 to 88 and still overlaps the Grel's box at 65
    // to 75, so the lack of hits comes from the Render that draws nothing. The counters are reset
    // first to see this update alone.
    gMapManager.cameraX = 5000 * 65536;
    ring->Render(Table());
    ClearTable();
    grel->hits = hero->hits = 0;
    ring->Update();
    EXPECT_EQ(grel->hits + hero->hits, 0) << "a ring out of the camera draws and hits nothing";
}

INSTANTIATE_TEST_SUITE_P(Layouts, RingEmitterTest, testing::Values(Layout::L555, Layout::L565), LayoutName);

} // namespace
