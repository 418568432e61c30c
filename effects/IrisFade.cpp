// Iris fade: the level moves 12 an update; the sprite and the tiles around it subtract the level, so at 255 all
// but the iris's hole is black.
#include "effects/IrisFade.h"

#include "PSXEmu/Arena.h"
#include "engine/core/Engine.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/DisplayBuffers.h"

#include <algorithm>
#include <new>

namespace {

// Darkens the screen around a point by subtracting a growing level, or lifts that darkness again,
// while holding the world frozen. SetDirection takes the hold and chooses the step, Update moves
// the level, and Render draws it and then decides whether the end is reached. Because the end is
// detected in Render, the final level has been drawn before Done is set and the hold released. The
// packets exist twice and are picked by the current display buffer.
constexpr uint32_t kIrisAnimId = 316;
constexpr int32_t kIrisFrameTable = 1536;
constexpr int16_t kIrisLayer = 40;
constexpr int16_t kWidth = 640;
constexpr int16_t kHeight = 240;

} // namespace

IrisFade::IrisFade(int32_t x_, int32_t y_, int32_t scale_, int16_t closing, int16_t destroyWhenDone) : AnimatedObject(0)
{
    type = uint16_t(ObjectType::None);
    // The iris itself raises the freeze counter, so it has to keep updating while frozen or its
    // level would never move.
    flags |= ObjectFlag::UpdateWhenFrozen;
    x = x_;
    y = y_;
    scale = scale_ * 2;
    renderFlags = int16_t(renderFlags & ~kRenderTintByShadowZones);
    level = closing ? 0 : 255;
    ResourceHandle art = AttachResource(ResourceType_Make("Anim"), kIrisAnimId);
    prims_ = Arena_As<Prims>(Arena_Alloc(uint32_t(sizeof(Prims) * 2)));
    // A failure returns before SetDirection, so no hold is taken and the destructor has none to
    // give back.
    if (!art || !prims_ || !InitAnimation(kIrisFrameTable, 57, 32, art, 1, 1)) {
        ClearDrawableFlag();
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    anim.blendMode = 2;
    anim.layer = kIrisLayer;
    for (int b = 0; b < 2; ++b) {
        for (TileP& t : prims_[b].tiles) {
            InitTile(&t);
            SetPrimSemiTrans(&t, 1);
        }
        SetTPagePrim(&prims_[b].mode, 0, 0, MakeTPage(2, 2, 0, 0));
    }
    SetDirection(closing, destroyWhenDone);
}

IrisFade::~IrisFade()
{
    GiveBackHold();
    Arena_Free(Arena_AddrOf(prims_));
}

// The flag makes repeated calls harmless: the end in Render, a new direction and the destructor
// all come through here, but one hold lowers the counter once. The test for a positive counter
// keeps it from going below zero.
void IrisFade::GiveBackHold()
{
    if (holding_) {
        holding_ = false;
        if (gFreezeCounter > 0) {
            --gFreezeCounter;
        }
    }
}

// Rewriting irisFlags also clears Done, which lets Update move again. The level is not reset, so a
// reversed iris carries on from where it stands.
void IrisFade::SetDirection(int16_t closing, int16_t destroyWhenDone)
{
    irisFlags = uint16_t((closing ? Closing : 0) | (destroyWhenDone ? DestroyWhenDone : 0));
    // A call before the last one ended would take a second hold; the first is given back instead of leaking.
    GiveBackHold();
    ++gFreezeCounter;
    holding_ = true;
    step = closing ? 12 : -12;
}

void IrisFade::Update()
{
    if (!IsDone()) {
        // The clamp makes the level land exactly on 0 or 255, which Render compares for equality.
        // Closing takes 22 updates: 21 steps reach 252 and the next would give 264.
        level = int16_t(std::clamp(level + step, 0, 255));
    }
}

void IrisFade::Render(uint32_t* orderingTable)
{
    if (!orderingTable || !prims_) {
        return;
    }
    // The sprite gets 60 percent of the level, 153 at full, while the plain tiles subtract the
    // whole level.
    const uint8_t tint = uint8_t(level * 60 / 100);
    red = green = blue = tint;
    AnimatedObject::Render(orderingTable);
    const SpriteRect rect = anim.GetScreenRect();
    const int16_t x1 = std::max<int16_t>(rect.left, 0);
    const int16_t y1 = std::max<int16_t>(rect.top, 0);
    const int16_t x2 = std::min<int16_t>(int16_t(rect.right - 1), 639);
    const int16_t y2 = std::min<int16_t>(int16_t(rect.bottom - 1), kHeight);
    const bool flipped = (anim.flags & AnimFlag::FlipX) != 0;
    Prims& p = prims_[gDisplayBuffers.currentBuffer & 1];
    // The boxes surround the sprite without overlapping it. For a sprite rectangle of 100 to 220
    // across and 60 to 180 down, the left box is 100 by 119 at (0, 60) and the right one starts at
    // x 219 and is 421 wide. A sprite partly or wholly off screen can give negative sizes, which
    // the loop raises to 0.
    const int16_t boxes[4][4] = {
        {0, 0, kWidth, y1},                                        // above
        {0, y1, int16_t(flipped ? x1 + 1 : x1), int16_t(y2 - y1)}, // left
        {x2, y1, int16_t(kWidth - x2), int16_t(y2 - y1)},          // right
        {0, y2, kWidth, int16_t(kHeight - y2)},                    // below
    };
    for (int i = 0; i < 4; ++i) {
        TileP& t = p.tiles[i];
        t.c.r = t.c.g = t.c.b = uint8_t(level);
        t.x = boxes[i][0];
        t.y = boxes[i][1];
        t.w = std::max<int16_t>(boxes[i][2], 0);
        t.h = std::max<int16_t>(boxes[i][3], 0);
        AddPrimToList(orderingTable + kIrisLayer, &t);
    }
    // Linked last, so the walk meets it before the tiles.
    AddPrimToList(orderingTable + kIrisLayer, &p.mode);
    // The subtraction works on what is already in the buffer, so background that was not redrawn
    // would darken further with each frame.
    if (level < 255 && gCameraBackground) {
        gCameraBackground->MarkDirtyNow(0, 0, kWidth, kHeight);
    }
    const bool atEnd = (irisFlags & Closing) ? level == 255 : level == 0;
    if (atEnd && !IsDone()) {
        irisFlags |= Done;
        GiveBackHold();
        if (irisFlags & DestroyWhenDone) {
            flags |= ObjectFlag::Dead;
        }
    }
}

// A failed allocation gives null, while an iris that lacked its art or packets is still returned,
// flagged ConstructionFailed and Dead.
IrisFade* IrisFade_Spawn(int32_t x, int32_t y, int32_t scale, int16_t closing, int16_t destroyWhenDone,
                         int16_t persistent)
{
    auto* iris = new (std::nothrow) IrisFade(x, y, scale, closing, destroyWhenDone);
    if (iris && persistent) {
        iris->flags |= ObjectFlag::Persistent;
    }
    return iris;
}
