// Set-up shared by the fuzz targets that make game objects: the game's tables, the arena, the id map and the
// object lists once per process, and the deletion of every object an input made.
#pragma once

#include "PSXEmu/Arena.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectIdMap.h"
#include "engine/core/PtrArray.h"
#include "engine/resources/ResourceHeap.h"
#include "game/GameInstall.h"

#include <cstring>
#include <vector>

inline bool FuzzObjects_SetUp()
{
    Game_Install();
    Arena_Init(16u << 20);
    ObjectIds_StaticInit();
    for (PtrArray** list : {&gObjectList, &gDrawList, &gOverlayDrawList, &gAnimationList}) {
        *list = new PtrArray(30);
    }
    return true;
}

// Only the id map and an object list, once per process: for the targets that make one object from a record.
inline void FuzzObjects_SetUpList()
{
    static const bool ready = [] {
        ObjectIds_StaticInit();
        gObjectList = new PtrArray(50);
        return true;
    }();
    (void)ready;
}

inline void FuzzObjects_DeleteAll()
{
    while (gObjectList && gObjectList->count > 0) {
        auto* o = static_cast<GameObject*>(gObjectList->items[gObjectList->count - 1]);
        gObjectList->Remove(o);
        if (o) {
            o->Destroy(1);
        }
    }
}

// The resources every input starts with. The target's art function hands each one to FuzzResources_Add, once per
// process; FuzzResources_Reset then gives every input a fresh resource heap holding them, in the same order.
struct FuzzResource
{
    uint32_t type, id;
    std::vector<uint8_t> bytes;
};

inline std::vector<FuzzResource>& FuzzResources_List()
{
    static std::vector<FuzzResource> list;
    return list;
}

inline void FuzzResources_Add(uint32_t type, uint32_t id, const uint8_t* data, size_t size)
{
    FuzzResources_List().push_back({type, id, std::vector<uint8_t>(data, data + size)});
}

template <class Make> void FuzzResources_Reset(Make&& make)
{
    static const bool made = (make(), true);
    (void)made;
    ResourceHeap_Init();
    for (const FuzzResource& r : FuzzResources_List()) {
        if (ResourceHandle h = ResourceHeap_Alloc(r.type, r.id, uint32_t(r.bytes.size()))) {
            std::memcpy(ResourceHeap_Data(h), r.bytes.data(), r.bytes.size());
        }
    }
}
