// Game object base: registration in the object list and the id map, resource ownership, default camera change.
#include "engine/core/GameObject.h"

#include "engine/core/EventBoard.h"
#include "engine/core/ObjectCensus.h"
#include "engine/world/MapManager.h"

#include <cstdlib>

// Gives each object an id and enters it in the object list and the id map; on destruction its
// resources are released and the event slots and id map forget it. Constructors report failure
// through flags, which the creator or the delete pass acts on. The destructor leaves gObjectList
// alone, so whoever destroys a listed object removes it first.
PtrArray* gObjectList = nullptr;
PtrArray* gDrawList = nullptr;
PtrArray* gOverlayDrawList = nullptr;
PtrArray* gAnimationList = nullptr;
PtrArray* gCreatureList = nullptr;
PtrArray* gPlatformList = nullptr;
PtrArray* gShadowZoneList = nullptr;
PtrArray* gSpareList = nullptr;
ObjectIdMap* gObjectIds = nullptr;
int32_t gNextObjectId = 0;

namespace {

// Zero-filled stand-in the hero pointer holds while there is no hero; compared against, never written.
alignas(16) unsigned char gNoHeroBlock[4096];

} // namespace

Kiv* const kNoHero = reinterpret_cast<Kiv*>(gNoHeroBlock);
Kiv* gHero = kNoHero;

namespace {

// Defined below kNoHero because initialisation within a file runs in order, and Hero_StaticInit
// copies that pointer.
struct StaticInit
{
    StaticInit()
    {
        Hero_StaticInit();
        ObjectIds_StaticInit();
    }
} gStaticInit;

} // namespace

void Hero_StaticInit()
{
    gHero = kNoHero;
}

GameObject* Hero_Object()
{
    return gHero == kNoHero ? nullptr : reinterpret_cast<GameObject*>(gHero);
}

void ObjectIds_StaticInit()
{
    if (gObjectIds) {
        return;
    }
    gObjectIds = new (std::nothrow) ObjectIdMap(101);
    std::atexit(ObjectIds_StaticExit);
}

void ObjectIds_StaticExit()
{
    delete gObjectIds;
    gObjectIds = nullptr;
}

GameObject::GameObject(int16_t joinObjectList, int16_t resourceSlotCount)
{
    resources.InitSlots(resourceSlotCount);
    updateDelay = 0;
    type = uint16_t(ObjectType::None);
    flags = ObjectFlag::UpdateEnabled;
    // A missing list and a refused push both count as failure. Dead is not set for it, since the
    // delete pass could not reach an unlisted object; the creator must test the flag.
    if (joinObjectList && !(gObjectList && gObjectList->Push(this))) {
        flags |= ObjectFlag::ConstructionFailed;
    }
    originalId = id = gNextObjectId;
    ++gNextObjectId;
    // An object the id map cannot hold would never be found; it is dropped in the next delete pass.
    if (!gObjectIds || !gObjectIds->Insert(id, this)) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
    }
}

GameObject::~GameObject()
{
    ObjectCensus_NoteGone(this);
    EventBoard_Forget(this);
    // Gives back the references AttachResource took; slots that were never filled are null and
    // skipped.
    for (int16_t i = 0; i < resources.count; ++i) {
        if (resources.items[i]) {
            ResourceHeap_Release(static_cast<ResourceHandle>(resources.items[i]));
        }
    }
    if (gObjectIds) {
        gObjectIds->Remove(id, this);
    }
}

void GameObject::OnCameraChange()
{
    const MapManager& map = gMapManager;
    // A camera change within path 1 leaves all three equal and the object lives; moving to path 2
    // marks it Dead, and the delete pass frees it later.
    if (map.nextLevel != map.level || map.nextPath != map.path || map.GetNextAreaId() != map.areaId) {
        flags |= ObjectFlag::Dead;
    }
}

void GameObject::Destroy(int16_t free)
{
    if (free) {
        delete this;
    } else {
        // Runs the destructor alone and leaves the memory to its owner.
        this->~GameObject();
    }
}

ResourceHandle GameObject::AttachResource(uint32_t resourceType, uint32_t resourceId)
{
    ResourceHandle handle = ResourceHeap_Find(resourceType, resourceId, 1, 0);
    if (handle) {
        resources.Push(handle);
    }
    return handle;
}

int32_t GameObject::FindIdByOriginalId(int32_t wanted)
{
    // -1 stands for no object, so it is never searched for.
    if (wanted == -1 || !gObjectList) {
        return -1;
    }
    for (int16_t i = 0; i < gObjectList->count; ++i) {
        auto* object = static_cast<GameObject*>(gObjectList->items[i]);
        if (!object) {
            break;
        }
        if (object->originalId == wanted) {
            return object->id;
        }
    }
    return -1;
}
