// Platforms: set-up from a record, the platform line, riders carried along, and frame-by-frame scenes of
// creatures falling onto floors and platforms and riding them.
#include "tests/engine/WorldKit.h"

#include "engine/core/Math.h"
#include "tools/datakit/PathWriter.h"

namespace {

// Checks that a platform, its collision line and the creatures standing on it stay in step. The
// fixture holds two small animations and the record bytes the platforms are built from. A test
// that needs a platform line calls Lines first, because the platform takes its line from that
// table when it is built. Movement then follows one order: change the position, SyncLine,
// CarryRiders. The last scene runs this through Update for whole frames, with creatures that land
// by themselves.
class PlatformTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        plank_ = Kit_MakeAnim(2, {{{0, 0}, {-25, -8}, {25, 8}}});
        body_ = Kit_MakeAnim(1, {{{0, 0}, {-4, -40}, {10, 0}}});
        ASSERT_NE(plank_, nullptr);
        ASSERT_NE(body_, nullptr);
    }
    void TearDown() override
    {
        // A test may leave the address of a local CameraRecord in this global table, so the slots
        // are emptied before the next test can read a dead pointer.
        for (CameraRecord*& c : gMapManager.cameras) {
            c = nullptr;
        }
        WorldTest::TearDown();
    }
    // The bytes go into records_ because the MapRecord is made from a pointer to them. A later
    // push_back may move the inner vectors, but their heap buffers stay put, so earlier pointers
    // hold until the fixture is gone.
    template <class T = KitPlatform> T* MakePlatform(int16_t left, int16_t top, int16_t right, int16_t bottom)
    {
        records_.push_back(Kit_Record(0, left, top, right, bottom));
        std::vector<uint8_t>& r = records_.back();
        return new T(plank_, MapRecord(r.data(), uint32_t(r.size())));
    }
    ResourceHandle plank_ = nullptr;
    ResourceHandle body_ = nullptr;
    std::vector<std::vector<uint8_t>> records_;
};

TEST_F(PlatformTest, InitPutsLineAndPictureAtTheRecordTop)
{
    KitLines& lines = Lines({{0, 300, 375, 300, 0}});
    KitPlatform* p = MakePlatform(100, 200, 150, 240);
    ASSERT_NE(p->line, nullptr);
    // The platform's line is expected in the first spare slot, behind the one floor line given
    // above.
    EXPECT_EQ(lines.Table()->IndexOf(p->line), lines.Table()->firstSpare);
    EXPECT_EQ(p->line->x1, 100);
    EXPECT_EQ(p->line->y1, 200);
    EXPECT_EQ(p->line->x2, 150);
    EXPECT_EQ(p->line->y2, 200);
    EXPECT_EQ(p->line->type, uint8_t(LineType::Platform));
    EXPECT_EQ(p->x, U(125));
    EXPECT_EQ(p->y, U(208)); // the box top (8 above the position) is at the record's top
    EXPECT_EQ(p->GetBoundingBox(1).top, 200);
    // Offsets from the position, taken from plank_'s box: 125 - 25 = 100 and 125 + 25 = 150 give
    // the ends, and 208 - 8 = 200 gives the height.
    EXPECT_EQ(p->lineOffsets[0], -25);
    EXPECT_EQ(p->lineOffsets[1], 25);
    EXPECT_EQ(p->lineOffsets[2], -8);
    EXPECT_EQ(p->anim.layer, 25);
    EXPECT_EQ(p->layer, 1);
    EXPECT_EQ(p->recordId, 7u);
    EXPECT_EQ(gPlatformList->count, 1);

    // Moving the platform and syncing moves the line with it.
    p->x += U(10);
    p->y -= U(3);
    p->SyncLine();
    EXPECT_EQ(p->line->x1, 110);
    EXPECT_EQ(p->line->x2, 160);
    EXPECT_EQ(p->line->y1, 197);

    // Deleted on the current place, the platform gives its line back; on another place it leaves it.
    CollisionLine* line = p->line;
    // The platform leaves the object list before it is destroyed, so the list keeps no pointer to
    // it. Its line was saved above because p must not be read after Destroy.
    gObjectList->Remove(p);
    p->Destroy(1);
    EXPECT_TRUE(line->IsEmpty());
    EXPECT_EQ(gPlatformList->count, 0);
    KitPlatform* q = MakePlatform(10, 100, 60, 120);
    CollisionLine* kept = q->line;
    // Path 2 stands for another place here, so Destroy has to leave the line filled.
    q->path = 2;
    gObjectList->Remove(q);
    q->Destroy(1);
    EXPECT_FALSE(kept->IsEmpty());
}

TEST_F(PlatformTest, HalfScalePlatformAndLinelessRiders)
{
    // No line table was set up, so the platform has no line. Riders are still counted, even null
    // ones: two added and one removed leaves 1.
    KitPlatform* lineless = MakePlatform(100, 200, 150, 240);
    EXPECT_EQ(lineless->line, nullptr);
    lineless->AddRider(nullptr);
    lineless->AddRider(nullptr);
    EXPECT_EQ(lineless->riderCount, 2);
    lineless->RemoveRider(nullptr);
    EXPECT_EQ(lineless->riderCount, 1);

    class HalfPlatform : public Platform
    {
    public:
        // The scale is set before Init so that the placement can use it. 0x8000 is one half in
        // 16.16, so the 8 units above the position shrink to 4 and y becomes 200 + 4 = 204.
        HalfPlatform(ResourceHandle art, MapRecord record) : Platform(0)
        {
            scale = 0x8000;
            Init(kKitAnimSet, 64, 16, art, record, 0, 9);
        }
    };
    HalfPlatform* half = MakePlatform<HalfPlatform>(100, 200, 150, 240);
    EXPECT_EQ(half->anim.layer, 6);
    EXPECT_EQ(half->layer, 0);
    EXPECT_EQ(half->y, U(204));
}

TEST_F(PlatformTest, CarryMovesEveryRiderOntoTheLine)
{
    KitLines& lines = Lines({{0, 300, 375, 300, 0}});
    KitPlatform* p = MakePlatform(100, 200, 150, 240);
    auto* a = new KitCreature(body_, U(110), U(199));
    auto* b = new KitCreature(body_, U(140), U(201));
    auto* bystander = new KitCreature(body_, U(120), U(300));
    b->flags |= ObjectFlag::HeroCanTake;
    for (KitCreature* c : {a, b}) {
        // Both start on the ground line at 300, yet stand within 10 units of the platform line at
        // 200. RefindFloor has to swap the line and enter them as riders.
        c->floorLine = lines.Line(0);
        c->RefindFloor(10);
        ASSERT_EQ(c->platformId, p->id);
    }
    EXPECT_EQ(p->riderCount, 2);
    p->y -= U(1);
    p->SyncLine();
    p->CarryRiders(U(2));
    EXPECT_EQ(a->x, U(112));
    EXPECT_EQ(b->x, U(142));
    EXPECT_EQ(a->y, U(199));
    EXPECT_EQ(b->y, U(199));
    EXPECT_EQ(bystander->x, U(120));
    // The hand area follows the carried position: 25 units wide around x 142, so 129.5 to 154.5,
    // and 25 high, from 174 down to the feet at 199.
    EXPECT_EQ(b->takeRect[0], U(142) - U(25) / 2);
    EXPECT_EQ(b->takeRect[2], U(142) + U(25) / 2);
    EXPECT_EQ(b->takeRect[1], U(199) - U(25));
    EXPECT_EQ(b->takeRect[3], U(199));
    EXPECT_EQ(a->takeRect[0], 0) << "only objects the hero can take get a hand area";
}

TEST_F(PlatformTest, ControlledRiderCarriedOffScreenChangesCamera)
{
    KitLines& lines = Lines({{0, 300, 375, 300, 0}});
    CameraRecord above;
    gMapManager.cameras[int(CameraSide::Above)] = &above;
    KitPlatform* lift = MakePlatform(100, 10, 150, 30);
    auto* rider = new KitCreature(body_, U(125), U(9));
    rider->floorLine = lines.Line(0);
    rider->RefindFloor(5);
    ASSERT_EQ(rider->platformId, lift->id);
    gControlledCharacter = rider;
    lift->vy = -U(4);
    int frames = 0;
    // The limit of 30 frames ends the loop if no camera change is ever asked for, so the test
    // fails instead of hanging.
    while (gMapManager.pending == 0 && frames < 30) {
        lift->y += lift->vy;
        lift->SyncLine();
        lift->CarryRiders(0);
        ++frames;
    }
    EXPECT_EQ(gMapManager.pending, 1);
    EXPECT_EQ(gMapManager.edgeDirection, int16_t(EdgeDirection::Up));
    EXPECT_EQ(rider->vy, 0) << "the rider's own speed is put back";
    // Carried from 10 up by 4 a frame: wholly above the view (bottom -2) in the fourth frame.
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(gMapManager.mover, rider);
    // These globals outlive the test, so the pending change and the pointer to this rider are
    // cleared.
    gMapManager.pending = 0;
    gMapManager.mover = nullptr;
}

// A creature that falls with gravity until it lands, then stands on what it found.
class Faller : public KitCreature
{
public:
    using KitCreature::KitCreature;
    // Once floorLine is set, this does nothing more, so later movement comes only from the
    // platform's CarryRiders. On a hit, the creature is put at the hit point and stopped, and
    // RefindFloor makes it a rider if the line belongs to a platform.
    void Update() override
    {
        if (floorLine) {
            return;
        }
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
        if (FallStep(&line, &hx, &hy, 0x1CCCC)) {
            x = hx.raw();
            y = hy.raw();
            vy = 0;
            floorLine = line;
            RefindFloor(10);
            landedFrame = gFrameCounter;
        }
    }
    int32_t landedFrame = -1;
};

// A platform that moves sideways by vx every frame and carries its riders.
class Mover : public KitPlatform
{
public:
    using KitPlatform::KitPlatform;
    // SyncLine comes before CarryRiders because riders are placed on the line; the other way round
    // they would be set on last frame's line.
    void Update() override
    {
        x += vx;
        SyncLine();
        CarryRiders(vx);
    }
};

// A 2 x 2 path of level 1, path 3, whose first camera has a floor at 300.
constexpr PathLayout kSceneLayout{750, 520, 2, 512, 100, 50, 7};
// The record and collision tables are both derived from one layout, so the bytes written below are
// read back at matching places.
constexpr PathInfo kSceneInfo = PathInfo_FromLayout(kSceneLayout);
constexpr CollisionInfo kSceneLines = CollisionInfo_FromLayout(kSceneLayout);

TEST_F(PlatformTest, SceneFallLandAndRide)
{
    PathDescription d;
    d.level = 1;
    d.path = 3;
    d.cameras = {{0, 0, 1, ""}, {1, 0, 2, ""}};
    d.lines = {{0, 300, 375, 300}, {375, 300, 750, 300}};
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(PathWriter_WriteData(d, kSceneInfo, kSceneLines, &bytes, &error)) << error;
    KitLines& lines = Lines(kSceneLines, std::move(bytes));
    ASSERT_NE(lines.Table(), nullptr);
    Mover* mover = MakePlatform<Mover>(200, 150, 250, 170);
    mover->vx = U(1);
    // At x 50 this one misses the platform, which starts at 200 and moves right. The other, at x
    // 225, stays above it: even after 20 frames the left end is only at 220.
    auto* onFloor = new Faller(body_, U(50), U(200));
    auto* onPlatform = new Faller(body_, U(225), U(100));
    // Starting from 0 lets landedFrame serve as an index into riderX.
    gFrameCounter = 0;
    std::vector<int32_t> riderX;
    for (int frame = 0; frame < 20; ++frame) {
        ASSERT_EQ(Harness_StepFrames(1), 1);
        riderX.push_back(onPlatform->x);
    }
    EXPECT_EQ(onFloor->floorLine, lines.Line(0));
    EXPECT_EQ(onFloor->y, U(300));
    EXPECT_EQ(onFloor->platformId, -1);
    EXPECT_EQ(onPlatform->floorLine, mover->line);
    EXPECT_EQ(onPlatform->platformId, mover->id);
    EXPECT_EQ(onPlatform->y, U(150));
    EXPECT_LT(onPlatform->landedFrame, onFloor->landedFrame) << "the higher platform is nearer";
    // Once aboard, the rider moves with the platform one unit a frame.
    ASSERT_GE(onPlatform->landedFrame, 0);
    // The check starts after the landing frame, whose own step mixes falling and carrying. The
    // assertion above also guards the index: with landedFrame still -1, f would begin at 0 and f -
    // 1 would wrap.
    for (size_t f = size_t(onPlatform->landedFrame) + 1; f < riderX.size(); ++f) {
        EXPECT_EQ(riderX[f] - riderX[f - 1], U(1)) << "frame " << f;
    }
    EXPECT_EQ(mover->line->x1, int16_t(mover->x / 65536 - 25));
}

} // namespace
