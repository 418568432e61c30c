// A world for the carried items' tests: the mechanisms' synthetic level with the items' art in the heap, the
// hero's links to the real items, a path whose bottom and area are known, and the bookkeeping that every test
// of the count compares against: carried + what the live unused items stand for.
#pragma once

#include "engine/core/Engine.h"
#include "engine/world/Grid.h"
#include "engine/world/LevelInfo.h"
#include "hero/KivLinks.h"
#include "hero/items/Bone.h"
#include "hero/items/Meat.h"
#include "hero/items/Rock.h"
#include "hero/items/ThrowableInventory.h"
#include "hero/items/Throwables.h"
#include "tests/mechanisms/MechanismFixture.h"

// Area ids of the three kinds made here, and one that throws nothing.
inline constexpr int16_t kRockArea = 4;
inline constexpr int16_t kMeatArea = 40;
inline constexpr int16_t kBoneArea = 68;
inline constexpr int16_t kNoKindArea = 1;

class ItemsTest : public MechanismTest
{
protected:
    void SetUp() override
    {
        MechanismTest::SetUp();
        // One frame each, the box (-8, -20)-(8, 0) around the item's point.
        ASSERT_NE(Mech_MakeAnim(591, {{456, 1}}), nullptr);
        ASSERT_NE(Mech_MakeAnim(350, {{488, 1}}), nullptr);
        ASSERT_NE(Mech_MakeAnim(2023, {{488, 1}}), nullptr);
        ASSERT_NE(Mech_MakeAnim(12, {{64, 1}}), nullptr);
        ASSERT_NE(Mech_MakeAnim(14, {{64, 1}}), nullptr);
        Throwables_InstallLinks();
        gMapManager.pathInfo = &kMechInfo;
        gMapManager.areaId = kRockArea;
        gFreezeCounter = 0;
    }
    void TearDown() override
    {
        gMapManager.pathInfo = nullptr;
        gMapManager.areaId = -1;
        MechanismTest::TearDown();
        EXPECT_EQ(gThrowableInventory, nullptr);
    }
    // A floor across the level at y, walls at x 20 and 720 (both faces), and the given records.
    std::vector<PathRecordPlacement> Floor(int16_t y, const std::vector<PathRecordDesc>& records = {})
    {
        PathLineDesc floor{0, y, 740, y};
        PathLineDesc left{20, 0, 20, y};
        left.type = uint8_t(LineType::WallA);
        PathLineDesc right{720, 0, 720, y};
        right.type = uint8_t(LineType::WallB);
        return Level({floor, left, right}, records);
    }
    static int InventoryCount() { return gThrowableInventory ? gThrowableInventory->count : 0; }
    // What the live items that are not used stand for (a count of 0 stands for 1).
    static int ItemsInWorld()
    {
        int n = 0;
        for (GameObject* o : Harness_Objects()) {
            if (Throwable* t = Throwable_From(o); t && !t->used && !t->Has(ObjectFlag::Dead)) {
                n += t->count ? t->count : 1;
            }
        }
        return n;
    }
    template <class T> static std::vector<T*> Live(ObjectType type)
    {
        std::vector<T*> out;
        for (GameObject* o : Harness_ObjectsOfType(type)) {
            if (!o->Has(ObjectFlag::Dead)) {
                out.push_back(static_cast<T*>(o));
            }
        }
        return out;
    }
    // What the hero does when his hand reaches a lying item.
    static void Take(Throwable* item, int* carried)
    {
        item->OnPickUp();
        *carried += item->GetCount();
    }
};
