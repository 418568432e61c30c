// A scripted run of 2,000 frames per kind with the real hero by a real dispenser: the sack gives whenever none is
// left, the hero throws through his slot, takes what lies still, loses one from his hand to a knock-back, and a
// door takes what he carries; after every frame the inventory's count is what he carries plus what the world holds.
#include "engine/world/records/GrenadeMachineRecord.h"
#include "engine/world/records/ThrowableDispenserRecord.h"
#include "hero/items/BoneBag.h"
#include "hero/items/MeatSack.h"
#include "hero/items/RockSack.h"
#include "mechanisms/GrenadeMachine.h"
#include "tests/hero/ItemsFixture.h"

#include <set>

namespace {

using ThrowableSoakTest = ItemsTest;

TEST_F(ThrowableSoakTest, OneCountAcrossHandWorldAndSackForTwoThousandFrames)
{
    ASSERT_NE(Mech_MakeAnim(590, {{8708, 4}, {8748, 3}, {8788, 4}}), nullptr);
    ASSERT_NE(Mech_MakeAnim(4002, {{15848, 3}, {15888, 4}}), nullptr);
    ASSERT_NE(Mech_MakeAnim(1002, {{29700, 4}, {29748, 3}, {29772, 4}}), nullptr);
    struct Case
    {
        int16_t area;
        MapRecordType sack;
        int batches; // at least; thrown rocks drop out, so the rock sack gives again and again
    } cases[] = {{kRockArea, MapRecordType::RockSack, 3},
                 {kBoneArea, MapRecordType::BoneBag, 1},
                 {kMeatArea, MapRecordType::MeatSack, 1}};
    for (const Case& c : cases) {
        gMapManager.areaId = c.area;
        ThrowableDispenserRecord r;
        r.direction = 1;
        r.speedX = 300;
        r.speedUp = 1000;
        r.countPerHit = 4;
        const auto placed = Floor(200, {PathRecord_Of(c.sack, MapRect{280, 160, 320, 200}, r)});
        ThrowableDispenser* sack = nullptr;
        switch (c.sack) {
        case MapRecordType::BoneBag: sack = new BoneBag(Record(placed, 0), Id(placed, 0)); break;
        case MapRecordType::MeatSack: sack = new MeatSack(Record(placed, 0), Id(placed, 0)); break;
        default: sack = new RockSack(Record(placed, 0), Id(placed, 0)); break;
        }
        Kiv* hero = DropHero(kScaleFull, int16_t(sack->x >> 16), 190, 40);
        int thrown = 0, taken = 0, knocked = 0;
        std::set<int32_t> batches;
        for (int frame = 0; frame < 2000; ++frame) {
            Harness_StepFrames(1);
            for (GameObject* o : Harness_Objects()) {
                if (Throwable* t = Throwable_From(o); t && t->count > 0) {
                    batches.insert(t->id);
                }
            }
            // He takes every item that lies still, now and then.
            if (frame % 5 == 0) {
                for (GameObject* o : Harness_Objects()) {
                    auto* t = Throwable_From(o);
                    if (t && !t->Has(ObjectFlag::Dead) && t->Has(ObjectFlag::HeroCanTake)) {
                        t->OnPickUp();
                        hero->throwableCount = int8_t(hero->throwableCount + t->GetCount());
                        ++taken;
                    }
                }
            }
            // Throws, alternately left and right and at two heights.
            if (frame % 7 == 3 && hero->throwableCount > 0) {
                if (GameObject* item = gKivLinks.createThrown(Fx16(hero->x), Fx16(hero->y - U(40)), hero->scale, hero->layer)) {
                    --hero->throwableCount;
                    Throwable_From(item)->Throw(frame % 2 ? U(3) : -U(4), frame % 3 ? -U(6) : -U(2));
                    ++thrown;
                }
            }
            // An item made for a throw, knocked out of his hand before it leaves.
            if (frame % 97 == 50 && hero->throwableCount > 0) {
                if (GameObject* item = gKivLinks.createThrown(Fx16(hero->x), Fx16(hero->y - U(40)), hero->scale, hero->layer)) {
                    --hero->throwableCount;
                    hero->heldThrowableId = item->id;
                    hero->KnockBack(false, false);
                    ++knocked;
                }
            }
            // A door that takes what he carries.
            if (frame % 600 == 599 && hero->throwableCount > 0) {
                gKivLinks.removeCarried(hero->throwableCount);
                hero->throwableCount = 0;
            }
            ASSERT_EQ(InventoryCount(), hero->throwableCount + ItemsInWorld())
                << "area " << c.area << " frame " << frame;
            ASSERT_GE(hero->throwableCount, 0);
        }
        EXPECT_GE(int(batches.size()), c.batches) << c.area;
        EXPECT_GT(thrown, 50) << c.area;
        EXPECT_GT(taken, 2) << c.area;
        EXPECT_GT(knocked, 2) << c.area;

        gKivLinks.removeCarried(hero->throwableCount);
        hero->throwableCount = 0;
        Remove(hero);
        sack->flags |= ObjectFlag::Dead;
        for (GameObject* o : Harness_Objects()) {
            if (Throwable_From(o)) {
                o->flags |= ObjectFlag::Dead;
            }
        }
        Harness_StepFrames(2);
        EXPECT_EQ(gThrowableInventory, nullptr) << "nothing left over: area " << c.area;
    }
}


// The same for grenades, with a real grenade machine as the giver: the hero uses it whenever it is lit, takes
// the batch it throws, and throws lit grenades far off, where they blow up; a knock-back takes one from his hand.
TEST_F(ThrowableSoakTest, GrenadesFromTheMachineKeepTheCountForTwoThousandFrames)
{
    ASSERT_NE(Mech_MakeAnim(6005, {{1252, 1}}), nullptr);
    ASSERT_NE(Mech_MakeAnim(6008, {{1708, 4}, {1736, 1}}), nullptr);
    ASSERT_NE(Mech_MakeAnim(6009, {{3672, 3}, {3700, 1}}), nullptr);
    ASSERT_NE(Mech_MakeAnim(301, {{51156, 14}}), nullptr);
    ASSERT_NE(Mech_MakeAnim(349, {{9912, 4}}), nullptr);
    gKivLinks.throwThrowable = [](GameObject* item, int32_t vx, int32_t vy) { Throwable_From(item)->Throw(vx, vy); };
    gKivLinks.shortenFuse = [](GameObject* item) { Throwable_From(item)->ShortenFuse(); };
    gMapManager.areaId = 94;
    GrenadeMachineRecord r;
    r.count = 3;
    const auto placed = Floor(200, {PathRecord_Of(MapRecordType::GrenadeMachine, MapRect{60, 180, 85, 200}, r)});
    auto* machine = new GrenadeMachine(Record(placed, 0), Id(placed, 0));
    Kiv* hero = DropHero(kScaleFull, 70, 190, 40);
    int thrown = 0, thrownEarly = 0, taken = 0, knocked = 0;
    std::set<int32_t> batches, seenBlasts;
    for (int frame = 0; frame < 2000; ++frame) {
        if (machine->IsReady() && frame % 3 == 0) {
            machine->Use();
        }
        Harness_StepFrames(1);
        for (GameObject* o : Harness_Objects()) {
            if (Throwable* t = Throwable_From(o); t && t->count > 0) {
                batches.insert(t->id);
            }
            if (o->type == uint16_t(ObjectType::Explosion)) {
                seenBlasts.insert(o->id);
            }
        }
        if (frame % 5 == 0) {
            for (GameObject* o : Harness_Objects()) {
                auto* t = Throwable_From(o);
                if (t && !t->Has(ObjectFlag::Dead) && t->Has(ObjectFlag::HeroCanTake)) {
                    t->OnPickUp();
                    hero->throwableCount = int8_t(hero->throwableCount + t->GetCount());
                    ++taken;
                }
            }
        }
        // Lit grenades thrown far to the right, out of the blast's reach of him.
        if (frame % 23 == 3 && hero->throwableCount > 0) {
            if (GameObject* item = gKivLinks.createThrown(Fx16(hero->x), Fx16(hero->y - U(40)), hero->scale, hero->layer)) {
                --hero->throwableCount;
                gKivLinks.throwThrowable(item, U(12) + (frame % 2) * U(2), -U(6));
                ++thrown;
                thrownEarly += frame < 1900 ? 1 : 0;
            }
        }
        if (frame % 97 == 50 && hero->throwableCount > 0) {
            if (GameObject* item = gKivLinks.createThrown(Fx16(hero->x), Fx16(hero->y - U(40)), hero->scale, hero->layer)) {
                --hero->throwableCount;
                hero->heldThrowableId = item->id;
                hero->KnockBack(false, false);
                ++knocked;
            }
        }
        if (frame % 600 == 599 && hero->throwableCount > 0) {
            gKivLinks.removeCarried(hero->throwableCount);
            hero->throwableCount = 0;
        }
        ASSERT_EQ(InventoryCount(), hero->throwableCount + ItemsInWorld()) << "frame " << frame;
        ASSERT_GE(hero->throwableCount, 0);
        ASSERT_TRUE(Harness_IsLive(hero)) << "frame " << frame;
    }
    EXPECT_GE(int(batches.size()), 5);
    EXPECT_GT(thrown, 20);
    EXPECT_GT(taken, 4);
    EXPECT_GT(knocked, 2);
    EXPECT_GE(int(seenBlasts.size()), thrownEarly) << "every grenade thrown in time has gone off";

    gKivLinks.removeCarried(hero->throwableCount);
    hero->throwableCount = 0;
    Remove(hero);
    machine->flags |= ObjectFlag::Dead;
    for (GameObject* o : Harness_Objects()) {
        if (Throwable_From(o)) {
            o->flags |= ObjectFlag::Dead;
        }
    }
    Harness_StepFrames(3);
    EXPECT_EQ(gThrowableInventory, nullptr) << "nothing left over";
}

} // namespace
