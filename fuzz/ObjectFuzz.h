// Set-up shared by the fuzz targets that make game objects: the game's tables, the arena, the id map and the
// object lists once per process, and the deletion of every object an input made.
#pragma once

#include "PSXEmu/Arena.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectIdMap.h"
#include "engine/core/PtrArray.h"
#include "game/GameInstall.h"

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
