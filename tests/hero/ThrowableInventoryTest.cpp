// The inventory's bookkeeping: the art it holds while the count is above 0, its death at 0 and revival in the
// same frame, the kind swap on area changes, the destruction rule of the items, the item made by area kind, and
// its save record.
#include "tests/hero/ItemsFixture.h"
#include "tests/harness/SaveBytes.h"

#include "engine/resources/ResourceHeader.h"

namespace {

constexpr uint32_t kAnimType = ResourceType_Make("Anim");

// Gives -1 when the resource is not in the heap. A missing resource then reads -1 before and
// after, so an expected rise by 1 fails instead of passing by accident. The comparisons also need
// the lookup itself to leave the count alone.
int16_t Refs(uint32_t id)
{
    ResourceHandle h = ResourceHeap_Find(kAnimType, id, 0, 0);
    return h ? ResourceHeap_GetHeader(h)->refCount : -1;
}

using ThrowableInventoryTest = ItemsTest;

TEST_F(ThrowableInventoryTest, HoldsArtWhileCountedAndDiesAtZeroUnlessAddedInTheSameFrame)
{
    // Baselines taken before the inventory exists. The checks below look at the difference from
    // them, so references held elsewhere do not matter.
    const int16_t heroRefs = Refs(12), rockRefs = Refs(350);
    ThrowableInventory* inventory = ThrowableInventory_Get();
    ASSERT_NE(inventory, nullptr);
    EXPECT_FALSE(inventory->Has(ObjectFlag::UpdateEnabled)) << "sleeps";
    // Three throwables still take one reference on each art: the references follow the step from
    // nothing to something, not the count itself.
    inventory->Add(3);
    EXPECT_EQ(inventory->count, 3);
    EXPECT_EQ(Refs(12), heroRefs + 1);
    // 14 is measured against the baseline of 12, so the two must start with the same number of
    // references.
    EXPECT_EQ(Refs(14), heroRefs + 1);
    EXPECT_EQ(Refs(350), rockRefs + 1) << "the rock area's art";
    EXPECT_EQ(inventory->inventoryFlags, InventoryFlag::KindArtHeld | InventoryFlag::HeroArtHeld);

    // Reaching 0 only sets Dead; the object stays until a frame is stepped. No frame runs before
    // the next Add, which can therefore clear the flag on the same object.
    inventory->Remove(3);
    EXPECT_TRUE(inventory->Has(ObjectFlag::Dead));
    inventory->Add(2);
    EXPECT_FALSE(inventory->Has(ObjectFlag::Dead)) << "revived in the same frame";
    Harness_StepFrames(1);
    // The step would have removed a dead object, so finding the same pointer shows that the
    // revival held through the frame.
    ASSERT_EQ(gThrowableInventory, inventory);
    EXPECT_EQ(inventory->count, 2);
    EXPECT_EQ(Refs(350), rockRefs + 1) << "the art was not taken twice";

    // 5 taken from 2 stops at 0 instead of -3. After the next step the object is gone, so the
    // local pointer is not used below it.
    inventory->Remove(5);
    EXPECT_EQ(inventory->count, 0) << "never below 0";
    Harness_StepFrames(1);
    EXPECT_EQ(gThrowableInventory, nullptr);
    EXPECT_EQ(Refs(12), heroRefs);
    EXPECT_EQ(Refs(350), rockRefs);
}

TEST_F(ThrowableInventoryTest, AreaChangesKeepOrSwapTheKind)
{
    // Level 1 is the rock area 4; level 2 throws rocks too; level 8 bones; levels 0 and 16 end the game's run.
    ASSERT_EQ(LevelInfo_GetPathEntry(2, 1)->areaId, 18);
    // The table's expectations rest on these area ids, so a change in the level data stops the
    // test here and not in a puzzling case.
    ASSERT_EQ(LevelInfo_GetPathEntry(8, 1)->areaId, 68);
    struct Case
    {
        int16_t nextLevel;
        int16_t count;
        bool lives;
        // True when OnCameraChange itself drops the rock art, before a frame is stepped.
        bool artReleasedAtOnce;
    } cases[] = {
        {1, 3, true, false},  // another path, same area
        {2, 3, true, false},  // another area of the same kind
        {8, 3, true, true},   // bones: the rocks' art goes now, the bones' comes at the next update
        {8, 0, false, false}, // nothing counted: the inventory goes
        {0, 3, false, false}, // the start screen
        {16, 3, false, false}, // the credits
    };
    const int16_t rockRefs = Refs(350), boneRefs = Refs(591);
    for (const Case& c : cases) {
        // Surviving cases move the map manager on to the new level, so each case is put back in
        // the rock area first.
        gMapManager.level = 1;
        gMapManager.path = 1;
        gMapManager.areaId = kRockArea;
        ThrowableInventory* inventory = ThrowableInventory_Get();
        ASSERT_NE(inventory, nullptr);
        // With a count of 0 Add is skipped: the inventory exists with nothing counted, and the
        // change must mark it Dead.
        if (c.count) {
            inventory->Add(c.count);
        }
        gMapManager.nextLevel = c.nextLevel;
        // The move has to be a real change: staying on level 1 goes to path 2, the other levels go
        // to path 1.
        gMapManager.nextPath = int16_t(c.nextLevel == 1 ? 2 : 1);
        // Only the next level and path are set so far; level, path and areaId still describe the
        // old place, so the outcome has to come from the pending move.
        inventory->OnCameraChange();
        EXPECT_EQ(!inventory->Has(ObjectFlag::Dead), c.lives) << c.nextLevel;
        if (c.lives) {
            EXPECT_EQ(inventory->count, c.count);
            // For level 8 the references are back at rockRefs here; for levels 1 and 2 they are
            // still rockRefs + 1.
            EXPECT_EQ(Refs(350), c.artReleasedAtOnce ? rockRefs : rockRefs + 1) << c.nextLevel;
            EXPECT_EQ(inventory->Has(ObjectFlag::UpdateEnabled), c.artReleasedAtOnce) << "woken only for a swap";
            // The change is carried out; the inventory's one update attaches the new kind's art.
            gMapManager.level = c.nextLevel;
            gMapManager.path = gMapManager.nextPath;
            gMapManager.areaId = int16_t(LevelInfo_GetPathEntry(gMapManager.level, gMapManager.path)->areaId);
            Harness_StepFrames(1);
            EXPECT_EQ(inventory->count, c.count) << "he carries as many of the new kind";
            EXPECT_FALSE(inventory->Has(ObjectFlag::UpdateEnabled));
            EXPECT_EQ(inventory->inventoryFlags & InventoryFlag::KindChangePending, 0);
            if (c.artReleasedAtOnce) {
                EXPECT_EQ(Refs(591), boneRefs + 1);
                EXPECT_EQ(Refs(350), rockRefs);
            }
            // Survivors are emptied so that they die too; the cases that did not live are Dead
            // already.
            inventory->Remove(c.count);
        }
        Harness_StepFrames(1);
        ASSERT_EQ(gThrowableInventory, nullptr) << c.nextLevel;
        EXPECT_EQ(Refs(350), rockRefs);
        EXPECT_EQ(Refs(591), boneRefs);
    }
}

TEST_F(ThrowableInventoryTest, ItemsThatGoUnusedTakeTheirCountOff)
{
    Floor(200);
    struct Case
    {
        int16_t count;
        bool taken;
        // What the inventory loses. An unused item with count 0 still stands for 1, so 10 becomes
        // 9; an unused batch of 4 leaves 6; the taken ones leave 10.
        int16_t off;
    } cases[] = {{0, false, 1}, {4, false, 4}, {0, true, 0}, {4, true, 0}};
    for (const Case& c : cases) {
        ThrowableInventory* inventory = ThrowableInventory_Get();
        // The 10 are added by hand, since making a rock counts nothing: the taken batch of 4 must
        // still end at 10.
        inventory->Add(10);
        auto* rock = Rock_Create(U(100), U(200), c.count);
        ASSERT_NE(Throwable_Made(rock), nullptr);
        if (c.taken) {
            rock->OnPickUp();
            EXPECT_EQ(rock->used, 1);
        } else {
            // Dies without having been picked up, which is what costs the inventory its count.
            rock->flags |= ObjectFlag::Dead;
        }
        Harness_StepFrames(1);
        EXPECT_EQ(InventoryCount(), 10 - c.off) << c.count << " " << c.taken;
        inventory->Remove(inventory->count);
        Harness_StepFrames(1);
    }
}

TEST_F(ThrowableInventoryTest, TheThrownItemFollowsTheAreaKind)
{
    Floor(200);
    struct Case
    {
        int16_t area;
        ObjectType type; // None: nothing made
    } cases[] = {
        {kBoneArea, ObjectType::Bone}, {kMeatArea, ObjectType::Meat}, {kRockArea, ObjectType::Rock},
        {kNoKindArea, ObjectType::None}, {-1, ObjectType::None}, {300, ObjectType::None},
    };
    ASSERT_NE(gKivLinks.createThrown, nullptr);
    for (const Case& c : cases) {
        gMapManager.areaId = c.area;
        GameObject* item = gKivLinks.createThrown(Fx16(Units(100)), Fx16(Units(150)), kScaleHalf, 0);
        if (c.type == ObjectType::None) {
            EXPECT_EQ(item, nullptr) << c.area;
            continue;
        }
        ASSERT_NE(item, nullptr) << c.area;
        EXPECT_EQ(item->type, uint16_t(c.type));
        Throwable* t = Throwable_From(item);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->count, 0);
        EXPECT_EQ(t->scale, kScaleHalf) << "in the hand at the hero's scale";
        EXPECT_EQ(t->layer, 0);
        EXPECT_FALSE(t->anim.flags & AnimFlag::Visible) << "unseen until thrown";
        EXPECT_EQ(gThrowableInventory, nullptr) << "the inventory is not touched";
        // Consuming sets used, and this is checked before the step, after which the item may no
        // longer exist.
        gKivLinks.consumeThrowable(item);
        EXPECT_EQ(t->used, 1);
        Harness_StepFrames(1);
    }
}

TEST_F(ThrowableInventoryTest, SaveRecordRebuildsTheCountAndBadRecordsMakeNothing)
{
    ThrowableInventory* inventory = ThrowableInventory_Get();
    inventory->Add(7);
    // The fill differs from the bytes expected below, so a field the writer left out would show.
    uint8_t record[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    ASSERT_EQ(inventory->WriteSaveRecord(record), kThrowableInventoryRecordSize);
    // Two 16-bit fields, low byte first: the type at 0 and the count at 2. A count of 7 gives 66
    // 00 07 00.
    EXPECT_EQ(LoadLE16(record), 102);
    EXPECT_EQ(LoadS16(record + 2), 7);
    EXPECT_EQ(inventory->type, uint16_t(ObjectType::None)) << "only the record carries its type";
    inventory->Remove(7);
    Harness_StepFrames(1);
    ASSERT_EQ(gThrowableInventory, nullptr);

    const uint8_t negative[4] = {102, 0, 0xFF, 0xFF};
    // FF FF reads as -1 and is refused. The full record size is returned even so, as it is for the
    // record cut to 3 bytes.
    EXPECT_EQ(ThrowableInventory_Restore(negative, 4), 4);
    EXPECT_EQ(gThrowableInventory, nullptr);
    EXPECT_EQ(ThrowableInventory_Restore(record, 3), 4);
    EXPECT_EQ(gThrowableInventory, nullptr);

    EXPECT_EQ(ThrowableInventory_Restore(record, 4), 4);
    ASSERT_NE(gThrowableInventory, nullptr);
    EXPECT_EQ(gThrowableInventory->count, 7);
    EXPECT_EQ(ThrowableInventory_Restore(record, 4), 4);
    int inventories = 0;
    for (GameObject* o : Harness_Objects()) {
        // The cast is needed because the inventory's own type is None, so a search by type would
        // not find it.
        inventories += dynamic_cast<ThrowableInventory*>(o) != nullptr;
    }
    EXPECT_EQ(inventories, 1) << "never a second inventory";
    gThrowableInventory->Remove(gThrowableInventory->count);
    Harness_StepFrames(1);
}

// The record byte for byte as earlier builds wrote it; those bytes restored write themselves again.
TEST_F(ThrowableInventoryTest, TheRecordKeepsItsBytesAndAnEarlierSaveLoads)
{
    // The seed is the count, stored low byte first: 0x123 becomes 23 01 after the type's 66 00.
    for (const SaveBytesCase& k : std::vector<SaveBytesCase>{{1, "66000100"}, {0x123, "66002301"}}) {
        SCOPED_TRACE(k.seed);
        ThrowableInventory_Get()->Add(int16_t(k.seed));
        std::vector<uint8_t> b(kThrowableInventoryRecordSize, 0xA5);
        ASSERT_EQ(gThrowableInventory->WriteSaveRecord(b.data()), kThrowableInventoryRecordSize);
        SaveBytes_Expect("inventory", b, k.golden);
        // Emptied and stepped away so that the restore has to build an inventory from the bytes
        // alone.
        gThrowableInventory->Remove(gThrowableInventory->count);
        Harness_StepFrames(1);
        ASSERT_EQ(gThrowableInventory, nullptr);

        const std::vector<uint8_t> saved = SaveBytes_FromHex(k.golden);
        ASSERT_EQ(ThrowableInventory_Restore(saved.data(), saved.size()), kThrowableInventoryRecordSize);
        ASSERT_NE(gThrowableInventory, nullptr);
        std::vector<uint8_t> again(kThrowableInventoryRecordSize, 0xA5);
        gThrowableInventory->WriteSaveRecord(again.data());
        SaveBytes_Expect("inventory restored", again, k.golden);
        gThrowableInventory->Remove(gThrowableInventory->count);
        Harness_StepFrames(1);
    }
}

} // namespace
