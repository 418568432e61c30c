// One-shot animation at a point, moving and growing, and the spawners of the common flashes, flares and sparks.
#pragma once

#include "engine/core/AnimatedObject.h"

#include <cstddef>
#include <new>

class EffectAnimation : public AnimatedObject
{
public:
    // x, y: 16.16; the animation's frame table, largest width and height, and its 'Anim' block (kept with a
    // reference while the effect lives). Marks itself dead when the animation cannot be set up.
    EffectAnimation(int32_t x, int32_t y, int32_t frameTable, int16_t width, int16_t height, ResourceHandle anim);

    // Moves and grows; dies in the update that shows the last frame, so that frame is drawn at most once.
    void Update() override;

    // Effects are made and freed every few frames: their storage is recycled.
    static void* operator new(size_t size);
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* p, size_t size) noexcept;

    int32_t scaleVelocity = 0;
};

// The spawners find their 'Anim' without a reference; when it is not loaded the effect dies at once, undrawn.
// Each returns the effect (null only when it could not be allocated) and spares it the shadow-zone tint.
EffectAnimation* Effect_SpawnMuzzleFlash(int32_t x, int32_t y, int16_t flip, int32_t scale);
EffectAnimation* Effect_SpawnShotFlash(int32_t x, int32_t y, int32_t scale);
// layer 0: 36 at scale 1.0, else 17.
EffectAnimation* Effect_SpawnColouredFlare(int32_t x, int32_t y, int32_t vx, int32_t vy, int32_t scale, int16_t layer,
                                           uint8_t red, uint8_t green, uint8_t blue);
EffectAnimation* Effect_SpawnFlare(int32_t x, int32_t y, int32_t scale, int16_t layer);
EffectAnimation* Effect_SpawnDimFlare(int32_t x, int32_t y, int32_t scale, int16_t layer);
// Drawn at twice the scale; layer 39 at scale 1.0, else 17. Also the flash that hides objects before a movie.
GameObject* Effect_SpawnFlash(int32_t x, int32_t y, int32_t scale);
// count sparks in a column around the point (0, -6, +6, -12 ... units), drifting, growing and flipped at random.
void Effect_SpawnSparkSpray(int32_t x, int32_t y, int32_t scale, int16_t count, uint8_t red, uint8_t green,
                            uint8_t blue);
