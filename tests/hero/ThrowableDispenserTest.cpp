// The bone bag, meat sack and rock sack with the real hero touching them: an item only while none of the kind
// is left, at 30 units above the dispenser with the record's velocity, nothing at another scale, the swing and
// its end, and the record made again after a camera change.
#include "engine/world/records/ThrowableDispenserRecord.h"
#include "hero/items/BoneBag.h"
#include "hero/items/MeatSack.h"
#include "hero/items/RockSack.h"
#include "tests/hero/ItemsFixture.h"

// Its own namespace: the test programs compile their files in batches.
namespace throwable_dispenser_test {

namespace {

constexpr int16_t kFloorY = 200;
constexpr int16_t kSackX = 300;

class ThrowableDispenserTest : public ItemsTest
{
protected:
    void SetUp() override
    {
        ItemsTest::SetUp();
        ASSERT_NE(Mech_MakeAnim(590, {{8708, 4}, {8748, 3}, {8788, 4}}), nullptr);
        ASSERT_NE(Mech_MakeAnim(4002, {{15848, 3}, {15888, 4}}), nullptr);
        ASSERT_NE(Mech_MakeAnim(1002, {{29700, 4}, {29748, 3}, {29772, 4}}), nullptr);
    }
    ThrowableDispenser* Make(MapRecordType type, const ThrowableDispenserRecord& r)
    {
        placed_ = Floor(kFloorY, {PathRecord_Of(type, MapRect{kSackX - 20, kFloorY - 40, kSackX + 20, kFloorY}, r)});
        const MapRecord record = Record(placed_, 0);
        const MapRecordId id = Id(placed_, 0);
        switch (type) {
        case MapRecordType::BoneBag: return new BoneBag(record, id);
        case MapRecordType::MeatSack: return new MeatSack(record, id);
        default: return new RockSack(record, id);
        }
    }
    static ThrowableDispenserRecord Fields(uint16_t direction, uint16_t sackScale, int16_t count)
    {
        ThrowableDispenserRecord r;
        r.direction = direction;
        r.speedX = 512; // 2.0
        r.speedUp = 1280; // 5.0
        r.scale = sackScale;
        r.countPerHit = count;
        return r;
    }
    std::vector<Throwable*> Items()
    {
        std::vector<Throwable*> out;
        for (GameObject* o : Harness_Objects()) {
            if (Throwable* t = Throwable_From(o); t && !t->Has(ObjectFlag::Dead)) {
                out.push_back(t);
            }
        }
        return out;
    }
    // The hero stood on the floor away from the sack, then put against it for one frame.
    Kiv* Touch(ThrowableDispenser* sack, int32_t heroScale)
    {
        Kiv* hero = DropHero(heroScale, kSackX - 200, kFloorY - 10, 40);
        hero->x = sack->x;
        Harness_StepFrames(1);
        return hero;
    }
    std::vector<PathRecordPlacement> placed_;
};

TEST_F(ThrowableDispenserTest, GivesOnlyWhileNothingOfTheKindIsLeft)
{
    struct Case
    {
        MapRecordType type;
        ObjectType item;
    } cases[] = {{MapRecordType::BoneBag, ObjectType::Bone},
                 {MapRecordType::MeatSack, ObjectType::Meat},
                 {MapRecordType::RockSack, ObjectType::Rock}};
    for (const Case& c : cases) {
        ThrowableDispenser* sack = Make(c.type, Fields(1, 0, 3));
        ASSERT_FALSE(sack->Has(ObjectFlag::Dead));
        const int32_t atX = sack->x, atY = sack->y - U(30);
        Kiv* hero = Touch(sack, kScaleFull);
        std::vector<Throwable*> items = Items();
        ASSERT_EQ(items.size(), 1u) << int(c.type);
        Throwable* item = items[0];
        EXPECT_EQ(item->type, uint16_t(c.item));
        EXPECT_EQ(item->count, 3);
        EXPECT_EQ(InventoryCount(), 3) << "counted at once";
        // Made 30 units above the sack, it may have had its first flight step in the same frame.
        EXPECT_TRUE(item->x == atX || item->x - item->vx == atX);
        EXPECT_TRUE(item->y == atY || item->y - item->vy == atY);
        EXPECT_EQ(sack->state, 1) << "swings";
        EXPECT_TRUE(item->anim.flags & AnimFlag::Visible);

        // The hero stays in touch through many swings: nothing more while the first is still there.
        for (int f = 0; f < 60; ++f) {
            Harness_StepFrames(1);
            ASSERT_EQ(Items().size(), 1u) << f;
            ASSERT_EQ(InventoryCount(), 3);
        }
        // He takes it and then drops all he carries off the count (a door that takes them): the sack gives again.
        int carried = 0;
        Take(item, &carried);
        EXPECT_EQ(carried, 3);
        gKivLinks.removeCarried(int16_t(carried));
        for (int f = 0; f < 10 && Items().empty(); ++f) {
            Harness_StepFrames(1);
        }
        EXPECT_EQ(Items().size(), 1u) << "a new batch once none is left";
        EXPECT_EQ(InventoryCount(), 3);
        Remove(hero);
        for (Throwable* t : Items()) {
            t->flags |= ObjectFlag::Dead;
        }
        sack->flags |= ObjectFlag::Dead;
        Harness_StepFrames(2);
        ASSERT_EQ(gThrowableInventory, nullptr);
    }
}

TEST_F(ThrowableDispenserTest, RecordSetsDirectionScaleAndWhoMayTouch)
{
    struct Case
    {
        MapRecordType type;
        uint16_t direction;
        uint16_t sackScale;
        int32_t heroScale;
        bool gives;
        int32_t itemScale;
    } cases[] = {
        {MapRecordType::BoneBag, 0, 0, kScaleFull, true, kScaleFull},  // direction 0 throws left
        {MapRecordType::BoneBag, 1, 1, kScaleHalf, true, kScaleHalf},  // the bag's scale goes with the bone
        {MapRecordType::RockSack, 1, 1, kScaleHalf, true, kScaleFull}, // the rock keeps its own
        {MapRecordType::MeatSack, 1, 1, kScaleFull, false, 0},         // another scale: nothing at all
    };
    for (const Case& c : cases) {
        ThrowableDispenser* sack = Make(c.type, Fields(c.direction, c.sackScale, 2));
        EXPECT_EQ(sack->launchVx, c.direction == 0 ? -U(2) : U(2));
        EXPECT_EQ(sack->launchVy, -U(5));
        Kiv* hero = Touch(sack, c.heroScale);
        const std::vector<Throwable*> items = Items();
        ASSERT_EQ(items.size(), c.gives ? 1u : 0u) << int(c.type);
        EXPECT_EQ(sack->state, c.gives ? 1 : 0);
        if (c.gives) {
            EXPECT_EQ(items[0]->scale, c.itemScale);
            EXPECT_EQ(items[0]->vx < 0, c.direction == 0);
        }
        Remove(hero);
        for (Throwable* t : items) {
            t->flags |= ObjectFlag::Dead;
        }
        sack->flags |= ObjectFlag::Dead;
        Harness_StepFrames(2);
        EXPECT_EQ(gThrowableInventory, nullptr);
    }
}

TEST_F(ThrowableDispenserTest, HitAnimationAfterARunningJumpAndBackToIdle)
{
    struct Case
    {
        MapRecordType type;
        bool runJump;
        int32_t set;
    } cases[] = {
        {MapRecordType::BoneBag, false, 8788}, {MapRecordType::BoneBag, true, 8708},
        {MapRecordType::RockSack, false, 29772}, {MapRecordType::RockSack, true, 29700},
        {MapRecordType::MeatSack, true, 15888},
    };
    for (const Case& c : cases) {
        ThrowableDispenser* sack = Make(c.type, Fields(1, 0, 0)); // a count of 0 gives nothing, it only swings
        Kiv* hero = DropHero(kScaleFull, kSackX - 200, kFloorY - 10, 40);
        hero->x = sack->x;
        const int16_t motion = hero->currentMotion;
        hero->currentMotion = c.runJump ? int16_t(KivMotion::RunJump) : motion;
        sack->Update();
        hero->currentMotion = motion;
        EXPECT_EQ(sack->anim.animSetOffset, c.set) << int(c.type) << c.runJump;
        EXPECT_EQ(sack->state, 1);
        EXPECT_TRUE(Items().empty());
        Remove(hero);
        for (int f = 0; f < 10 && sack->state == 1; ++f) {
            Harness_StepFrames(1);
        }
        EXPECT_EQ(sack->state, 0) << "idle again after the last frame";
        sack->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
        EXPECT_EQ(gThrowableInventory, nullptr);
    }
}

TEST_F(ThrowableDispenserTest, EveryCameraChangeEndsIt)
{
    ThrowableDispenser* sack = Make(MapRecordType::RockSack, Fields(1, 0, 1));
    gMapManager.nextLevel = gMapManager.level;
    gMapManager.nextPath = gMapManager.path;
    sack->OnCameraChange();
    EXPECT_TRUE(sack->Has(ObjectFlag::Dead)) << "also inside the path";
    Harness_StepFrames(1);
}

} // namespace

} // namespace throwable_dispenser_test
