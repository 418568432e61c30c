// Screen rumble: the offsets of the table in turn, used as they stand.
#include "effects/ScreenRumble.h"

#include "PSXEmu/Arena.h"
#include "engine/render/DisplayBuffers.h"

#include <cstring>

// Plays RumbleOffsets in a loop: Update moves step, and Render turns the entry at step into a
// draw-offset primitive linked at entry 0 of the ordering table. The object needs both its arena
// block and its place in gDrawList; without either it stays undrawable and dead.
ScreenRumble::ScreenRumble() : GameObject(1, 0)
{
    type = uint16_t(ObjectType::ScreenRumble);
    flags |= ObjectFlag::UpdateEnabled;
    prims_ = Arena_As<TPagePrim>(Arena_Alloc(uint32_t(2 * sizeof(TPagePrim)), 16));
    onDrawList_ = gDrawList && gDrawList->Push(this);
    if (!prims_ || !onDrawList_) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    std::memset(prims_, 0, 2 * sizeof(TPagePrim));
    flags |= ObjectFlag::Drawable;
}

ScreenRumble::~ScreenRumble()
{
    if (onDrawList_ && gDrawList) {
        gDrawList->Remove(this);
    }
    Arena_Free(Arena_AddrOf(prims_));
}

void ScreenRumble::Update()
{
    if (++step >= int16_t(RumbleOffsets.size())) {
        step = 0;
    }
}

void ScreenRumble::Render(uint32_t* orderingTable)
{
    if (!prims_ || !orderingTable) {
        return;
    }
    int16_t xy[2] = {0, 0};
    if (!stop) {
        xy[0] = RumbleOffsets[size_t(step)].dx;
        xy[1] = RumbleOffsets[size_t(step)].dy;
    }
    TPagePrim* prim = &prims_[gDisplayBuffers.currentBuffer & 1];
    SetDrawOffsetPrim(prim, xy);
    AddPrimToList(orderingTable, prim);
    // Death waits until the (0, 0) offset is linked, so the last one sent is centred.
    if (stop) {
        flags |= ObjectFlag::Dead;
    }
}
