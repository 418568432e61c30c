// Sparks: a random size and delay, then drag, gravity and jitter from the random table.
#include "effects/Spark.h"

#include "engine/core/Math.h"

Spark::Spark(int32_t x_, int32_t y_, int32_t scale_) : AnimatedObject(0)
{
    type = uint16_t(ObjectType::Spark);
    flags |= ObjectFlag::UpdateEnabled;
    x = x_;
    y = y_;
    const int32_t r = gRandomTable[gRandomIndex++];
    // scale × (0.7 + (r mod 6) / 10)
    scale = int32_t(int64_t(scale_) * (7 + r % 6) / 10);
    startDelay = int16_t(Math_Random(0, 16));
    vx = Math_Random(-8, 8) * 65536;
    vy = Math_Random(-6, -3) * 65536;
    renderFlags &= int16_t(~kRenderTintByShadowZones);
    ResourceHandle art = ResourceHeap_Find(kResourceTypeAnim, 314, 0, 0);
    if (!InitAnimation(808, 19, 11, art, 1, 1)) {
        return;
    }
    anim.layer = 37;
    anim.blendMode = 1;
    anim.flags = uint16_t((anim.flags | AnimFlag::SemiTransparent) & ~AnimFlag::RawTexture);
    red = green = blue = 80;
}

void Spark::Update()
{
    // The delay only restarts the animation when it runs out: the spark drifts and falls from the start.
    if (startDelay > 0 && --startDelay == 0) {
        anim.SetAnimation(808, nullptr);
        startDelay = -1;
    }
    vy += 52429; // 0.8
    vx = int32_t(int64_t(vx) * 58982 / 65536); // 0.9
    vy = int32_t(int64_t(vy) * 58982 / 65536);
    const int32_t r1 = gRandomTable[gRandomIndex++];
    const int32_t r2 = gRandomTable[gRandomIndex++];
    vx += (r1 - 127) * 65536 / 64;
    vy += (r2 - 127) * 65536 / 64;
    x += vx;
    y += vy;
    if (!gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
        flags |= ObjectFlag::Dead;
    }
}
