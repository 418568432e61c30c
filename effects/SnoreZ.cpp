// Snore Zs: the rise and sway, the brightening, and the burst with its sound.
#include "effects/SnoreZ.h"

#include "PSXEmu/Arena.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/sound/Sound.h"
#include "engine/world/MapManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Raises a small Z that sways, grows and brightens, then replaces it with six short rays. State 0
// is the rise; Update moves it to state 2 for the burst, and state 1 dies at once. Render picks
// the Z or the rays by the same state and draws with primitives whose fixed fields the constructor
// filled. Each Z takes two values from gRandomTable through the global gRandomIndex.
constexpr int8_t kShape[4][2] = {{-4, -4}, {4, -4}, {-4, 4}, {4, 4}};
constexpr int8_t kRays[6][4] = {{-3, -4, -6, -7}, {3, -4, 6, -7}, {4, -1, 7, -1},
                                {-4, 1, -7, 1},   {-3, 4, -6, 7}, {3, 4, 6, 7}};
// Brightness of the Z's corners in kShape order: red 70 gives 56, 70, 49 and 35.
constexpr int kPercent[4] = {80, 100, 70, 50};

// Render writes only positions and r, g, b, so the length and code set here hold for the object's
// life.
void InitLine(LineG& line, uint8_t code)
{
    line.tag.length = 4;
    line.v[0].c.code = uint8_t(code | kPrimSemi);
}

} // namespace

SnoreZ::SnoreZ(int32_t x_, int32_t y_, int16_t layer_, int32_t scale)
    : GameObject(1, 0), startX(x_), startY(y_), x(x_), y(y_), layer(layer_)
{
    type = uint16_t(ObjectType::SnoreZ);
    flags |= ObjectFlag::UpdateEnabled;
    const int32_t r = gRandomTable[gRandomIndex++];
    // -(0.35 + 0.15 r / 256)
    riseSpeed = -(22938 + int32_t(int64_t(9830) * r / 256));
    // 0.4 of the scale: 26214 at full size, 13107 at half.
    size = int32_t(int64_t(scale) * 26214 / 65536);
    // 0.3 / (20 / |rise|): grown by 0.3 after rising 20 units.
    growth = int32_t(int64_t(19661) * std::abs(riseSpeed) / (20 * 65536));
    // The start is 0 to 35, but Update also reads entry 36 before wrapping, so SnoreSway needs at
    // least 37 entries.
    swayIndex = uint16_t(gRandomTable[gRandomIndex++] % 36);
    sway = SnoreSway[swayIndex++] * 65536;
    prims_ = Arena_As<Prims>(Arena_Alloc(uint32_t(2 * sizeof(Prims)), 16));
    onDrawList_ = gDrawList && gDrawList->Push(this);
    if (!prims_ || !onDrawList_) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    flags |= ObjectFlag::Drawable;
    std::memset(prims_, 0, 2 * sizeof(Prims));
    for (int b = 0; b < 2; ++b) {
        InitLine(prims_[b].z, 0x5C);
        for (LineG& ray : prims_[b].rays) {
            InitLine(ray, 0x50);
        }
        SetTPagePrim(&prims_[b].mode, 1, 1, MakeTPage(0, 1, 0, 0));
    }
}

SnoreZ::~SnoreZ()
{
    if (onDrawList_ && gDrawList) {
        gDrawList->Remove(this);
    }
    Arena_Free(Arena_AddrOf(prims_));
}

void SnoreZ::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    // Reset is tested first, so a frozen Z can still be ended.
    if (gFreezeCounter != 0) {
        return;
    }
    if (state == 0) {
        // y falls as the Z rises, so this holds once it is more than 20 units above its start.
        if (y < startY - 20 * 65536) {
            state = 2;
            Sfx_Play(4, 0, size);
            return;
        }
        // From 0 the three reach 70, 70 and 20 together in the fifth step, and all stop.
        if (red < 70 && green < 70 && blue < 20) {
            red = uint16_t(red + 14);
            green = uint16_t(green + 14);
            blue = uint16_t(blue + 4);
        }
        size += growth;
        if (swayIndex > 36) {
            swayIndex = 0;
        }
        sway = SnoreSway[swayIndex++] * 65536;
        x += sway;
        y += riseSpeed;
    } else if (state == 1) {
        flags |= ObjectFlag::Dead;
    } else {
        red = uint16_t(red / 2);
        green = uint16_t(green / 2);
        blue = uint16_t(blue / 2);
        x += sway;
        y += riseSpeed;
        // Dying once the count passes 0, not at 0, is what lets the burst show for two frames.
        if (--burstFrames < 0) {
            flags |= ObjectFlag::Dead;
        }
    }
}

void SnoreZ::Render(uint32_t* orderingTable)
{
    if (!prims_ || !orderingTable) {
        return;
    }
    Prims& p = prims_[gDisplayBuffers.currentBuffer & 1];
    const int32_t sx = (x - gMapManager.cameraX) / 65536;
    const int32_t sy = (y - gMapManager.cameraY) / 65536;
    // Scales a shape offset by size, then turns x into pixels: with sx 100, dx -4 and size 26214,
    // -1.6 is cut to -1 and 99 becomes 3971 / 23 = 172.
    auto at = [&](int dx, int dy) {
        const int32_t wx = sx + int32_t(int64_t(dx) * size / 65536);
        const int32_t wy = sy + int32_t(int64_t(dy) * size / 65536);
        return PrimXY{int16_t((wx * 40 + 11) / 23), int16_t(wy)};
    };
    int16_t left, top, right, bottom;
    if (state == 0) {
        // Extremes reversed, so the first corner sets all four bounds.
        left = top = 32767;
        right = bottom = -32768;
        for (int k = 0; k < 4; ++k) {
            p.z.v[k].p = at(kShape[k][0], kShape[k][1]);
            p.z.v[k].c.r = uint8_t(red * kPercent[k] / 100);
            p.z.v[k].c.g = uint8_t(green * kPercent[k] / 100);
            p.z.v[k].c.b = uint8_t(blue * kPercent[k] / 100);
            left = std::min(left, p.z.v[k].p.x);
            right = std::max(right, p.z.v[k].p.x);
            top = std::min(top, p.z.v[k].p.y);
            bottom = std::max(bottom, p.z.v[k].p.y);
        }
        AddPrimToList(orderingTable + layer, &p.z);
    } else {
        for (int k = 0; k < 6; ++k) {
            LineG& ray = p.rays[k];
            ray.v[0].p = at(kRays[k][0], kRays[k][1]);
            ray.v[1].p = at(kRays[k][2], kRays[k][3]);
            ray.v[0].c.r = uint8_t(red / 2);
            ray.v[0].c.g = uint8_t(green / 2);
            ray.v[0].c.b = uint8_t(blue / 2);
            ray.v[1].c.r = uint8_t(red);
            ray.v[1].c.g = uint8_t(green);
            ray.v[1].c.b = uint8_t(blue);
            AddPrimToList(orderingTable + layer, &ray);
        }
        const PrimXY a = at(0, 0);
        // The rays end at most 7 units out before scaling, so a box of 8 units, 14 pixels in x,
        // holds them while size is below 1.0.
        const int16_t dx = int16_t((8 * 40 + 11) / 23);
        left = int16_t(a.x - dx);
        right = int16_t(a.x + dx);
        top = int16_t(a.y - 8);
        bottom = int16_t(a.y + 8);
    }
    // Linked last because the newest primitive of an ordering-table entry is drawn first: the
    // blend mode is then set before the lines.
    AddPrimToList(orderingTable + layer, &p.mode);
    if (gCameraBackground) {
        gCameraBackground->MarkDirty(left, top, right, bottom);
    }
}
