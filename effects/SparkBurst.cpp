// Spark bursts: streaks thrown outwards for three frames, inner ends at half colour, additive and dithered.
#include "effects/SparkBurst.h"

#include "PSXEmu/Arena.h"
#include "effects/EffectAnimation.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/world/MapManager.h"

#include <algorithm>
#include <cstring>
#include <new>

// The streak memory and the draw list entry come first and the flare last, so a burst that fails
// to get either makes no flare. The count passes through eight bits: 256 becomes 0 and -1 becomes
// 255.
SparkBurst::SparkBurst(int32_t x_, int32_t y_, int32_t scale_, int16_t count_, int16_t lowestAngle,
                       int16_t highestAngle, int16_t flareKind_)
    : GameObject(1, 0), x(x_), y(y_), scale(scale_), count(int16_t(uint8_t(count_))), flareKind(flareKind_)
{
    type = uint16_t(ObjectType::None);
    flags |= ObjectFlag::UpdateEnabled;
    layer = scale_ == 0x8000 ? 17 : 36;
    endFrame = gFrameCounter + 3;
    level = gMapManager.level;
    path = gMapManager.path;
    made_ = count;
    // A count of zero still asks for one streak, so the request is never for zero bytes.
    streaks_ = Arena_As<Streak>(Arena_Alloc(uint32_t(std::max<int16_t>(made_, 1) * sizeof(Streak)), 16));
    modes_ = Arena_As<TPagePrim>(Arena_Alloc(uint32_t(2 * sizeof(TPagePrim)), 16));
    onDrawList_ = gDrawList && gDrawList->Push(this);
    if (!streaks_ || !modes_ || !onDrawList_) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        // A zero count keeps the loops in Update and Render off streaks that may not have been
        // allocated.
        count = 0;
        return;
    }
    flags |= ObjectFlag::Drawable;
    // Zeroed end points collapse a streak onto the burst point should it be drawn before its first
    // Update.
    std::memset(streaks_, 0, size_t(std::max<int16_t>(made_, 1)) * sizeof(Streak));
    for (int16_t i = 0; i < made_; ++i) {
        Streak& s = streaks_[i];
        s.angle = uint8_t(Math_Random(lowestAngle, highestAngle));
        s.distance = 0;
        s.length = Math_Random(2, 4) * 65536;
        for (LineG& line : s.lines) {
            line.tag.length = 4;
            line.v[0].c.code = 0x50 | kPrimSemi;
        }
    }
    for (int b = 0; b < 2; ++b) {
        SetTPagePrim(&modes_[b], 1, 1, MakeTPage(0, 1, 0, 0));
    }
    if (flareKind == 1) {
        Effect_SpawnFlare(x, y - 4 * 65536, scale, 0);
    } else {
        ResourceHandle art = ResourceHeap_Find(kResourceTypeAnim, 312, 0, 0);
        auto* flare = new (std::nothrow) EffectAnimation(x, y, 1672, 39, 21, art);
        if (flare && !flare->Has(ObjectFlag::ConstructionFailed)) {
            flare->anim.flags |= AnimFlag::SemiTransparent | AnimFlag::RawTexture;
            flare->anim.blendMode = 1;
            flare->anim.layer = scale == 0x10000 ? 36 : 17;
            flare->scale = scale;
            flare->renderFlags &= int16_t(~kRenderTintByShadowZones);
        }
    }
}

SparkBurst::~SparkBurst()
{
    // The burst leaves the draw list before the lines that its Render links are freed.
    if (onDrawList_ && gDrawList) {
        gDrawList->Remove(this);
    }
    Arena_Free(Arena_AddrOf(streaks_));
    Arena_Free(Arena_AddrOf(modes_));
}

void SparkBurst::Update()
{
    // Tested before the freeze, so a reset ends the burst even while the game is frozen.
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    if (gFreezeCounter != 0) {
        return;
    }
    if (gFrameCounter >= endFrame) {
        flags |= ObjectFlag::Dead;
    } else if (gFrameCounter == endFrame - 1) {
        // The last frame keeps a third of the streaks: 9 become 3, and 1 or 2 become none.
        count = int16_t(count / 3);
    }
    for (int16_t i = 0; i < count; ++i) {
        Streak& s = streaks_[i];
        const int32_t c = Math_Cos(s.angle), n = Math_Sin(s.angle);
        s.innerX = Math_FixedMul(c, s.distance);
        s.innerY = Math_FixedMul(n, s.distance);
        s.outerX = Math_FixedMul(c, s.distance + s.length);
        s.outerY = Math_FixedMul(n, s.distance + s.length);
        // The new distance comes from the length, not from the old distance. A streak of length 3
        // first spans 0 to 3; a draw of 4 then gives distance 7 and length 5, so the next update
        // spans 7 to 12, before scaling.
        s.distance = s.length + Math_Random(2, 5) * 65536;
        s.length += 2 * 65536;
    }
}

void SparkBurst::Render(uint32_t* orderingTable)
{
    if (!streaks_ || !orderingTable || !gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
        return;
    }
    const int32_t cameraX = gMapManager.cameraX / 65536, cameraY = gMapManager.cameraY / 65536;
    const int b = gDisplayBuffers.currentBuffer & 1;
    int16_t left = 32767, top = 32767, right = -32768, bottom = -32768;
    // Turns an offset from the burst into a screen point and widens the dirty bounds on the way. X
    // is stretched by 40/23, and the added 11 rounds it: 100 gives 4011 / 23 = 174, where plain
    // division would give 173.
    auto point = [&](int32_t dx, int32_t dy) {
        const int32_t wx = (x + Math_FixedMul(dx, scale)) / 65536 - cameraX;
        const int32_t wy = (y + Math_FixedMul(dy, scale)) / 65536 - cameraY;
        const PrimXY p{int16_t((wx * 40 + 11) / 23), int16_t(wy)};
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
        return p;
    };
    for (int16_t i = 0; i < count; ++i) {
        Streak& s = streaks_[i];
        LineG& line = s.lines[b];
        line.v[0].p = point(s.innerX, s.innerY);
        line.v[1].p = point(s.outerX, s.outerY);
        line.v[0].c.r = uint8_t(red / 2);
        line.v[0].c.g = uint8_t(green / 2);
        line.v[0].c.b = uint8_t(blue / 2);
        line.v[1].c.r = uint8_t(red);
        line.v[1].c.g = uint8_t(green);
        line.v[1].c.b = uint8_t(blue);
        AddPrimToList(orderingTable + layer, &line);
    }
    // The drawing mode is linked after the lines because a later addition to the same ordering
    // table entry is drawn earlier, so the blending is set before the streaks. With no streaks the
    // bounds are still inverted and must not be marked.
    if (count > 0) {
        AddPrimToList(orderingTable + layer, &modes_[b]);
        if (gCameraBackground) {
            gCameraBackground->MarkDirty(left, top, right, bottom);
        }
    }
}
