// Creatures: the falling step, wall and gap probes, floor search with platform boarding, placement after a
// camera change, the portal search and camera following, on hand-built collision lines.
#include "tests/engine/WorldKit.h"

#include "engine/core/Math.h"
#include "engine/world/Grid.h"
#include "mechanisms/BirdPortal.h"

namespace {

// This is 16.16 fixed point: 0x1CCCC / 0x10000 is about 1.8 units added to the fall speed each
// frame at full scale.
constexpr int32_t kGravity = 0x1CCCC; // 1.8
// Casts place their hit points within a fraction of a unit.
constexpr int32_t kCastTolerance = 0x8000;

// Fixture for the creature tests. Each test lays its own collision lines, places creatures on them
// by hand and calls one movement method directly, so no frame loop runs between a call and its
// checks. Positions and speeds are 16.16 values, which is why plain numbers go through U().
class CreatureTest : public WorldTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the animation and the creatures are made inside
        // the world it prepares.
        WorldTest::SetUp();
        anim_ = Kit_MakeAnim(1, {{{0, 0}, {-4, -40}, {10, 0}}});
        ASSERT_NE(anim_, nullptr);
    }
    void TearDown() override
    {
        // The camera test stores addresses of records on its own stack here. They are dangling
        // once the test body returns, so they are cleared before the base class takes the world
        // down.
        for (CameraRecord*& c : gMapManager.cameras) {
            c = nullptr;
        }
        WorldTest::TearDown();
    }
    // The tests never delete what this returns. A creature that is finished with inside a loop is
    // marked Dead instead, and one test destroys its creature by hand.
    KitCreature* Make(int32_t x, int32_t y, int32_t scale = 0x10000) { return new KitCreature(anim_, x, y, scale); }
    ResourceHandle anim_ = nullptr;
};

TEST_F(CreatureTest, FallSpeedIsLimitedByScale)
{
    for (int32_t scale : {0x10000, 0x8000}) {
        SCOPED_TRACE(scale);
        KitCreature* c = Make(U(50), U(0), scale);
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
        int32_t lastY = c->y;
        // Thirty frames are more than enough to reach the limit: at full scale 12 frames of 1.8
        // give 21.6, over the limit of 20, and at half scale 12 frames of 0.9 give 10.8, over the
        // limit of 10.
        for (int frame = 0; frame < 30; ++frame) {
            EXPECT_EQ(c->FallStep(&line, &hx, &hy, kGravity), 0);
            EXPECT_EQ(c->y - lastY, c->vy); // the step moves by the new speed
            lastY = c->y;
        }
        EXPECT_EQ(c->vy, scale == 0x10000 ? U(20) : U(10));
        // Upward speed is not limited.
        c->vy = -U(40);
        c->FallStep(&line, &hx, &hy, kGravity);
        // Gravity itself is scaled too, so a half-size creature gains only 0.9 in this step. The
        // result stays far below zero, where no limit applies.
        EXPECT_EQ(c->vy, -U(40) + Math_FixedMul(scale, kGravity));
    }
}

TEST_F(CreatureTest, FallLandsOnTheFloorItCrosses)
{
    KitLines& lines = Lines({{0, 300, 375, 300, 0}});
    KitCreature* c = Make(U(50), U(250));
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    int frames = 0;
    while (!c->FallStep(&line, &hx, &hy, kGravity)) {
        // Only steps without a hit are counted. The bound ends the test if the floor is never
        // found, where the loop would otherwise run forever.
        ASSERT_LT(++frames, 100);
    }
    EXPECT_EQ(line, lines.Line(0));
    EXPECT_NEAR(hy.raw(), U(300), kCastTolerance);
    EXPECT_EQ(hx.raw(), U(50));
    EXPECT_EQ(frames, 6); // 1.8, 5.4, ... 37.8 units after six frames, 50.4 in the seventh
}

TEST_F(CreatureTest, OnlyPlatformTopsAreFoundOneStepAhead)
{
    struct Case
    {
        const char* name;
        uint8_t type;
        int32_t lineY;
        uint16_t creatureType;
        int32_t vy;
        int16_t hit;
    };
    // With speed 5 the creature moves from 290 to 295 and looks one more step ahead, to 300, which
    // takes in the line at 298. With speed 1 it moves to 291 and looks only to 292, short of 294.
    // Tessuk's longer look of 4 reaches 295 and so finds the platform.
    const Case cases[] = {
        {"floor one step ahead", uint8_t(LineType::Floor), 298, 0, U(5), 0},
        {"platform one step ahead", uint8_t(LineType::Platform), 298, 0, U(5), 1},
        {"background platform on layer 1", uint8_t(LineType::BgPlatform), 298, 0, U(5), 0},
        {"slow creature, platform 3 ahead", uint8_t(LineType::Platform), 294, 0, U(1), 0},
        {"slow Tessuk looks 4 ahead", uint8_t(LineType::Platform), 294, uint16_t(ObjectType::Tessuk), U(1), 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each round needs its lines to replace the earlier ones: the third case expects no hit at
        // the same height where the second case had a platform.
        KitLines& lines = Lines({{0, int16_t(k.lineY), 375, int16_t(k.lineY), k.type}});
        KitCreature* c = Make(U(50), U(290));
        c->type = k.creatureType;
        c->vy = k.vy;
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
        // Gravity is 0 here, so the speed from the table is the speed of the step.
        EXPECT_EQ(c->FallStep(&line, &hx, &hy, 0), k.hit);
        EXPECT_EQ(line, k.hit ? lines.Line(0) : nullptr);
        c->flags |= ObjectFlag::Dead;
    }
}

TEST_F(CreatureTest, HeroAloneCastsForWallsAboveItsFeet)
{
    // The wall ends at 285, five units above the feet at 290. A cast along the feet passes under
    // it, and only one made higher up can hit.
    KitLines& lines = Lines({{200, 250, 200, 285, uint8_t(LineType::WallA)}});
    for (bool hero : {false, true}) {
        SCOPED_TRACE(hero);
        KitCreature* c = Make(U(198), U(290));
        c->vx = U(5);
        // gHero is typed as another class, so the pointer is first converted to its Creature base
        // and then reinterpreted. That makes it equal to the address the creature code compares
        // with.
        gHero = hero ? reinterpret_cast<Kiv*>(static_cast<Creature*>(c)) : kNoHero;
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
        EXPECT_EQ(c->FallStep(&line, &hx, &hy, 0), hero ? 1 : 0);
        if (hero) {
            EXPECT_EQ(line, lines.Line(0));
            EXPECT_NEAR(hx.raw(), U(200), kCastTolerance);
            // The hit lies at 290 - 10 = 280, which shows that the hero's extra cast runs ten
            // units above the feet.
            EXPECT_EQ(hy.raw(), U(280));
        }
        gHero = kNoHero;
        c->flags |= ObjectFlag::Dead;
    }
}

TEST_F(CreatureTest, WallAndGapProbes)
{
    Lines({{0, 300, 250, 300, 0}, {200, 200, 200, 300, uint8_t(LineType::WallA)}});
    KitCreature* c = Make(U(180), U(300));
    // The first argument is the height above the feet and the second the signed reach. From x 180
    // a reach of 30 ends at 210 and crosses the wall at 200, while -30 ends at 150. A height of
    // 110 casts at y 190, over the wall's top at 200.
    EXPECT_EQ(c->IsWallAhead(U(10), U(30)), 1);
    EXPECT_EQ(c->IsWallAhead(U(10), -U(30)), 0);
    EXPECT_EQ(c->IsWallAhead(U(110), U(30)), 0); // above the wall
    c->x = U(220);
    EXPECT_EQ(c->IsWallAhead(U(10), -U(30)), 1);
    c->layer = 0;
    EXPECT_EQ(c->IsWallAhead(U(10), -U(30)), 0); // the wall is of the foreground
    c->layer = 1;

    struct Case
    {
        int32_t x;
        int16_t direction, blocks, gap;
    };
    // The floor ends at 250; grid lines at 12 + 25k.
    for (const Case k : {Case{237, 0, 1, 1}, Case{212, 0, 1, 0}, Case{239, 0, 1, 1}, Case{237, 1, 1, 0},
                         Case{187, 0, 2, 0}, Case{187, 0, 3, 1}, Case{12, 1, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << k.x << " dir " << k.direction << " blocks " << k.blocks);
        c->x = U(k.x);
        // The probe looks whole grid steps of 25 away: from 212 one step gives 237, still on the
        // floor, and from 237 it gives 262, past the end at 250. Direction 1 goes left, so from 12
        // it reaches -13, before the floor's start at 0.
        EXPECT_EQ(c->IsGapAhead(k.direction, k.blocks), k.gap);
    }
}

TEST_F(CreatureTest, RefindFloorLeavesAndBoardsPlatforms)
{
    KitLines& lines = Lines({{0, 300, 375, 300, 0}});
    ResourceHandle plank = Kit_MakeAnim(2, {{{0, 0}, {-25, 0}, {25, 16}}});
    const std::vector<uint8_t> record = Kit_Record(0, 100, 200, 150, 240);
    std::vector<uint8_t> bytes = record;
    auto* platform = new KitPlatform(plank, MapRecord(bytes.data(), uint32_t(bytes.size())));
    ASSERT_NE(platform->line, nullptr);

    KitCreature* c = Make(U(125), U(199));
    c->RefindFloor(10);
    EXPECT_EQ(c->platformId, -1) << "an airborne creature does not search";
    // Any floor line marks the creature as standing, which is what lets the search run. The line
    // set here is the lower floor, and the search replaces it with the platform's line one unit
    // below the feet.
    c->floorLine = lines.Line(0);
    c->RefindFloor(10);
    EXPECT_EQ(c->floorLine, platform->line);
    EXPECT_NEAR(c->y, U(200), kCastTolerance);
    EXPECT_EQ(c->platformId, platform->id);
    EXPECT_EQ(platform->riderCount, 1);
    c->RefindFloor(10); // leaves and boards again
    // Leaving must take the rider off the count before boarding adds it again. If it did not,
    // every repeated search would raise the count by one.
    EXPECT_EQ(platform->riderCount, 1);

    // Off the platform's box: the line is found, the platform is not boarded.
    KitCreature* beside = Make(U(160), U(299));
    // At x 160 the creature is right of the platform, which spans 100 to 150, so only the floor at
    // 300 is within its reach.
    beside->floorLine = lines.Line(0);
    beside->RefindFloor(10);
    EXPECT_EQ(beside->floorLine, lines.Line(0));
    EXPECT_EQ(beside->platformId, -1);
    // Nothing lies within 10 units of y 100, so the search ends with the floor line cleared and
    // the creature airborne.
    beside->y = U(100);
    beside->RefindFloor(10);
    EXPECT_EQ(beside->floorLine, nullptr);

    // A rider that goes away leaves the platform.
    gObjectList->Remove(c);
    c->Destroy(1);
    EXPECT_EQ(platform->riderCount, 0);
}

TEST_F(CreatureTest, PlacementAfterCameraChange)
{
    struct Case
    {
        const char* name;
        int32_t kind;
        int32_t x, y;
    };
    // From (440, 300) into the cell at (750, 520); full scale, 20-pixel-high image.
    const Case cases[] = {
        {"from above", 1, 812, 776},     {"from below", 2, 812, 524},   {"from the left", 3, 1112, 560},
        {"from the right", 4, 762, 560}, {"unknown kind", 9, 437, 300},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        KitCreature* c = Make(U(440), U(300));
        c->PlaceAfterPathChange(CreatureEntry{750, 520, k.kind});
        // The old x is snapped to the grid first: 440 becomes 437, which is 62 into its 375-wide
        // cell. Entries 1 and 2 keep that offset, giving 750 + 62 = 812. Entries 3 and 4 keep the
        // height within the 260-high cell instead: 300 - 260 = 40, giving 520 + 40 = 560.
        EXPECT_EQ(c->x, U(k.x));
        EXPECT_EQ(c->y, U(k.y));
        EXPECT_EQ(c->lastFloorY, U(k.y - 300)) << "the floor height moves with the creature";
        c->flags |= ObjectFlag::Dead;
    }

    KitLines& lines = Lines({{700, 790, 900, 790, 0}});
    KitCreature* standing = Make(U(440), U(300));
    // A standing creature is set down on the line near its new place: entry 1 gives y 776, and the
    // floor at 790 is close enough to be taken.
    standing->floorLine = lines.Line(0);
    standing->PlaceAfterPathChange(CreatureEntry{750, 520, 1});
    EXPECT_NEAR(standing->y, U(790), kCastTolerance);
    EXPECT_EQ(standing->floorLine, lines.Line(0));

    KitCreature* falling = Make(U(440), U(300));
    falling->lastFloorY = U(320); // 20 above its floor
    falling->PlaceAfterPathChange(CreatureEntry{750, 530, 1});
    // y 786, floor looked for around 806: found at 790, so the creature keeps its 20 units.
    EXPECT_NEAR(falling->y, U(770), kCastTolerance);
    EXPECT_EQ(falling->floorLine, nullptr);

    KitCreature* grown = Make(U(440), U(300));
    grown->vx = U(3);
    grown->anim.scale = 0x8000; // last drawn at half scale
    grown->PlaceAfterPathChange(CreatureEntry{0, 0, 9});
    // Speed is rescaled by the new scale over the last drawn one: 3 * (1.0 / 0.5) = 6.
    EXPECT_EQ(grown->vx, U(6));
}

TEST_F(CreatureTest, HeroRollingIntoLevel2Path2IsPutAtTheFixedSpot)
{
    KitLines& lines = Lines({{0, 300, 2000, 300, 0}});
    KitCreature* hero = Make(U(440), U(300));
    gHero = reinterpret_cast<Kiv*>(static_cast<Creature*>(hero));
    hero->floorLine = lines.Line(0);
    hero->vx = U(4);
    gMapManager.level = 2;
    gMapManager.path = 2;
    for (int16_t motion : {17, 23}) {
        SCOPED_TRACE(motion);
        hero->currentMotion = motion;
        // Entry 3 into this cell would normally give (1112, 560). With level 2, path 2 and either
        // of these motions, the fixed place overrides it, and the hero arrives without a floor or
        // speed.
        hero->PlaceAfterPathChange(CreatureEntry{750, 520, 3});
        EXPECT_EQ(hero->x, U(1011));
        EXPECT_EQ(hero->y, U(784));
        EXPECT_EQ(hero->floorLine, nullptr);
        EXPECT_EQ(hero->vx, 0);
    }
    // With another motion the ordinary placement applies again, and the standing hero is pulled
    // from 310 up to the floor at 300.
    hero->currentMotion = 0;
    hero->y = U(310);
    hero->floorLine = lines.Line(0);
    hero->PlaceAfterPathChange(CreatureEntry{0, 0, 9});
    EXPECT_EQ(hero->y, U(300));
}

TEST_F(CreatureTest, PortalAheadMustBeFacedOpenNearAndLevel)
{
    KitCreature* c = Make(U(100), U(300));
    auto portal = [](int32_t x, int32_t y, int16_t side, int16_t state) {
        auto* p = new BirdPortal(nullptr, 0);
        p->x = U(x);
        p->floorY = U(y);
        p->side = side;
        p->state = state;
        return p;
    };
    BirdPortal* closed = portal(140, 300, 1, 0);
    BirdPortal* wrongSide = portal(140, 300, 0, 6);
    BirdPortal* tooHigh = portal(140, 290, 1, 6);
    BirdPortal* tooFar = portal(151, 300, 1, 6);
    EXPECT_EQ(c->FindPortalAhead(2), nullptr);
    // This portal sits exactly at the accepted limits: 50 units away, where 51 was refused, and 9
    // units higher, where 10 was refused.
    BirdPortal* open = portal(150, 291, 1, 6);
    EXPECT_EQ(c->FindPortalAhead(2), open);
    EXPECT_EQ(c->anim.layer, 30);
    for (BirdPortal* refused : {closed, wrongSide, tooHigh, tooFar}) {
        EXPECT_EQ(refused->edgeIds[0], -1); // no clips made for a portal not taken
    }
    EXPECT_NE(open->edgeIds[0], -1);
    c->anim.flags |= AnimFlag::FlipX; // facing away
    // Facing left, the creature no longer matches any portal on its right, not even the open one
    // it has just found.
    EXPECT_EQ(c->FindPortalAhead(2), nullptr);
    BirdPortal* behind = portal(60, 300, 0, 6);
    EXPECT_EQ(c->FindPortalAhead(2), behind);
}

TEST_F(CreatureTest, OnlyTheControlledCharacterChangesCamera)
{
    CameraRecord left, right, above;
    gMapManager.cameras[int(CameraSide::Left)] = &left;
    gMapManager.cameras[int(CameraSide::Right)] = &right;
    gMapManager.cameras[int(CameraSide::Above)] = &above;
    KitCreature* c = Make(U(380), U(100));
    c->vx = U(2);
    c->FollowCamera();
    EXPECT_EQ(c->CheckCameraEdge(0), 0);
    EXPECT_EQ(gMapManager.pending, 0);

    gControlledCharacter = c;
    c->vx = -U(2); // moving back into the view: no change
    c->FollowCamera();
    EXPECT_EQ(gMapManager.pending, 0);
    c->vx = U(2);
    c->FollowCamera();
    EXPECT_EQ(gMapManager.pending, 1);
    EXPECT_EQ(gMapManager.edgeDirection, int16_t(EdgeDirection::Right));
    EXPECT_EQ(gMapManager.mover, c);

    gMapManager.pending = 0;
    // A half unit past 380 shows the snapping: the nearest grid line is 12 + 15 * 25 = 387.
    c->x = U(380) + 0x8000;
    gMapManager.level = 1;
    c->level = 7;
    EXPECT_EQ(c->CheckCameraEdge(1), 1);
    EXPECT_EQ(c->x, U(387)); // snapped
    EXPECT_EQ(c->level, 1);
    EXPECT_EQ(gMapManager.edgeDirection, int16_t(EdgeDirection::Right));
    gMapManager.pending = 0;

    c->x = U(-20); // snaps to -13, left of the view
    c->vx = 0;
    c->anim.flags |= AnimFlag::FlipX;
    EXPECT_EQ(c->CheckCameraEdge(0), 1);
    EXPECT_EQ(gMapManager.edgeDirection, int16_t(EdgeDirection::Left));
    gMapManager.pending = 0;
    // The map manager is global and outlives the test, so it must not keep a pointer to this
    // test's creature.
    gMapManager.mover = nullptr;
}

} // namespace
