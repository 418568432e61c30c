// Blood sprays: drop speeds from a private random index, the stand-still first update, gravity and drag, and
// the thinning out.
#include "effects/BloodSpray.h"

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/render/CameraBackground.h"

#include <algorithm>
#include <new>

BloodSpray::BloodSpray(int32_t x_, int32_t y_, int32_t vx_, int32_t vy_, int32_t scale_, int16_t count)
    : AnimatedObject(0)
{
    type = uint16_t(ObjectType::None);
    flags |= ObjectFlag::UpdateEnabled;
    x = x_ - 12 * 65536;
    y = y_ - 12 * 65536;
    scale = scale_;
    screenStartX = int16_t((x - gMapManager.cameraX) / 65536);
    screenStartY = int16_t((y - gMapManager.cameraY) / 65536);
    dropCount = initialDropCount = std::max<int16_t>(count, 0);
    randomIndex = uint8_t(gFrameCounter);
    ResourceHandle art = ResourceHeap_Find(kResourceTypeAnim, 366, 0, 0);
    drops.reset(new (std::nothrow) Drop[size_t(std::max<int16_t>(dropCount, 1))]);
    if (!art || !drops) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        ClearDrawableFlag();
        return;
    }
    if (!InitAnimation(308, 11, 7, art, 1, 1)) {
        return;
    }
    anim.flags |= AnimFlag::SemiTransparent | AnimFlag::RawTexture;
    anim.blendMode = 0;
    anim.layer = scale_ == 0x10000 ? 36 : 17;
    red = green = blue = 127;
    for (int16_t i = 0; i < dropCount; ++i) {
        Drop& d = drops[size_t(i)];
        d.x = screenStartX * 65536;
        d.y = screenStartY * 65536;
        const int32_t b1 = gRandomTable[randomIndex++];
        const int32_t b2 = gRandomTable[randomIndex++];
        // scale × (v + 1.3 × (b / 16 − 8))
        d.vx = Math_FixedMul(scale, vx_ + 85197 * (b1 / 16 - 8));
        d.vy = Math_FixedMul(scale, vy_ + 85197 * (b2 / 16 - 8));
        d.copy.source = &anim;
        d.copy.layer = anim.layer;
        d.copy.flags = SpriteCopyFlag::Drawn | SpriteCopyFlag::KeepSourceColour;
    }
}

void BloodSpray::Update()
{
    if (age > 0) {
        if (age > 5) {
            dropCount = int16_t(dropCount - 10);
        }
        if (dropCount <= 0) {
            dropCount = 0;
            flags |= ObjectFlag::Dead;
            return;
        }
        for (int16_t i = 0; i < dropCount; ++i) {
            Drop& d = drops[size_t(i)];
            d.vy += 117965; // 1.8
            d.vx = Math_FixedMul(d.vx, 0xE666);
            d.vy = Math_FixedMul(d.vy, 0xE666);
            d.x += d.vx;
            d.y += d.vy;
        }
    }
    ++age;
}

void BloodSpray::Render(uint32_t* orderingTable)
{
    if (!drops || !(anim.flags & AnimFlag::Visible) || !gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
        return;
    }
    int16_t left = 32767, top = 32767, right = -32768, bottom = -32768;
    anim.scale = scale;
    anim.colour[0] = anim.colour[1] = anim.colour[2] = 127;
    for (int16_t i = 0; i < dropCount; ++i) {
        Drop& d = drops[size_t(i)];
        const int32_t wx = d.x / 65536, wy = d.y / 65536;
        SpriteRect rect{};
        if (i == 0) {
            anim.Render(wx, wy, orderingTable, 0, 0);
            rect = anim.GetScreenRect();
        } else {
            d.copy.scale = scale;
            d.copy.Render(wx, wy, orderingTable, 0, 0);
            rect = d.copy.GetScreenRect();
        }
        left = std::min(left, rect.left);
        top = std::min(top, rect.top);
        right = std::max(right, rect.right);
        bottom = std::max(bottom, rect.bottom);
    }
    if (gCameraBackground && dropCount > 0) {
        gCameraBackground->MarkDirty(int16_t(left - 12), int16_t(top - 12), int16_t(right + 12),
                                     int16_t(bottom + 12));
    }
}
