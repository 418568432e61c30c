/*
 * Keeps one count of the throwables in existence and holds their art while that count is above
 * zero. Add takes the hero's sets and the kind's art when they are first needed, and Remove marks
 * the object dead at zero. When the next area has another kind, OnCameraChange drops the old art
 * and wakes Update, which loads and attaches the new art once and sleeps again. The flag word
 * carries what is held and what is pending between these calls.
 */
#include "hero/items/ThrowableInventory.h"

#include "engine/resources/ResourceHeader.h"
#include "engine/world/MapManager.h"
#include "hero/items/ThrowableSave.h"
#include "hero/items/Throwables.h"

#include <new>

ThrowableInventory* gThrowableInventory = nullptr;

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr uint32_t kPalt = ResourceType_Make("Palt");
constexpr uint32_t kHeroPickUpArt = 12;
constexpr uint32_t kHeroThrowArt = 14;

} // namespace

ThrowableInventory::ThrowableInventory() : GameObject(1, 0)
{
    // Sleeps until a kind change wakes it.
    flags &= uint16_t(~ObjectFlag::UpdateEnabled);
    gThrowableInventory = this;
}

ThrowableInventory::~ThrowableInventory()
{
    if (gThrowableInventory == this) {
        gThrowableInventory = nullptr;
    }
    // The hero's sets sit in their own array, so ReleaseKindArt can empty resources on a kind
    // change and leave these held.
    for (int16_t i = 0; i < heroArt.count; ++i) {
        if (heroArt.items[i]) {
            ResourceHeap_Release(static_cast<ResourceHandle>(heroArt.items[i]));
        }
    }
    heroArt.count = 0;
}

void ThrowableInventory::Add(int16_t n)
{
    // A Remove to 0 earlier in this frame is undone.
    flags &= uint16_t(~ObjectFlag::Dead);
    if (count == 0 && !(inventoryFlags & InventoryFlag::HeroArtHeld)) {
        for (uint32_t art : {kHeroPickUpArt, kHeroThrowArt}) {
            if (ResourceHandle h = ResourceHeap_Find(kAnim, art, 1, 0)) {
                // A handle the array cannot take is given back at once, since the destructor
                // releases only what the array holds.
                if (!heroArt.Push(h)) {
                    ResourceHeap_Release(h);
                }
            }
        }
        inventoryFlags |= InventoryFlag::HeroArtHeld;
    }
    // Only the count changes while the kind's art is in place. Update's Add(0) gets past this test
    // because the change is still pending and Remove has cleared KindArtHeld.
    if ((count != 0 && !(inventoryFlags & InventoryFlag::KindChangePending)) ||
        (inventoryFlags & InventoryFlag::KindArtHeld)) {
        count = int16_t(count + n);
        return;
    }
    const ThrowableKind kind = ThrowableKind_Current();
    for (const uint32_t* art = ThrowableKind_AnimIds(kind); *art; ++art) {
        AttachResource(kAnim, *art);
    }
    if (const uint32_t palette = ThrowableKind_PaletteId(kind)) {
        AttachResource(kPalt, palette);
    }
    inventoryFlags |= InventoryFlag::KindArtHeld;
    count = int16_t(count + n);
}

void ThrowableInventory::Remove(int16_t n)
{
    // Items that die in the frame after the count reached 0 must not take it below 0.
    count = int16_t(count - n);
    if (count < 0) {
        count = 0;
    }
    // At zero the art stays held, so an Add before the deletion can revive the object without
    // attaching it again.
    if (count == 0) {
        flags |= ObjectFlag::Dead;
        return;
    }
    if ((inventoryFlags & InventoryFlag::KindChangePending) && (inventoryFlags & InventoryFlag::KindArtHeld)) {
        ReleaseKindArt();
        inventoryFlags &= uint16_t(~InventoryFlag::KindArtHeld);
    }
}

void ThrowableInventory::ReleaseKindArt()
{
    for (int16_t i = 0; i < resources.count; ++i) {
        if (resources.items[i]) {
            ResourceHeap_Release(static_cast<ResourceHandle>(resources.items[i]));
        }
    }
    resources.count = 0;
}

void ThrowableInventory::OnCameraChange()
{
    if (gMapManager.nextLevel == 0 || gMapManager.nextLevel == 16) {
        flags |= ObjectFlag::Dead;
        return;
    }
    // Kinds are compared, not areas: going from area 4 to area 5, both Rock, keeps the art.
    if (ThrowableKind_ForArea(gMapManager.areaId) == ThrowableKind_ForArea(gMapManager.GetNextAreaId())) {
        return;
    }
    if (!(inventoryFlags & InventoryFlag::KindChangePending)) {
        flags |= ObjectFlag::UpdateEnabled;
        // Set before Remove(0), which releases the kind's art only while a change is pending.
        inventoryFlags |= InventoryFlag::KindChangePending;
        Remove(0);
    }
}

void ThrowableInventory::Update()
{
    if (inventoryFlags & InventoryFlag::KindChangePending) {
        Throwables_LoadForPath(gMapManager.level, gMapManager.path);
        // The pending flag must outlast this call: with a count of 3 and no flag, Add would return
        // before attaching the new art.
        Add(0);
        inventoryFlags &= uint16_t(~InventoryFlag::KindChangePending);
        flags &= uint16_t(~ObjectFlag::UpdateEnabled);
    }
}

int32_t ThrowableInventory::WriteSaveRecord(uint8_t* buffer)
{
    SaveLayout_Write(ThrowableInventorySaveRecord{uint16_t(ObjectType::ThrowableInventory), count}, buffer);
    return kThrowableInventoryRecordSize;
}

ThrowableInventory* ThrowableInventory_Get()
{
    if (!gThrowableInventory) {
        auto* made = new (std::nothrow) ThrowableInventory();
        if (made && made->Has(ObjectFlag::ConstructionFailed)) {
            // Without its place in the lists nobody would ever delete it or find it.
            if (gObjectList) {
                gObjectList->Remove(made);
            }
            delete made;
        }
    }
    // The constructor sets this pointer and the destructor clears it, so a failed construction
    // yields null here.
    return gThrowableInventory;
}

int32_t ThrowableInventory_Restore(const uint8_t* record, size_t size)
{
    if (!record || size < size_t(kThrowableInventoryRecordSize)) {
        return kThrowableInventoryRecordSize;
    }
    const int16_t saved = SaveLayout_Read<ThrowableInventorySaveRecord>(record).count;
    // A count below 0 cannot be: the record is refused and nothing is made.
    if (saved < 0) {
        return kThrowableInventoryRecordSize;
    }
    // Loading comes first because Add looks for the hero's sets in the heap and does not load
    // them.
    Throwables_LoadForPath(gMapManager.level, gMapManager.path);
    if (!gThrowableInventory) {
        ThrowableInventory_Get();
    }
    if (gThrowableInventory) {
        gThrowableInventory->Add(saved);
    }
    return kThrowableInventoryRecordSize;
}

static_assert(SaveLayout_Size<ThrowableInventorySaveRecord>() == kThrowableInventoryRecordSize);
