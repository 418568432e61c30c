// Ring emitters: a firing releases exactly one ring and four sparks; the sounds come 4 frames apart with falling
// volume and rising pitch; back to idle at the firing animation's last frame.
#include "effects/RingEmitter.h"

#include "effects/RingWave.h"
#include "effects/Spark.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/sound/Sound.h"

#include <new>

// Indexed by orientation; the sound counts 1, 2 and 3 set how long each run lasts.
const RingEmitterRow kRingEmitterRows[3] = {
    {20300, 20440, 1, -35, 36, 18 * 65536},
    {20428, 20372, 2, -4, 24, 14 * 65536},
    {20312, 20324, 3, 37, 32, 12 * 65536},
};

RingEmitter::RingEmitter(uint16_t orientation_, int32_t x_, int32_t y_, int32_t scale_) : AnimatedObject(0)
{
    type = uint16_t(ObjectType::RingEmitter);
    orientation = orientation_ < 3 ? orientation_ : 0;
    x = x_;
    y = y_;
    scale = scale_;
    ResourceHandle art = AttachResource(kResourceTypeAnim, 2005);
    if (!InitAnimation(kRingEmitterRows[orientation].idleFrames, 49, 46, art, 1, 1)) {
        return;
    }
    renderFlags &= int16_t(~kRenderTintByShadowZones);
    anim.layer = 36;
}

// Arms the firing; the ring, the sparks and the sounds come from the next Update. A soundTimer of
// 0 makes the first sound due at once.
void RingEmitter::Fire()
{
    if (firing) {
        return;
    }
    firing = 1;
    ringsLeft = 1;
    soundTimer = 0;
    soundsLeft = kRingEmitterRows[orientation].sounds;
    anim.SetAnimation(kRingEmitterRows[orientation].firingFrames, nullptr);
}

void RingEmitter::Update()
{
    const RingEmitterRow& row = kRingEmitterRows[orientation];
    // Sits ahead of the firing test, so a run of sounds can outlast the animation. The count drops
    // before use: orientation 2 passes 90, 60, 30 with 0, 128, 256 as n goes 2, 1, 0.
    if (soundsLeft > 0 && gFrameCounter >= soundTimer) {
        const int16_t n = --soundsLeft;
        soundTimer = gFrameCounter + 4;
        if (orientation == 0) {
            Sfx_Play(46, 0, 0x10000);
        } else if (orientation == 1) {
            Sfx_PlayPitched(45, int16_t(45 * (n + 1)), int16_t(128 * (1 - n)), 0x10000);
        } else {
            Sfx_PlayPitched(44, int16_t(30 * (n + 1)), int16_t(128 * (2 - n)), 0x10000);
        }
    }
    if (!firing) {
        return;
    }
    // Counted down before anything is created, so a failed allocation loses that effect and is not
    // retried. Ring and sparks share one start point, the sparks scattered around it by whole
    // units.
    if (ringsLeft > 0) {
        --ringsLeft;
        const int32_t rx = x + row.offsetX * 65536, ry = y + row.offsetY * 65536;
        new (std::nothrow) RingWave(rx, ry, 37, row.bandWidth, 12 * 65536, 0);
        for (int i = 0; i < 4; ++i) {
            const int32_t sx = rx + Math_Random(-2, 2) * 65536;
            const int32_t sy = ry + Math_Random(-2, 2) * 65536;
            new (std::nothrow) Spark(sx, sy, scale);
        }
    }
    // Tested after the release, so even a very short animation gives its ring. Clearing firing
    // lets Fire work again.
    if (anim.state & AnimState::LastFrame) {
        anim.SetAnimation(row.idleFrames, nullptr);
        firing = 0;
    }
}
