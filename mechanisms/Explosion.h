// The blast of grenades, machines, bombs on the move, orbs, the mine car and creatures that blow up, big or
// small: it hurts the creatures of its layer in growing boxes over its first frames, throws debris and flashes
// the screen, and is gone when its animation ends (or the area changes). Blast_DamageCreaturesInRect is the
// hurt of the placed explosives and the fart cloud: by position and scale, on any layer.
#pragma once

#include "engine/core/AnimatedObject.h"

// A box of whole-unit offsets from an object's position, corners in any order.
struct BlastBox
{
    int16_t x1, y1, x2, y2;
};

class Explosion : public AnimatedObject
{
public:
    // x, y and scale 16.16 (0x10000 foreground, 0x8000 background); small non-zero for the small blast.
    Explosion(int32_t x, int32_t y, int32_t scale, uint16_t small);

    void Update() override;
    void OnCameraChange() override;
    // Hurts every creature of the explosion's layer whose box 1 meets the box, and a sleeping guard's record
    // that has not been made yet.
    void DamageInBox(BlastBox box);

    uint16_t small = 0;
    int32_t baseScale = 0;
    int32_t blastScale = 0;

private:
    void Debris();
    void OneShotCopy();
    BlastBox Scaled(int16_t halfWidth, int16_t up, int16_t down) const;
};

// Every creature whose whole-unit position lies in the box around the source (edges included) and whose
// scale times 2.75 is the source's scale is hurt with the source as attacker.
void Blast_DamageCreaturesInRect(AnimatedObject* source, BlastBox box);

// The art of the two blasts: 'Anim' id, frame table, largest frame.
struct BlastArt
{
    uint32_t animId;
    int32_t frameTable;
    int16_t width;
    int16_t height;
};
inline constexpr BlastArt kBigBlastArt{301, 51156, 202, 91};
inline constexpr BlastArt kSmallBlastArt{372, 14108, 99, 46};
inline constexpr BlastArt kBombBlastArt{300, 51588, 214, 49};

// Set while a rock fall runs: explosions then shake the screen quietly.
extern int16_t gRockFallActive;
