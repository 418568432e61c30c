// One shot of a guard's gun, a hit-scan object: its one update finds what the shot hits (the nearest suitable
// creature or a wall in the way), tells the creature through TakeDamage, makes sparks and sounds, and ends.
#pragma once

#include "engine/core/GameObject.h"

#include <cstdint>

class Creature;
struct CollisionLine;

// The Grel's motion in which it is blown apart: no shot hits it then.
inline constexpr int16_t kGrelBlownApartMotion = 37;

class Bullet : public GameObject
{
public:
    // Kinds 0 and 2 shoot along the shooter's plane from x to x + range; kinds 1 and 3 from the background into
    // the foreground. Kinds 0 and 1 also hit other guards. ignored is passed as 0 by every caller.
    Bullet(Creature* shooter, int16_t kind, int32_t x, int32_t y, int32_t range, int32_t ignored, int32_t scale,
           int16_t aimOffset);

    void Update() override;
    // The nearest accepted creature whose box meets the rectangle (whole units, edges included), or null.
    Creature* FindTarget(int32_t left, int32_t top, int32_t right, int32_t bottom) const;

    int16_t kind = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t range = 0;
    CollisionLine* line = nullptr;
    int16_t level = 0;
    int16_t path = 0;
    int32_t scale = 0x10000;
    Creature* shooter = nullptr;
    int16_t aimOffset = 0;

private:
    int32_t shooterId_ = -1;
    int16_t shooterLayer_ = 1;

    void ShootIntoForeground();
    void ShootAlongPlane();
    // TakeDamage on the target; true when it counts as hit (and then the hit sounds are played).
    bool Hit(Creature* target, int16_t volume);
};
