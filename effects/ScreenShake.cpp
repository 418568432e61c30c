// Screen shake: nothing for the first frames, then the table's offsets down to (0, -1), then dead.
#include "effects/ScreenShake.h"

#include "PSXEmu/Arena.h"
#include "engine/core/EventBoard.h"
#include "engine/render/DisplayBuffers.h"

#include <cstring>

// Counts framesLeft down in Update and lets Render use it as the index into ShakeOffsets, so the
// table is played from its large end to its small one. The same count delays the start, and at 0
// ends the object after a last offset is linked. The event goes out only for a loud shake that is
// not reduced.
ScreenShake::ScreenShake(int16_t loud_, int16_t reduced_) : GameObject(1, 0), loud(loud_), reduced(reduced_)
{
    type = uint16_t(ObjectType::ScreenShake);
    flags |= ObjectFlag::UpdateEnabled;
    prims_ = Arena_As<TPagePrim>(Arena_Alloc(uint32_t(2 * sizeof(TPagePrim)), 16));
    onDrawList_ = gDrawList && gDrawList->Push(this);
    if (!prims_ || !onDrawList_) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    std::memset(prims_, 0, 2 * sizeof(TPagePrim));
    flags |= ObjectFlag::Drawable;
    if (loud && !reduced) {
        EventBoard_Post(Event::ScreenShake, this);
    }
}

ScreenShake::~ScreenShake()
{
    if (onDrawList_ && gDrawList) {
        gDrawList->Remove(this);
    }
    Arena_Free(Arena_AddrOf(prims_));
}

void ScreenShake::Update()
{
    if (loud && !reduced) {
        EventBoard_Post(Event::ScreenShake, this);
    }
    if (framesLeft > 0) {
        --framesLeft;
    }
}

void ScreenShake::Render(uint32_t* orderingTable)
{
    // Also keeps the index inside the 14 entries: counts 16 to 14 draw nothing.
    if (framesLeft >= 14 || !prims_ || !orderingTable) {
        return;
    }
    int32_t dx = ShakeOffsets[size_t(framesLeft)].dx;
    int32_t dy = ShakeOffsets[size_t(framesLeft)].dy;
    if (reduced) {
        dx /= 2;
        dy /= 2;
    }
    // World units become pixels at 40 / 23: dx -9 gives -349 / 23 = -15; reduced, it is first cut
    // to -4 and gives -149 / 23 = -6.
    const int16_t xy[2] = {int16_t((dx * 40 + 11) / 23), int16_t(dy)};
    TPagePrim* prim = &prims_[gDisplayBuffers.currentBuffer & 1];
    SetDrawOffsetPrim(prim, xy);
    AddPrimToList(orderingTable, prim);
    if (framesLeft == 0) {
        flags |= ObjectFlag::Dead;
    }
}
