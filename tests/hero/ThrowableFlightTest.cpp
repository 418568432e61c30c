// Flight, bounces, rolling, resting and dropping out of bones, rocks and meat, frame by frame on a flat floor at
// y 200 between walls at x 20 and 720, with exact 16.16 values.
#include "tests/hero/ItemsFixture.h"

// Its own namespace: the test programs compile their files in batches.
namespace throwable_flight_test {

namespace {

// The floor height given to Floor and used in the expected landing positions, which are exact and
// hold only for this value.
constexpr int16_t kFloorY = 200;

// Makes single items and steps them through the real frame loop. The tests check speeds and
// positions after a set number of frames, so a change in gravity, in step order or in the floor
// cast shows up as different numbers.
class ThrowableFlightTest : public ItemsTest
{
protected:
    // A count of 0 makes a thrown item, which stands for one, and a higher count a batch such as a
    // sack tosses out. Kinds other than bone and rock give meat.
    Throwable* Make(ObjectType kind, int32_t x, int32_t y, int16_t count)
    {
        switch (kind) {
        case ObjectType::Bone: return Bone_Create(x, y, count);
        case ObjectType::Rock: return Rock_Create(x, y, count);
        default: return Meat_Create(x, y, count);
        }
    }
    // Steps until the predicate holds or the frames run out; the number of frames stepped.
    template <class P> int StepUntil(P done, int most)
    {
        int n = 0;
        // The limit is tested first, so the predicate is not asked again after the last allowed
        // step. Reaching the limit looks the same as success on that step, which is why callers
        // check the state themselves afterwards.
        while (n < most && !done()) {
            Harness_StepFrames(1);
            ++n;
        }
        return n;
    }
};

// The expected values follow from the throw. The bone moves 16 x 4 = 64 units to x 164, and its
// fall grows by 1 a frame from -2 to 14, which halves to -7 on the bounce. The rock, at 66191 a
// frame in 16.16, reaches 18 x 66191 - 262144 = 929294, and half of that is 464647.
TEST_F(ThrowableFlightTest, FirstFloorContactGivesExactValues)
{
    Floor(kFloorY);
    struct Case
    {
        ObjectType kind;
        int16_t count;
        int32_t vx, vy;
        int frames;
        int32_t x, y, afterVx, afterVy;
        int16_t bounces;
    } cases[] = {
        // The floor's hit point comes from the cast, to 1/256 of a unit above the line.
        // thrown bone: bounces 0.1 above the hit point, halves both speeds
        {ObjectType::Bone, 0, U(4), U(-2), 16, U(164), U(200) - 12 * 256 - 6553, U(2), U(-7), 1},
        // tossed rock, gravity 1.01: bounces on the hit point itself
        {ObjectType::Rock, 2, U(3), U(-4), 18, U(154), U(200) - 4 * 256, 98304, -464647, 1},
        // thrown meat: comes down on the grid line nearest the hit x (154.2 -> 162) with no speed left
        {ObjectType::Meat, 0, U(3), U(-4), 19, U(162), U(200) - 256, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Throwable* item = Make(c.kind, U(100), U(100), c.count);
        ASSERT_NE(Throwable_Made(item), nullptr);
        item->Throw(c.vx, c.vy);
        EXPECT_TRUE(item->anim.flags & AnimFlag::Visible);
        // Stops one frame short of the contact, so the pair of checks pins the landing to exactly
        // that frame.
        Harness_StepFrames(c.frames - 1);
        EXPECT_LT(item->y, U(kFloorY)) << "still above the floor the frame before";
        Harness_StepFrames(1);
        EXPECT_EQ(item->x, c.x) << int(c.kind);
        EXPECT_EQ(item->y, c.y) << int(c.kind);
        EXPECT_EQ(item->vx, c.afterVx) << int(c.kind);
        EXPECT_EQ(item->vy, c.afterVy) << int(c.kind);
        if (c.kind == ObjectType::Meat) {
            // Meat passes through Landed for one frame and can be taken from the next one on.
            EXPECT_EQ(static_cast<Meat*>(item)->state, MeatState::Landed);
            Harness_StepFrames(1);
            EXPECT_EQ(static_cast<Meat*>(item)->state, MeatState::Resting);
            EXPECT_TRUE(item->Has(ObjectFlag::HeroCanTake));
            EXPECT_EQ(item->x, c.x) << "no roll";
        } else {
            // Bones and rocks share the bounce counter of RollingThrowable. Meat is kept out of
            // this branch because the cast would be wrong for it.
            EXPECT_EQ(static_cast<RollingThrowable*>(item)->bounceCount, c.bounces);
        }
        item->used = 1;
        // Each item is removed before the next case, so the cases do not meet in the air.
        item->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

TEST_F(ThrowableFlightTest, BoneRollsToRestNearAGridLineWithATakeBox)
{
    Floor(kFloorY);
    auto* bone = Bone_Create(U(100), U(150), 0);
    ASSERT_NE(Throwable_Made(bone), nullptr);
    bone->Throw(U(3), 0);
    bool rolled = false;
    int32_t lastVx = 0;
    StepUntil(
        [&] {
            rolled = rolled || bone->state == BoneState::Rolling;
            // Both this frame and the one before must be below 1.0, so the step that crosses the
            // limit is not compared. lastVx is updated in every state, including flight.
            if (bone->state == BoneState::Rolling && std::abs(bone->vx) < U(1) && std::abs(lastVx) < U(1)) {
                EXPECT_EQ(bone->vx, lastVx) << "below 1.0 the roll keeps its speed";
            }
            lastVx = bone->vx;
            return bone->state == BoneState::Resting;
        },
        3000);
    ASSERT_EQ(bone->state, BoneState::Resting);
    EXPECT_TRUE(rolled);
    EXPECT_NEAR(bone->y, U(kFloorY), 256) << "on the line";
    // The grid works in whole units, so the fraction is shifted off before snapping and the result
    // is scaled back to 16.16.
    const int32_t grid = Grid_SnapX(kScaleFull, bone->x >> 16) * 65536;
    EXPECT_LE(std::abs(bone->x - grid), U(1)) << "rests within 1 unit of the grid line, not snapped onto it";
    EXPECT_EQ(bone->vx, 0);
    EXPECT_TRUE(bone->Has(ObjectFlag::HeroCanTake));
    // The box is 25 units square, 12.5 to each side of the bone, with its bottom edge on the
    // bone's y.
    EXPECT_EQ(bone->takeRect[0], bone->x - U(25) / 2);
    EXPECT_EQ(bone->takeRect[1], bone->y - U(25));
    EXPECT_EQ(bone->takeRect[2], bone->x + U(25) / 2);
    EXPECT_EQ(bone->takeRect[3], bone->y);
    EXPECT_EQ(bone->GetCount(), 1) << "a thrown bone lying stands for one";
    EXPECT_EQ(bone->HasLanded(), 1);
}

// From x 700 at 8 a frame the item would be at 708, 716 and 724, so the wall at 720 is met on the
// third frame. That is why three frames are stepped before the speed is read.
TEST_F(ThrowableFlightTest, WallsSendItemsBack)
{
    Floor(kFloorY);
    // Thrown hard at the right wall (x 720) from close by: the bone and the rock come back at half speed, the
    // meat at a quarter and it stops rising.
    struct Case
    {
        ObjectType kind;
        int32_t vx, vy;
        int32_t backVx;
    } cases[] = {
        {ObjectType::Bone, U(8), U(-1), U(-4)},
        {ObjectType::Rock, U(8), U(-1), U(-4)},
        {ObjectType::Meat, U(8), U(-1), U(-2)},
    };
    for (const Case& c : cases) {
        Throwable* item = Throwable_Made(Make(c.kind, U(700), U(150), 0));
        ASSERT_NE(item, nullptr);
        item->Throw(c.vx, c.vy);
        Harness_StepFrames(3);
        EXPECT_EQ(item->vx, c.backVx) << int(c.kind);
        EXPECT_LE(item->x, U(720)) << int(c.kind);
        if (c.kind == ObjectType::Meat) {
            EXPECT_GE(item->vy, 0) << "meat stops rising at a wall";
        }
        item->used = 1;
        item->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

TEST_F(ThrowableFlightTest, ThrownRockDropsOutOnceItsBouncesDieDown)
{
    Floor(kFloorY);
    auto* rock = Rock_Create(U(300), U(180), 0);
    ASSERT_NE(Throwable_Made(rock), nullptr);
    rock->Throw(U(1), 0);
    StepUntil([&] { return rock->state == BoneState::DroppingOut; }, 200);
    ASSERT_EQ(rock->state, BoneState::DroppingOut);
    EXPECT_EQ(rock->IsDroppingOut(), 1);
    // The id is kept because the rock itself is gone at the end. Looking it up in the table is
    // possible then, while reading through the pointer is not.
    const int32_t id = rock->id;
    StepUntil([&] { return gObjectIds->Find(id) == nullptr; }, 200);
    EXPECT_EQ(gObjectIds->Find(id), nullptr) << "falls through the floor and out of the world";
}

TEST_F(ThrowableFlightTest, AThrownBoneHitsOneObjectThenOnlyMines)
{
    Floor(kFloorY);
    auto* wall = new FakeLevelObject(ObjectType::Door, U(200), U(kFloorY));
    ASSERT_NE(Mech_MakeAnim(7000, {{64, 1}}), nullptr);
    ASSERT_TRUE(wall->InitAnimation(64, 16, 20, ResourceHeap_Find(ResourceType_Make("Anim"), 7000, 0, 0), 1, 0));
    wall->x = U(200);
    wall->y = U(kFloorY);
    // This flag marks the door as something throwables can hit.
    wall->flags |= ObjectFlag::HitByThrowables;
    auto* bone = Bone_Create(U(170), U(190), 0);
    ASSERT_NE(Throwable_Made(bone), nullptr);
    bone->Throw(U(6), 0);
    // The bone starts 30 units left of the door and covers 6 a frame, so 20 frames are more than
    // enough.
    StepUntil([&] { return bone->hitFlags != 0; }, 20);
    EXPECT_EQ(bone->hitFlags, 1);
    EXPECT_LT(bone->vx, 0) << "came from the side: sent back";
    // The bone is put back in front of the same door and sent right again. With its hit already
    // used it keeps its direction, where the first contact turned it round.
    bone->x = U(190);
    bone->vx = U(4);
    Harness_StepFrames(2);
    EXPECT_GT(bone->vx, 0) << "a second object is passed through";
    bone->used = 1;
    bone->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
}

TEST_F(ThrowableFlightTest, ItemsThatMissEveryFloorLeaveAndGiveTheirCountBack)
{
    Level({}, {}); // no floor at all
    ThrowableInventory* inventory = ThrowableInventory_Get();
    ASSERT_NE(inventory, nullptr);
    // The counts are entered by hand because the items are created directly and not by a sack. The
    // thrown bone has a count of 0 but stands for 1, which makes 10 in all.
    inventory->Add(1 + 4 + 2 + 3);
    Throwable* items[] = {Bone_Create(U(100), U(100), 0), Rock_Create(U(200), U(100), 4),
                          Meat_Create(U(300), U(100), 2), Meat_Create(U(400), U(100), 3)};
    items[0]->Throw(0, 0);
    items[1]->Throw(0, 0);
    items[2]->Throw(0, 0); // tossed out of a sack: falls at 18 a frame and never faster
    items[3]->Throw(0, U(-5));
    Harness_StepFrames(30);
    EXPECT_EQ(static_cast<Meat*>(items[2])->vy, U(18));
    // The count is compared with the items still in the world on every frame, so one that leaves
    // without being counted off, or is counted twice, fails at once. The inventory goes away when
    // it is empty, which ends the loop, and the local pointer must not be used after that.
    for (int f = 0; f < 200 && gThrowableInventory; ++f) {
        Harness_StepFrames(1);
        ASSERT_EQ(InventoryCount(), ItemsInWorld());
    }
    EXPECT_EQ(gThrowableInventory, nullptr) << "every item gone and counted off: the givers give again";
}

TEST_F(ThrowableFlightTest, RestingItemsExpireOffScreenExceptRocks)
{
    Floor(kFloorY);
    ThrowableInventory* inventory = ThrowableInventory_Get();
    inventory->Add(3);
    auto* bone = Bone_Create(U(500), U(kFloorY), 0);
    auto* meat = Meat_Create(U(520), U(kFloorY), 0);
    auto* rock = Rock_Create(U(540), U(kFloorY), 0);
    // The list type is spelled out because the three pointers have different types and the loop
    // could not work out a common one.
    for (Throwable* t : std::initializer_list<Throwable*>{bone, meat, rock}) {
        ASSERT_NE(Throwable_Made(t), nullptr);
    }
    // Set to rest directly, which skips the flight and makes the expiry frames below the only
    // thing that counts.
    bone->state = BoneState::Resting;
    rock->state = BoneState::Resting;
    meat->state = MeatState::Resting;
    gMapManager.cameraX = U(750); // the camera looks elsewhere
    bone->expiryFrame = gFrameCounter + 300;
    meat->expiryFrame = gFrameCounter + 600;
    // Two frames past the bone's 300. The next 300 bring the total to 602, again two past the
    // meat's 600.
    Harness_StepFrames(302);
    EXPECT_EQ(InventoryCount(), 2) << "the bone went after 300 frames and took 1 off";
    EXPECT_EQ(Live<Bone>(ObjectType::Bone).size(), 0u);
    Harness_StepFrames(300);
    EXPECT_EQ(InventoryCount(), 1) << "the meat after 600";
    EXPECT_EQ(Live<Rock>(ObjectType::Rock).size(), 1u) << "a rock never goes";
    // The camera position is global, so it is put back for the tests that follow. The rock does
    // not expire, so the test removes it and takes its 1 off the inventory itself.
    gMapManager.cameraX = 0;
    rock->used = 1;
    rock->flags |= ObjectFlag::Dead;
    inventory->Remove(1);
    Harness_StepFrames(1);
}

TEST_F(ThrowableFlightTest, FrozenWorldStopsMeat)
{
    Floor(kFloorY);
    auto* meat = Meat_Create(U(100), U(100), 0);
    ASSERT_NE(Throwable_Made(meat), nullptr);
    meat->Throw(U(2), 0);
    // Update is called directly, so the frozen state is tested on the meat alone. With a speed of
    // 2 it would otherwise have moved to x 102.
    gFreezeCounter = 1;
    meat->Update();
    EXPECT_EQ(meat->x, U(100));
    // Cleared before the cleanup step, so that frame and the later tests run in a moving world.
    gFreezeCounter = 0;
    meat->used = 1;
    meat->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
}

} // namespace

} // namespace throwable_flight_test
