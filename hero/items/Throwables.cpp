/*
 * Maps each area to the kind of item thrown there, and from the kind picks the art to load and the
 * class to build. Loading takes the area from a path's entry in the level data, while creation
 * takes the area the map manager holds now. Throwables_InstallLinks hands the hero's code the
 * helpers that make an item in the hand, consume it, and add to or take from the carried count.
 * Making an item leaves the inventory alone; the two count helpers pass their changes to it.
 */
#include "hero/items/Throwables.h"

#include "engine/resources/ResourceHeader.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/world/LevelInfo.h"
#include "engine/world/MapManager.h"
#include "hero/KivLinks.h"
#include "hero/items/Bone.h"
#include "hero/items/Grenade.h"
#include "hero/items/Meat.h"
#include "hero/items/Rock.h"
#include "hero/items/Throwable.h"
#include "hero/items/ThrowableInventory.h"

#include <array>
#include <new>

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");

// Built at compile time. The empty braces fill the table with 0, which is None, so an area in no
// list has nothing to throw.
constexpr std::array<ThrowableKind, kThrowableAreaCount> MakeKindTable()
{
    std::array<ThrowableKind, kThrowableAreaCount> table{};
    for (int area : {4, 5, 6, 18, 22, 26, 30, 36, 54}) {
        table[size_t(area)] = ThrowableKind::Rock;
    }
    for (int area : {40, 46, 50}) {
        table[size_t(area)] = ThrowableKind::Meat;
    }
    for (int area : {68, 74, 78, 82, 86, 90, 116, 122, 126, 130, 134, 138, 152, 176}) {
        table[size_t(area)] = ThrowableKind::Bone;
    }
    for (int area : {94, 100, 104, 108, 112, 142, 148, 156, 160, 164, 168, 180, 184, 188, 192, 196, 200, 204}) {
        table[size_t(area)] = ThrowableKind::Grenade;
    }
    return table;
}
constexpr auto kKindByArea = MakeKindTable();

constexpr uint32_t kBoneArt[] = {591, 0};
constexpr uint32_t kGrenadeArt[] = {301, 25, 576, 365, 6005, 0};
constexpr uint32_t kBareGrenadeArt[] = {365, 6005, 0};
constexpr uint32_t kMeatArt[] = {2023, 0};
constexpr uint32_t kRockArt[] = {350, 0};
// A lone terminator lets callers walk the list for None like the others, with no null test.
constexpr uint32_t kNoArt[] = {0};

struct ArtFile
{
    uint32_t animId;
    const char* file;
};
constexpr ArtFile kArtFiles[] = {
    {12, "KIVPICK.BAN"},   {14, "KIVTHROW.BAN"}, {591, "BONE.BAN"},     {301, "EXPLO2.BAN"},
    {25, "KIVBLOW.BAN"},   {576, "DOGBLOW.BAN"}, {365, "METAL.BAN"},    {6005, "GRENADE.BAN"},
    {2023, "MEAT.BAN"},    {350, "PUIROCK.BAN"},
};

// Queues the file of the 'Anim' when the heap does not hold it; true when it was queued.
bool QueueWhenMissing(uint32_t animId)
{
    if (ResourceHeap_Find(kAnim, animId, 0, 0)) {
        return false;
    }
    const char* file = Throwables_FileOfAnim(animId);
    // An id without a file counts as not queued, so it never makes the caller wait for the loader.
    if (!file) {
        return false;
    }
    ResourceHeap_LoadFileAsync(file, nullptr, 0, nullptr);
    return true;
}

// The item in the hand, at the hero's scale and layer.
GameObject* CreateInHand(Fixed16 x, Fixed16 y, int32_t scale, int16_t layer)
{
    Throwable* item = Throwables_CreateThrown(x.raw(), y.raw(), 0);
    if (!item) {
        return nullptr;
    }
    item->scale = scale;
    item->layer = layer;
    // 0x10000 is 1.0 in 16.16; an item at any other scale goes to layer 8.
    item->anim.layer = int16_t(scale == 0x10000 ? 27 : 8);
    return item;
}

void ConsumeInHand(GameObject* item)
{
    if (Throwable* t = Throwable_From(item)) {
        t->Consume();
    } else if (item) {
        // An object that is no Throwable has no Consume to call, so it is only marked dead.
        item->flags |= ObjectFlag::Dead;
    }
}

// Carried items brought back by a placement: the inventory of the place's kind holds them too.
void AddCarried(int16_t level, int16_t path, int16_t n)
{
    // An inventory made here takes the hero's sets from the heap in its first Add, so the art has
    // to be loaded before that.
    if (!gThrowableInventory) {
        Throwables_LoadForPath(level, path);
    }
    if (ThrowableInventory* inventory = ThrowableInventory_Get()) {
        inventory->Add(n);
    }
}

void RemoveCarried(int16_t n)
{
    // With no inventory there is no count to lower, and none is made just for that.
    if (gThrowableInventory) {
        gThrowableInventory->Remove(n);
    }
}

} // namespace

ThrowableKind ThrowableKind_ForArea(int32_t areaId)
{
    // Ids from 0 to 251 are looked up; a negative id or 252 gives None instead of reading outside
    // the table.
    return areaId >= 0 && areaId < kThrowableAreaCount ? kKindByArea[size_t(areaId)] : ThrowableKind::None;
}

ThrowableKind ThrowableKind_Current()
{
    return ThrowableKind_ForArea(gMapManager.areaId);
}

const uint32_t* ThrowableKind_AnimIds(ThrowableKind kind)
{
    switch (kind) {
    case ThrowableKind::Bone: return kBoneArt;
    case ThrowableKind::Grenade: return kGrenadeArt;
    case ThrowableKind::BareGrenade: return kBareGrenadeArt;
    case ThrowableKind::Meat: return kMeatArt;
    case ThrowableKind::Rock: return kRockArt;
    default: return kNoArt;
    }
}

uint32_t ThrowableKind_PaletteId(ThrowableKind kind)
{
    switch (kind) {
    case ThrowableKind::Grenade:
    case ThrowableKind::BareGrenade: return 6005;
    case ThrowableKind::Rock: return 350;
    // 0 tells the inventory's Add to attach no palette.
    default: return 0;
    }
}

const char* Throwables_FileOfAnim(uint32_t animId)
{
    for (const ArtFile& f : kArtFiles) {
        if (f.animId == animId) {
            return f.file;
        }
    }
    return nullptr;
}

void Throwables_LoadForPath(int16_t level, int16_t path)
{
    const PathEntry* entry = LevelInfo_GetPathEntry(level, path);
    // A path without an entry counts as None, which leaves only the hero's two sets, 12 and 14, to
    // load.
    const ThrowableKind kind = entry ? ThrowableKind_ForArea(entry->areaId) : ThrowableKind::None;
    bool missing = QueueWhenMissing(12);
    // The call stands left of the || so that it runs even when something is already missing; the
    // other way round, the first queued file would keep the rest from being queued.
    missing = QueueWhenMissing(14) || missing;
    for (const uint32_t* id = ThrowableKind_AnimIds(kind); *id; ++id) {
        missing = QueueWhenMissing(*id) || missing;
    }
    // The files are queued asynchronously, so one wait at the end covers them all.
    if (missing && gResourceLoader) {
        gResourceLoader->WaitUntilIdle(0);
    }
}

Throwable* Throwables_CreateThrown(int32_t x, int32_t y, int16_t count)
{
    Throwable* item = nullptr;
    switch (ThrowableKind_Current()) {
    case ThrowableKind::Bone: item = new (std::nothrow) Bone(x, y, count); break;
    case ThrowableKind::Meat: item = new (std::nothrow) Meat(x, y, count); break;
    case ThrowableKind::Rock: item = new (std::nothrow) Rock(x, y, count); break;
    case ThrowableKind::Grenade: item = new (std::nothrow) Grenade(x, y, count, 0, 0, nullptr); break;
    // The fifth argument, 1 here and 0 above, is all that sets the two grenade kinds apart.
    case ThrowableKind::BareGrenade: item = new (std::nothrow) Grenade(x, y, count, 0, 1, nullptr); break;
    default: return nullptr;
    }
    return Throwable_Made(item);
}

void Throwables_InstallLinks()
{
    gKivLinks.createThrown = &CreateInHand;
    gKivLinks.consumeThrowable = &ConsumeInHand;
    gKivLinks.removeCarried = &RemoveCarried;
    gKivLinks.addCarried = &AddCarried;
}
