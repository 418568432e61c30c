// Screen overlays: a flat full-frame tile and the draw mode that selects its blend.
#include "effects/ScreenOverlay.h"

#include "PSXEmu/Arena.h"
#include "engine/core/Shell.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/world/MapManager.h"

ScreenOverlay::ScreenOverlay(int16_t layer_, int16_t blendMode_)
    : GameObject(1, 0), level(gMapManager.level), path(gMapManager.path), layer(layer_), blendMode(blendMode_)
{
    type = uint16_t(ObjectType::ScreenOverlay);
    flags |= ObjectFlag::UpdateEnabled;
    // One set of primitives for each display buffer, so filling one leaves the other's untouched.
    prims_ = Arena_As<Prims>(Arena_Alloc(uint32_t(2 * sizeof(Prims)), 16));
    onDrawList_ = gDrawList && gDrawList->Push(this);
    if (!prims_ || !onDrawList_) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    flags |= ObjectFlag::Drawable;
    for (int i = 0; i < 2; ++i) {
        InitTile(&prims_[i].tile);
        // The blend is fixed into the draw mode here; a later change of blendMode would not reach
        // it.
        SetTPagePrim(&prims_[i].mode, 0, 0, MakeTPage(2, blendMode, 0, 0));
    }
}

ScreenOverlay::~ScreenOverlay()
{
    // The list must not keep a pointer to a deleted overlay; one that was never pushed has nothing
    // to remove.
    if (onDrawList_ && gDrawList) {
        gDrawList->Remove(this);
    }
    Arena_Free(Arena_AddrOf(prims_));
}

void ScreenOverlay::Render(uint32_t* orderingTable)
{
    if (!prims_ || !orderingTable) {
        return;
    }
    Prims& p = prims_[gDisplayBuffers.currentBuffer & 1];
    p.tile.c.r = uint8_t(red);
    p.tile.c.g = uint8_t(green);
    p.tile.c.b = uint8_t(blue);
    p.tile.x = 0;
    p.tile.y = 0;
    p.tile.w = 640;
    p.tile.h = int16_t(gDisplayBuffers.height);
    // A black semi-transparent tile is left out together with its draw mode and the dirty mark.
    // ScreenFade checks for its end after this call, so a fade still finishes at level 0.
    if (p.tile.c.r == 0 && p.tile.c.g == 0 && p.tile.c.b == 0 && semiTransparent) {
        return;
    }
    SetPrimSemiTrans(&p.tile, semiTransparent);
    // Tile first, mode second: the later addition to an entry is drawn earlier, so the blend is in
    // force for the tile.
    AddPrimToList(orderingTable + layer, &p.tile);
    AddPrimToList(orderingTable + layer, &p.mode);
    // Under "-qvfast" an additive overlay only tints the frame, so the picture need not be redrawn under it.
    const bool additive = blendMode == 1 || blendMode == 3;
    // Blend modes 0 and 2 mark the whole frame even in fast mode, as do additive ones outside it.
    if (gCameraBackground && !(gShellState.fastMode && additive)) {
        gCameraBackground->MarkDirtyNow(0, 0, 640, int16_t(gDisplayBuffers.height));
    }
}
