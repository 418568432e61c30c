// Base of every game object, the object lists, the object-id map and the hero pointer.
#pragma once

#include "engine/core/ObjectFlag.h"
#include "engine/core/ObjectIdMap.h"
#include "engine/core/ObjectType.h"
#include "engine/core/PtrArray.h"
#include "engine/resources/ResourceHeap.h"

#include <cstdint>

class GameObject
{
public:
    // Joins gObjectList when joinObjectList is non-zero; resourceSlotCount null slots are made in resources.
    GameObject(int16_t joinObjectList, int16_t resourceSlotCount);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // Virtual operations in slot order. The destructor is the first (Destroy).
    virtual ~GameObject();
    virtual void Update() {}
    // Adds the object's primitives to the ordering table whose entry 0 it is given (layer L at entry L).
    virtual void Render(uint32_t* orderingTable) { (void)orderingTable; }
    // By default an object lives on through a camera change inside its path and area only.
    virtual void OnCameraChange();
    virtual void SilenceSounds() {}
    // Writes the quick-save record (starting with the type as u16) and returns its size; 0: not saved.
    virtual int32_t WriteSaveRecord(uint8_t* buffer)
    {
        (void)buffer;
        return 0;
    }

    // Every caller passes 1: the object is destroyed and its memory released.
    void Destroy(int16_t free);
    // Takes one more reference to a loaded resource and keeps it with the object; the handle or null.
    ResourceHandle AttachResource(uint32_t type, uint32_t resourceId);
    // Id of the first live object made with this original id (record id or first id); -1 when none.
    static int32_t FindIdByOriginalId(int32_t originalId);

    bool Has(uint16_t flag) const { return (flags & flag) != 0; }

    uint16_t type = 0;
    uint16_t flags = 0;
    int32_t id = 0;
    int32_t originalId = 0;
    PtrArray resources;
    int32_t updateDelay = 0;
};

class Kiv;

extern PtrArray* gObjectList;
extern PtrArray* gDrawList;
extern PtrArray* gOverlayDrawList;
extern PtrArray* gAnimationList;
extern PtrArray* gCreatureList;
extern PtrArray* gPlatformList;
extern PtrArray* gShadowZoneList;
extern PtrArray* gSpareList; // made and freed, never filled
extern ObjectIdMap* gObjectIds;
extern int32_t gNextObjectId;
// Never null: kNoHero when there is no hero.
extern Kiv* gHero;
extern Kiv* const kNoHero;
// The hero as the engine sees him (a game object through single inheritance), or null while there is none.
GameObject* Hero_Object();

// Builds gObjectIds with 101 buckets; also run before main. Safe to call again.
void ObjectIds_StaticInit();
void ObjectIds_StaticExit();
void Hero_StaticInit();
