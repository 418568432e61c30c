// Animated objects: boxes from frame points, the judging queries, overlap walks, searches by type, tints,
// set-up failures and when an object is drawn.
#include "tests/engine/WorldKit.h"

#include "engine/core/EventBoard.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/CreatureShadow.h"
#include "engine/world/PathData.h"
#include "tools/datakit/PathWriter.h"

namespace {

// Checks animated objects against one generated frame whose points are known, so the expected box
// edges can be worked out by hand. Objects are made on the heap by Make, join the engine's lists
// and are deleted in the base class's TearDown unless a test does so earlier. Queries on boxes,
// facing, type and hiding zones read the objects directly, while Render is called by hand and
// judged by its effects on the background, the shadow and the sprite. A posted event needs a flip
// of the event board before a query sees it.
class AnimatedObjectTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // Draw offset 0, then the box corners: at full scale the box runs from 4 left to 10 right
        // of x and from 40 above y down to y. The numbers in the tests below rest on this.
        anim_ = Kit_MakeAnim(1, {{{0, 0}, {-4, -40}, {10, 0}}});
        ASSERT_NE(anim_, nullptr);
    }
    KitCreature* Make(int32_t x, int32_t y, bool facesLeft = false, int32_t scale = 0x10000)
    {
        auto* c = new KitCreature(anim_, x, y, scale);
        if (facesLeft) {
            c->anim.flags |= AnimFlag::FlipX;
        }
        return c;
    }
    ResourceHandle anim_ = nullptr;
};

TEST_F(AnimatedObjectTest, BoxFollowsFacingFlipAndScale)
{
    // x is 100.5 and the scale one half, so the corners shrink to -2, +5 and -20. Mirrored they
    // give 100.5 - 5 = 95.5 and 100.5 + 2 = 102.5, rounded down to 95 and 102.
    KitCreature* c = Make(U(100) + 0x8000, U(200), true, 0x8000);
    ObjectBox b = c->GetBoundingBox(1);
    EXPECT_EQ(b.left, 95);
    EXPECT_EQ(b.top, 180);
    EXPECT_EQ(b.right, 102);
    EXPECT_EQ(b.bottom, 200);
    c->anim.flags &= uint16_t(~AnimFlag::FlipX);
    b = c->GetBoundingBox(1);
    EXPECT_EQ(b.left, 98);
    EXPECT_EQ(b.right, 105);
    c->anim.flags |= AnimFlag::FlipY;
    b = c->GetBoundingBox(1);
    EXPECT_EQ(b.top, 200);
    EXPECT_EQ(b.bottom, 220);
    // A box index past the frame's points reads missing points as 0.
    b = c->GetBoundingBox(2);
    // Box 2 starts at point 2, whose x of 10 gives 100.5 + 5, cut to 105. The missing point 3
    // counts as 0, so right is 100: the edges are not sorted.
    EXPECT_EQ(b.left, 105);
    EXPECT_EQ(b.right, 100);
}

TEST_F(AnimatedObjectTest, JudgingQueries)
{
    struct Case
    {
        const char* name;
        int32_t ax, avx;
        bool aLeft;
        int32_t bx, bvx;
        bool bLeft;
        int16_t facing, approaching;
    };
    const Case cases[] = {
        {"b right, a faces right", 100, 0, false, 150, -1, false, 1, 1},
        {"b right, a faces left", 100, 0, true, 150, 1, false, 0, 0},
        {"b left, a faces left", 100, 0, true, 50, 2, false, 1, 1},
        {"b left, a faces right", 100, 3, false, 50, 2, false, 0, 0},
        {"same x, opposite ways", 100, 0, false, 100, 5, true, 1, 0},
        {"same x, same way", 100, 0, true, 100, -5, true, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        KitCreature* a = Make(U(k.ax), U(50), k.aLeft);
        KitCreature* b = Make(U(k.bx), U(50), k.bLeft);
        a->vx = U(k.avx);
        b->vx = U(k.bvx);
        EXPECT_EQ(a->IsFacing(b), k.facing);
        // Approaching depends on the speed difference: with b on the left, a moving right at 3 and
        // b at 2, the gap grows and the answer is 0. At the same x both cases expect 0.
        EXPECT_EQ(a->IsApproaching(b), k.approaching);
        // The distance limit is inclusive: 50 apart passes at 50 and fails at 49.
        EXPECT_EQ(a->IsWithinX(U(50), b), 1);
        EXPECT_EQ(a->IsWithinX(U(49), b), std::abs(k.ax - k.bx) <= 49 ? 1 : 0);
    }
}

TEST_F(AnimatedObjectTest, SameHeightByBoxMiddles)
{
    KitCreature* a = Make(U(100), U(200)); // box 160..200, middle 180
    struct Case
    {
        int32_t y;
        int16_t same;
    };
    // The other box's middle inside a's box, or a's middle inside the other's.
    for (const Case k : {Case{200, 1}, Case{220, 1}, Case{221, 0}, Case{180, 1}, Case{179, 0}, Case{160, 0}}) {
        SCOPED_TRACE(k.y);
        // b's box is y - 40 to y. At 220 its middle is 200, just on a's edge; at 221 it is 201,
        // and a's middle of 180 misses the box 181 to 221.
        KitCreature* b = Make(U(300), U(k.y));
        EXPECT_EQ(a->IsAtSameHeight(b), k.same);
        b->flags |= ObjectFlag::Dead;
    }
}

TEST_F(AnimatedObjectTest, StaggerCyclesThroughSixOffsets)
{
    const int16_t expected[] = {0, 3, -3, 6, -6, 2, 0, 3};
    for (int others = 0; others < 8; ++others) {
        SCOPED_TRACE(others);
        KitCreature* c = Make(U(10), U(10), false, 0x8000);
        for (int i = 0; i < others; ++i) {
            Make(U(10), U(10))->type = uint16_t(ObjectType::Tessuk);
        }
        // Half scale halves the offsets, and integer division drops the fraction toward zero: 3
        // gives 1 and -3 gives -1, where a shift would give -2. After six others the row starts
        // over.
        EXPECT_EQ(c->StaggerAmongSameType(int16_t(ObjectType::Tessuk)), expected[others] / 2);
        EXPECT_EQ(c->drawOffsetX, expected[others] / 2);
        Engine_DeleteAllObjects();
    }
}

// Records the objects an overlap walk hands it; answers 0 for the one named stopAt.
class Walker : public KitCreature
{
public:
    using KitCreature::KitCreature;
    int16_t Visit(AnimatedObject* other)
    {
        seen.push_back(other);
        return other == stopAt ? 0 : 1;
    }
    std::vector<AnimatedObject*> seen;
    AnimatedObject* stopAt = nullptr;
};

TEST_F(AnimatedObjectTest, OverlapWalkSkipsUndrawnAndOtherLayersAndStopsOnZero)
{
    auto* walker = new Walker(anim_, U(0), U(0));
    KitCreature* a = Make(U(100), U(100));
    KitCreature* hidden = Make(U(100), U(100));
    hidden->ClearDrawableFlag();
    KitCreature* back = Make(U(100), U(100));
    back->layer = 0;
    KitCreature* far = Make(U(400), U(100));
    KitCreature* b = Make(U(110), U(100));
    KitCreature* c = Make(U(110), U(100));
    const ObjectBox area{96, 60, 106, 60}; // touches the tops of a, b and c
    walker->stopAt = b;
    walker->ForEachOverlapping(area, gObjectList, 1, static_cast<AnimatedObject::OverlapCallback>(&Walker::Visit));
    // c overlaps too but comes after b, whose answer of 0 ends the walk; b itself is recorded
    // before it answers.
    EXPECT_EQ(walker->seen, (std::vector<AnimatedObject*>{a, b}));
    (void)far;
    (void)c;
    walker->seen.clear();
    walker->ForEachOverlapping(area, nullptr, 1, static_cast<AnimatedObject::OverlapCallback>(&Walker::Visit));
    EXPECT_TRUE(walker->seen.empty());
}

TEST_F(AnimatedObjectTest, FindByTypeAtPoint)
{
    KitCreature* self = Make(U(100), U(100));
    self->type = 5;
    // The order of creation matters: a search answers with the earliest match, so moving these
    // lines changes the expected results.
    KitCreature* first = Make(U(100), U(100));
    first->type = 5;
    KitCreature* otherLayer = Make(U(100), U(100));
    otherLayer->type = 5;
    otherLayer->layer = 0;
    KitCreature* second = Make(U(105), U(100));
    second->type = 5;
    KitCreature* wrongType = Make(U(100), U(100));
    wrongType->type = 6;

    EXPECT_EQ(self->FindObjectOfTypeAt(5, Fx16(Units(100)), Fx16(Units(80))), first);
    EXPECT_EQ(self->FindObjectOfTypeAt(5, Fx16(Units(100)), Fx16(Units(101))), nullptr);
    EXPECT_EQ(self->FindObjectOfTypeAt(5, Fx16(Units(110)), Fx16(Units(60))), first); // edges count
    // The next-search ignores layers and takes what follows the given id.
    EXPECT_EQ(self->FindNextObjectOfTypeAt(first->id, 5, Fx16(Units(105)), Fx16(Units(80))), otherLayer);
    EXPECT_EQ(self->FindNextObjectOfTypeAt(otherLayer->id, 5, Fx16(Units(105)), Fx16(Units(80))), second);
    EXPECT_EQ(self->FindNextObjectOfTypeAt(second->id, 5, Fx16(Units(105)), Fx16(Units(80))), nullptr);
    // An id that no object has gives null, not a search from the start.
    EXPECT_EQ(self->FindNextObjectOfTypeAt(123456, 5, Fx16(Units(105)), Fx16(Units(80))), nullptr);
}

TEST_F(AnimatedObjectTest, TintRowsAndMissingPalette)
{
    const uint8_t table[] = {3, 80, 80, 100, 255, 127, 127, 120};
    KitCreature* c = Make(0, 0);
    c->SetTintForLevel(table, 3);
    EXPECT_EQ(c->red, 80);
    EXPECT_EQ(c->blue, 100);
    // No palette 77 exists yet: the answer is 0, but the tint is still applied. Level 4 has no row
    // of its own and gets the last one.
    EXPECT_EQ(c->SetTintAndPalette(table, 4, 77), 0);
    EXPECT_EQ(c->red, 127);
    EXPECT_EQ(c->blue, 120);
    ResourceHandle palette = ResourceHeap_Alloc(ResourceType_Make("Palt"), 77, 4 + 32);
    ASSERT_NE(palette, nullptr);
    const int16_t references = ResourceHeap_GetHeader(palette)->refCount;
    EXPECT_EQ(c->SetTintAndPalette(table, 3, 77), 1);
    EXPECT_EQ(ResourceHeap_GetHeader(palette)->refCount, references); // the reference taken is given back
}

TEST_F(AnimatedObjectTest, SetUpLayersAndFailures)
{
    KitCreature* full = Make(0, 0);
    EXPECT_EQ(full->anim.layer, 27);
    EXPECT_EQ(full->layer, 1);
    KitCreature* half = Make(0, 0, false, 0x8000);
    EXPECT_EQ(half->anim.layer, 8);
    EXPECT_EQ(half->layer, 0);
    EXPECT_TRUE(full->anim.flags & AnimFlag::SemiTransparent);
    EXPECT_FALSE(full->anim.flags & AnimFlag::RawTexture);
    EXPECT_EQ(gDrawList->count, 2);

    auto* noAnim = new KitCreature(nullptr);
    EXPECT_TRUE(noAnim->Has(ObjectFlag::ConstructionFailed));
    EXPECT_TRUE(noAnim->Has(ObjectFlag::Dead));
    EXPECT_EQ(gDrawList->count, 2);

    // A draw list that refuses the object: the sprite must not stay behind in the animation list.
    const int16_t animations = gAnimationList->count;
    PtrArray* drawList = gDrawList;
    gDrawList = nullptr;
    auto* refused = new KitCreature(anim_);
    gDrawList = drawList;
    EXPECT_TRUE(refused->Has(ObjectFlag::ConstructionFailed));
    EXPECT_EQ(gAnimationList->count, animations);
    // Out of the list before Destroy, or the list would keep a pointer to a deleted object.
    gObjectList->Remove(refused);
    refused->Destroy(1);
    gObjectList->Remove(full);
    full->Destroy(1);
    EXPECT_EQ(gDrawList->count, 1);
    EXPECT_EQ(gAnimationList->count, animations - 1);
}

TEST_F(AnimatedObjectTest, DrawnOnlyOnTheCurrentPlaceAndScreen)
{
    gCameraBackground = new CameraBackground(nullptr, &gMapManager.cameraX);
    KitCreature* c = Make(U(100), U(100));
    c->shadow = new CreatureShadow();
    struct Case
    {
        const char* name;
        int16_t level, path;
        int32_t x;
        bool visible;
        bool drawn;
    };
    const Case cases[] = {
        {"in view", 1, 1, 100, true, true},
        {"other path", 1, 2, 100, true, false},
        {"other level", 2, 1, 100, true, false},
        {"right of the view", 1, 1, 400, true, false},
        {"touching the right edge", 1, 1, 372, true, true},
        {"hidden", 1, 1, 100, false, false},
    };
    // The view is 368 wide and the box starts 4 left of x: at 372 its left edge is 368 and still
    // touches, at 400 it is 396 and nothing is drawn.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c->level = k.level;
        c->path = k.path;
        c->x = U(k.x);
        c->anim.flags = uint16_t(k.visible ? c->anim.flags | AnimFlag::Visible : c->anim.flags & ~AnimFlag::Visible);
        const int32_t marks = gCameraBackground->dirtyMarks;
        const int32_t shadows = c->shadow->renders;
        c->Render(nullptr);
        EXPECT_EQ(gCameraBackground->dirtyMarks - marks, k.drawn ? 1 : 0);
        EXPECT_EQ(c->shadow->renders - shadows, k.drawn ? 1 : 0);
    }
    c->scale = 0x8000;
    c->x = U(100);
    c->anim.flags |= AnimFlag::Visible;
    c->Render(nullptr);
    EXPECT_EQ(c->anim.scale, 0x8000);
    EXPECT_EQ(c->anim.colour[0], 127);
}

} // namespace

namespace {

// A 2 x 2 path of level 1, path 3, with a hiding zone and a door over it.
constexpr PathLayout kZoneLayout{750, 520, 2, 512, 100, 50, 7};
// Both tables come from one layout, so that the writer and Bind agree on where each part lies.
constexpr PathInfo kZoneInfo = PathInfo_FromLayout(kZoneLayout);
constexpr CollisionInfo kZoneLines = CollisionInfo_FromLayout(kZoneLayout);

TEST_F(AnimatedObjectTest, HidingZoneHoldsTheWholeBoxUnlessSomeoneChants)
{
    PathDescription d;
    d.level = 1;
    d.path = 3;
    d.cameras = {{0, 0, 1, ""}, {1, 0, 2, ""}};
    d.records = {
        PathRecord_Plain(MapRecordType::Door, {0, 0, 370, 250}),
        PathRecord_Plain(MapRecordType::HidingZone, {50, 50, 200, 300}),
    };
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(PathWriter_WriteData(d, kZoneInfo, kZoneLines, &bytes, &error)) << error;
    PathData path;
    ASSERT_TRUE(path.Bind(&kZoneInfo, 1, 3, 1, bytes.data(), bytes.size()));
    gPathData = &path;

    KitCreature* hidden = Make(U(100), U(200));  // box 96..110 x 160..200
    // Inside the door's rectangle, which reaches 370, but past the zone's right edge of 200: the 0
    // below shows that the door does not count as a zone.
    KitCreature* halfOut = Make(U(195), U(200)); // right edge 205
    KitCreature* edges = Make(U(54), U(90));     // box 50..64 x 50..90: edges count
    EXPECT_EQ(hidden->IsInHidingZone(hidden), 1);
    EXPECT_EQ(hidden->IsInHidingZone(halfOut), 0);
    EXPECT_EQ(hidden->IsInHidingZone(edges), 1);
    EventBoard_Post(Event::Chanting, hidden);
    EventBoard_Flip();
    EXPECT_EQ(hidden->IsInHidingZone(hidden), 0);
    // path is a local variable; the global must not point to it once the test returns.
    gPathData = nullptr;
}

TEST_F(AnimatedObjectTest, ShadowLiesUnderTheFigureWhereverTheCameraIs)
{
    // The line reaches to 2000, past the farthest figure at 1125 + 100, so the shadow has ground
    // beneath it at each camera.
    KitLines lines({{0, 200, 2000, 200}});
    gCollisionLines = lines.Table();
    KitCreature* c = Make(U(100), U(200));
    c->shadow = new CreatureShadow();
    for (int32_t cameraX : {0, 375, 1125}) {
        SCOPED_TRACE(cameraX);
        // Camera and figure move by the same amount, so the figure stays 100 units into the view
        // and the expected edges are 100 - 4 = 96 and 100 + 10 = 110 each time.
        gMapManager.cameraX = U(cameraX);
        c->x = U(cameraX + 100);
        c->Render(nullptr);
        // The figure's box runs from 4 left to 10 right of its x, in world units from the camera's left edge.
        EXPECT_NEAR(c->shadow->screenRect[0], 96, 1);
        EXPECT_NEAR(c->shadow->screenRect[2], 110, 1);
    }
    gMapManager.cameraX = 0;
    gCollisionLines = nullptr;
}

} // namespace
