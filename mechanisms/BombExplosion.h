// The larger blast of the placed explosives (timed bomb, land mine, pattern mine): growing rectangles that hurt
// creatures of the bomb's own scale over its first four frames, debris and flashes, a mirrored copy, and the
// two bomb sounds in turn.
#pragma once

#include "engine/core/AnimatedObject.h"

class BombExplosion : public AnimatedObject
{
public:
    // x, y: the exploding object's position; scale: its scale (all 16.16).
    BombExplosion(int32_t x, int32_t y, int32_t scale);

    void Update() override;

    int32_t sourceScale = 0;

private:
    void Debris();
    void Hurt(int16_t halfWidth, int16_t halfHeight);
    void MirroredCopy();
};

// 0 at program start; alternates with every bomb blast, which plays sequence row 14 + the new value.
extern int16_t gBombSoundToggle;
