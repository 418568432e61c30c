// Body parts and sparkle swarms run frame by frame: the parts' speeds from the shared random table, the bounce
// plane that hides a part until it has come back to the screen, the 91-frame life; the swarm's one sparkle every
// fourth update, the gathering at a goal, the dispersal when the target dies, the drawing window; pixels of both
// layouts and of the sample world's art.
#include "effects/Gibs.h"
#include "effects/SparkleSwarm.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "tests/effects/EffectsFixture.h"
#include "tests/harness/EngineHarness.h"
#include "tools/mksample/SampleGibsArt.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Runs Gibs and SparkleSwarm objects in both pixel layouts, partly by calling Update and Render by
// hand and partly through whole engine frames with Step. Expected speeds are worked out from the
// same gRandomTable entries the objects draw, which relies on a known gRandomIndex. Positions,
// speeds and scales are 16.16 fixed point, and negative z lies toward the viewer. Art has to be
// put into the resource heap before the object that uses it is made, and objects made here are
// left to the frame to delete or are removed by hand.
class GibsSparkleTest : public testing::TestWithParam<Layout>, public EffectsFixture
{
protected:
    void SetUp() override
    {
        Start(GetParam());
        // Starting from entry 0 lets a test name the table entries an object will use.
        gRandomIndex = 0;
    }
    void TearDown() override { Stop(); }

    // Primitives the object puts into a table at the layers, then the table cleared.
    size_t Drawn(GameObject* o, std::initializer_list<int> layers)
    {
        // Only the listed layers are counted, so a zero says nothing about primitives placed
        // elsewhere.
        o->Render(Table());
        size_t n = 0;
        for (int layer : layers) {
            n += CodesAt(layer).size();
        }
        ClearTable();
        return n;
    }
    // look is a plain function pointer, so callers pass lambdas without captures.
    static int CountPixels(int x0, int y0, int w, int h, bool (*look)(int r, int g, int b))
    {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) {
                int r, g, b;
                Levels(x, y, &r, &g, &b);
                n += look(r, g, b) ? 1 : 0;
            }
        }
        return n;
    }
};

TEST_P(GibsSparkleTest, GibsPartsHideUntilTheyHaveBouncedBackToTheScreen)
{
    ASSERT_NE(PutAnim(423, 6480, 10, 6, {0x001F}, 1, {6560, 6520}), nullptr);
    // The life is counted from this value: 100 + 91 gives the end frame 191 checked below.
    gFrameCounter = 100;
    gRandomIndex = 40;
    auto* gibs = new Gibs(GibsKind::Grel, 200 * 65536, 60 * 65536, 65536, -2 * 65536, 0x10000, 0);
    ASSERT_FALSE(gibs->Has(ObjectFlag::Dead));
    EXPECT_EQ(gRandomIndex, 40 + 15) << "three draws for the main part and for each of four parts";
    // Table values are centred on 128 and scaled by a sixteenth of a unit: an entry of 144 gives
    // 16 * 4096 = 65536, a speed of one unit a frame.
    const int32_t r0 = (gRandomTable[40] - 128) * 4096, r1 = (gRandomTable[41] - 128) * 4096,
                  r2 = (gRandomTable[42] - 128) * 4096;
    EXPECT_EQ(gibs->vx, 65536 + r0);
    EXPECT_EQ(gibs->vy, -2 * 65536 + r1);
    // Half the random value, forced to zero or below, so the main part never starts by flying away
    // from the viewer.
    EXPECT_EQ(gibs->vz, -std::abs(r2 / 2));
    EXPECT_EQ(gibs->y, 62 * 65536);
    EXPECT_EQ(gibs->z, 0);
    EXPECT_EQ(gibs->anim.layer, 37);
    EXPECT_EQ(gibs->partCount, 4);
    EXPECT_EQ(gibs->endFrame, 191);
    for (const Gibs::Part& p : gibs->parts) {
        EXPECT_LE(p.vz, 0) << "every part starts toward the viewer";
    }

    // Pinned flights: everything toward the viewer at 4 a frame, up at 5 and slowing under gravity.
    gibs->vx = gibs->vz = 0;
    gibs->vz = -4 * 65536;
    gibs->vy = -5 * 65536;
    for (Gibs::Part& p : gibs->parts) {
        p.vx = 0;
        p.vy = -5 * 65536;
        p.vz = -4 * 65536;
    }
    int firstPartsFrame = -1;
    for (int frame = 1; frame <= 50; ++frame) {
        // Update is called directly here, so the test advances the frame counter itself. It ends
        // the loop at 150, well short of the end frame 191.
        ++gFrameCounter;
        gibs->Update();
        const size_t drawn = Drawn(gibs, {17, 37});
        ASSERT_GE(drawn, 1u) << "the main part is drawn at any scale, frame " << frame;
        // More than one primitive means the small parts have joined the main one. They share the
        // same pinned depth speed, so all four must appear in the same frame.
        if (drawn > 1 && firstPartsFrame < 0) {
            firstPartsFrame = frame;
            EXPECT_EQ(drawn, 5u);
            EXPECT_EQ(gibs->parts[0].z, 0);
        }
        // At 4 a frame the part is at -84 after 21 frames. Frame 22 would take it to -88, past the
        // plane at -85, so it keeps its depth and only its speed turns round. Another 21 frames
        // bring it to 0 at frame 43.
        if (frame == 22) {
            EXPECT_EQ(gibs->parts[0].vz, 4 * 65536) << "bounced off the plane 85 in front of the screen";
            EXPECT_EQ(gibs->parts[0].z, -84 * 65536);
        }
    }
    EXPECT_EQ(firstPartsFrame, 43) << "the parts come back to the screen's depth 21 frames after the bounce";

    gibs->parts[1].x = -10 * 65536;
    EXPECT_EQ(Drawn(gibs, {17, 37}), 4u) << "a part outside the camera is not drawn";
    gFreezeCounter = 1;
    EXPECT_EQ(Drawn(gibs, {17, 37}), 0u) << "nothing while the world is frozen";
    gFreezeCounter = 0;

    int frames = 0;
    // The limit of 200 ends the loop even if the object never dies.
    while (Harness_IsLive(gibs) && frames < 200) {
        Step(1);
        ++frames;
    }
    EXPECT_GT(gFrameCounter, 191);
    EXPECT_LE(gFrameCounter, 193) << "gone once the frame counter is past the end frame";
}

TEST_P(GibsSparkleTest, GibsAtHalfScaleStartBehindTheScreenAndOtherScalesDie)
{
    ASSERT_NE(PutAnim(365, 2244, 10, 6, {0x7FFF}), nullptr);
    auto* half = new Gibs(GibsKind::Metal, 100 * 65536, 100 * 65536, 0, 4 * 65536, 0x8000, 1);
    ASSERT_FALSE(half->Has(ObjectFlag::Dead));
    EXPECT_EQ(half->z, 100 * 65536);
    EXPECT_EQ(half->anim.layer, 17);
    EXPECT_EQ(half->layer, 0);
    EXPECT_EQ(half->ScaleAt(half->z), 0x4000) << "scale 0.5 from the depth, halved again by the half-size flag";
    // Entry 1 is the second draw, since the first goes to vx and the index started at 0.
    const int32_t r1 = (gRandomTable[1] - 128) * 4096;
    // The half scale applies to the random share only, while the flag halves the sum. With r1 at
    // 65536 this is (262144 + 32768) / 2 = 147456, or 2.25 units a frame.
    EXPECT_EQ(half->vy, (4 * 65536 + Math_FixedMul(r1, 0x8000)) / 2) << "the half-size flag halves the rise";
    // 0x10001 is just one above full scale, which shows that the scale is matched exactly and not
    // as a range.
    for (int32_t bad : {0x10001, 0xC000, 0}) {
        auto* g = new Gibs(GibsKind::Metal, 0, 0, 0, 0, bad, 0);
        EXPECT_TRUE(g->Has(ObjectFlag::Dead)) << bad;
        EXPECT_EQ(g->partCount, 0);
    }
    auto* missing = new Gibs(GibsKind::Hero, 0, 0, 0, 0, 0x10000, 0);
    EXPECT_TRUE(missing->Has(ObjectFlag::Dead)) << "without its art";
    Step(1);
    // The three with bad scales and the one without art are gone, which leaves only half.
    EXPECT_EQ(Harness_ObjectsOfType(ObjectType::None).size(), 1u) << "the dead ones are deleted";
}

TEST_P(GibsSparkleTest, ASwarmGathersAtItsGoalAndEnds)
{
    ASSERT_NE(PutAnim(312, 1632, 6, 4, {0x7FFF, 0x7FFF}), nullptr);
    gFrameCounter = 1;
    auto* swarm = new SparkleSwarm(150 * 65536, 120 * 65536, 0x10000, 0);
    // Ten updates cover ticks 0 to 9; the next sparkle would come at tick 12.
    Step(10);
    EXPECT_EQ(swarm->count, 3) << "sparkles made at ticks 0, 4 and 8";
    swarm->Retarget(250 * 65536, 80 * 65536, 0x8000, nullptr);
    EXPECT_EQ(swarm->state, SparkleSwarm::Finishing);
    int frames = 0, arrived = 0;
    while (Harness_IsLive(swarm) && frames < 200) {
        Step(1);
        ++frames;
        // The swarm may have been deleted by this step, so its sparkles must not be read before
        // this check.
        if (!Harness_IsLive(swarm)) {
            break;
        }
        for (int i = 0; i < 3; ++i) {
            const Sparkle* s = swarm->sparkles[i];
            if (s->state == Sparkle::Arrived && s->pathPointX == 250 * 65536 && s->pathPointY == 80 * 65536) {
                // One bit for each of the three sparkles, so 7 means all of them were seen at the
                // goal, in whatever order they came.
                arrived |= 1 << i;
                // A step is 0x800, a sixteenth of the way from 0x10000 to 0x8000. Fifteen steps
                // give 0x8800, one short of the target scale.
                EXPECT_EQ(s->baseScale, 0x10000 - 15 * 0x800) << "15 sixteenths of the way to the target scale";
            }
        }
        EXPECT_EQ(swarm->count, 3) << "no more sparkles after a retarget";
    }
    EXPECT_EQ(arrived, 7) << "every sparkle reached the goal";
    EXPECT_GE(frames, 16 + 16 + 32);
    EXPECT_LE(frames, 16 + 16 + 16 + 32 + 2) << "circle 0-16, rise 16, home 16, bob 32";
}

TEST_P(GibsSparkleTest, SparklesDisperseWhenTheirTargetDiesAndWidenAsTheyGo)
{
    ASSERT_NE(PutAnim(312, 1632, 6, 4, {0x7FFF}), nullptr);
    gFrameCounter = 3;
    auto* target = new AnimatedObject(0);
    auto* swarm = new SparkleSwarm(150 * 65536, 120 * 65536, 0x10000, 0);
    Step(20);
    swarm->Retarget(0, 0, 0x10000, target);
    Step(20);
    // Only the flag is set; the swarm has to notice it during the steps that follow.
    target->flags |= ObjectFlag::Dead;
    Step(20);
    for (int i = 0; i < swarm->count; ++i) {
        const Sparkle* s = swarm->sparkles[i];
        EXPECT_TRUE(s->Finished() || s->state == Sparkle::Dispersing) << i;
    }
    int frames = 0;
    while (Harness_IsLive(swarm) && frames < 100) {
        Step(1);
        ++frames;
    }
    EXPECT_LE(frames, 32);

    // Dispersal of a full swarm: every third frame the circle widens by 4 while the sparkle slows down.
    auto* full = new SparkleSwarm(150 * 65536, 120 * 65536, 0x10000, 0);
    // One sparkle every fourth tick, from tick 0 to tick 60, makes 16.
    Step(64);
    ASSERT_EQ(full->count, 16);
    EXPECT_EQ(full->state, SparkleSwarm::Full);
    full->Disperse();
    Sparkle* s = full->sparkles[0];
    const int32_t radius = s->radiusX;
    const int16_t speed = s->angularSpeed;
    // Any three frames in a row contain exactly one widening, whatever the phase, so the radius
    // grows by 4 units once and the speed drops by 1 once.
    Step(3);
    if (!s->Finished()) {
        EXPECT_EQ(s->radiusX, radius + 4 * 65536);
        EXPECT_EQ(s->angularSpeed, speed - 1);
    }
    // Counts the three steps already taken since Disperse.
    frames = 3;
    while (Harness_IsLive(full) && frames < 100) {
        Step(1);
        ++frames;
    }
    EXPECT_LE(frames, 34) << "a dispersed swarm ends within 32 frames";
}

TEST_P(GibsSparkleTest, SparklesDrawInsideTheCameraAtTheirLayerAndTint)
{
    ASSERT_NE(PutAnim(312, 1632, 6, 4, {0x7FFF}), nullptr);
    struct Case
    {
        int32_t scale;
        int16_t variant;
        int layer;
        bool green;
    } cases[] = {{0x10000, 0, 32, false}, {0x8000, 1, 13, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        auto* swarm = new SparkleSwarm(150 * 65536, 120 * 65536, c.scale, c.variant);
        // The swarm's first update is tick 0, which makes exactly one sparkle.
        swarm->Update();
        ASSERT_EQ(swarm->count, 1);
        Sparkle* s = swarm->sparkles[0];
        s->Update();
        EXPECT_EQ(s->sprite.layer, c.layer);
        // With raw texture the white art comes out grey; without it the tint turns the sprite
        // green. The pixel tests below look for the same difference.
        EXPECT_EQ(bool(s->sprite.flags & AnimFlag::RawTexture), !c.green);
        FillFrame(0);
        swarm->Render(Table());
        EXPECT_EQ(CodesAt(c.layer).size(), 1u) << "one sprite";
        DrawOrderTable(Table());
        ClearTable();
        // The plus turns each lambda into a function pointer, which gives both branches the same
        // type.
        const int lit = CountPixels(0, 0, 368, 240, c.green ? +[](int r, int g, int b) { return g > 0 && r == 0 && b < g; }
                                                             : +[](int r, int g, int b) { return r > 0 && r == g && g == b; });
        EXPECT_GT(lit, 0);
        // Points just past each side of the window: left, right, top and bottom. The position is
        // written straight into the sparkle and rendered without an update, so nothing moves it
        // first.
        for (auto [x, y] : {std::pair{-1, 120}, {368, 120}, {150, -6}, {150, 235}}) {
            s->x = x * 65536;
            s->y = y * 65536;
            EXPECT_EQ(Drawn(swarm, {c.layer}), 0u) << x << "," << y << " is outside the window";
        }
        s->x = 367 * 65536;
        s->y = 234 * 65536;
        EXPECT_GT(Drawn(swarm, {c.layer}), 0u) << "the window's far corner is inside";
        // Taken off the list before it is destroyed, so no later frame visits an object that is
        // gone.
        gObjectList->Remove(swarm);
        swarm->Destroy(1);
    }
    // A missing resource gives -1, which fails the comparison just as a leftover reference does.
    EXPECT_EQ(ResourceHeap_Find(kResourceTypeAnim, 312, 0, 0) ? ResourceHeap_GetHeader(ResourceHeap_Find(kResourceTypeAnim, 312, 0, 0))->refCount : -1, 1)
        << "every sparkle gave its reference back";
}

// The sample world's parts: a Grel torn apart shows green skin and red wounds.
TEST_P(GibsSparkleTest, SampleBodyPartsLookLikeBodyParts)
{
    SampleFiles files;
    std::string error;
    ASSERT_TRUE(SampleGibsArt_Add(&files, &error)) << error;
    for (const SampleFile& f : files) {
        // Rounds up to whole 2048-byte sectors: 2049 bytes take two.
        const uint32_t sectors = uint32_t((f.bytes.size() + 2047) / 2048);
        ResourceHandle block = ResourceHeap_AllocBlock(sectors * 2048, kResourceFitFirst);
        ASSERT_NE(block, nullptr);
        ResourceHeap_GetHeader(block)->type = kResourceTypePend;
        // The copy begins at the block's header and not at its data, so the file's own first bytes
        // land there. Zeroing comes first so that the rest of the last sector is zero when the
        // block is split.
        auto* at = reinterpret_cast<uint8_t*>(ResourceHeap_GetHeader(block));
        std::memset(at, 0, sectors * 2048);
        std::memcpy(at, f.bytes.data(), f.bytes.size());
        PtrArray out(8);
        ResourceHeap_SplitFile(block, &out);
        ASSERT_EQ(out.count, 1) << f.name;
    }
    for (GibsKind kind : {GibsKind::Hero, GibsKind::Grel, GibsKind::Metal}) {
        SCOPED_TRACE(int(kind));
        auto* gibs = new Gibs(kind, 320 * 65536, 120 * 65536, 0, 0, 0x10000, 0);
        ASSERT_FALSE(gibs->Has(ObjectFlag::Dead));
        for (int i = 0; i < 4; ++i) {
            gibs->parts[i].x = (140 + 90 * i) * 65536;
            gibs->parts[i].y = 60 * 65536;
        }
        FillFrame(0);
        Draw({gibs});
        const int coloured = CountPixels(0, 0, 640, 240, +[](int r, int g, int b) { return r + g + b > 0; });
        // A total of 750 pixels over the whole frame, not a count for each part.
        EXPECT_GT(coloured, 5 * 150) << "five parts of some size";
        if (kind == GibsKind::Grel) {
            EXPECT_GT(CountPixels(0, 0, 640, 240, +[](int r, int g, int b) { return g > r && g > b; }), 200) << "skin";
            // Red must be more than twice each other channel, so brownish or grey pixels do not
            // pass as wounds.
            EXPECT_GT(CountPixels(0, 0, 640, 240, +[](int r, int g, int b) { return r > 2 * g && r > 2 * b; }), 20)
                << "wounds";
        }
        gObjectList->Remove(gibs);
        gibs->Destroy(1);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, GibsSparkleTest, testing::Values(Layout::L555, Layout::L565), LayoutName);

} // namespace
