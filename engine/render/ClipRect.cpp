// Clip rectangle: a draw-area primitive linked in at its layer; what the walk draws after it is clipped.
#include "engine/render/ClipRect.h"

#include "PSXEmu/Arena.h"
#include "PSXEmu/LIBGPU.h"
#include "engine/render/DisplayBuffers.h"

#include <algorithm>

// Keeps a clip rectangle and one draw-area primitive for each of the two display buffers, both cut
// from a single 32-byte arena block. The constructor joins the draw list, and the destructor
// leaves it before freeing the block. Render rebuilds the current buffer's primitive from the
// corners, so a change made by Extend shows at the next call.
ClipRect::ClipRect(ClipPoint topLeft_, ClipPoint bottomRight_, int16_t layer_)
    : GameObject(1, 0), topLeft(topLeft_), bottomRight(bottomRight_), layer(layer_)
{
    const ArenaAddr block = Arena_Alloc(32);
    auto* prims = Arena_As<uint8_t>(block);
    if (!prims) {
        flags |= ObjectFlag::ConstructionFailed;
    } else {
        drawAreaPrims[0] = prims;
        drawAreaPrims[1] = prims + 16;
    }
    flags |= ObjectFlag::Drawable | ObjectFlag::UpdateWhenFrozen;
    type = uint16_t(ObjectType::ClipRect);
    if (gDrawList) {
        gDrawList->Push(this);
    }
}

ClipRect::~ClipRect()
{
    if (gDrawList) {
        gDrawList->Remove(this);
    }
    // Both primitives share one block, so freeing the first pointer releases the second too.
    Arena_Free(Arena_AddrOf(drawAreaPrims[0]));
}

// Grows to the bounding box of both rectangles, gaps included: x 10-50 with 80-90 gives 10-90.
void ClipRect::Extend(ClipPoint topLeft_, ClipPoint bottomRight_)
{
    topLeft.x = std::min(topLeft.x, topLeft_.x);
    topLeft.y = std::min(topLeft.y, topLeft_.y);
    bottomRight.x = std::max(bottomRight.x, bottomRight_.x);
    bottomRight.y = std::max(bottomRight.y, bottomRight_.y);
}

void ClipRect::Render(uint32_t* orderingTable)
{
    const int buffer = gDisplayBuffers.currentBuffer & 1;
    void* prim = drawAreaPrims[buffer];
    if (!prim || !orderingTable) {
        return;
    }
    // The second buffer set's draw area lies 256 lines lower in video memory.
    const int16_t y = int16_t(topLeft.y + (buffer ? 256 : 0));
    // The size excludes the bottom right corner: x 10 to 50 is 40 wide.
    const VramRect rect{topLeft.x, y, int16_t(bottomRight.x - topLeft.x), int16_t(bottomRight.y - topLeft.y)};
    SetDrawAreaPrim(prim, rect);
    // The layer must be a valid index into the caller's ordering table.
    AddPrimToList(orderingTable + layer, prim);
}
