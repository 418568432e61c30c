// A handful of pieces (rubble, sticks or glowing sparks) flying out in three dimensions from a point and
// bouncing off a plane in front of the screen; the first piece in view is the object's own sprite, the others
// sprite copies of it. Lives 91 frames.
#pragma once

#include "engine/core/AnimatedObject.h"
#include "engine/render/SpriteCopy.h"

#include <cstdint>
#include <memory>

enum class DebrisKind : uint16_t {
    Debris = 0,
    Sticks = 1,
    WhiteSparks = 2,
    OrangeSparks = 3,
    None = 4, // no sprite: the pieces fly and sound, nothing is drawn
    GreenSparks = 5,
    GreySparks = 6,
};

class DebrisBurst : public AnimatedObject
{
public:
    // x, y: 16.16; counts above 5 are halved; spread is clamped to 1-13.
    DebrisBurst(int32_t x, int32_t y, int16_t pieceCount, int32_t scale, DebrisKind kind, uint16_t spread);

    void Update() override;
    void Render(uint32_t* orderingTable) override;

    struct Piece
    {
        int32_t x, y, z; // 16.16
        int32_t vx, vy, vz;
        SpriteCopy copy;
    };

    DebrisKind kind = DebrisKind::Debris;
    uint16_t spread = 1;
    int16_t pieceCount = 0;
    int32_t endFrame = 0;
    std::unique_ptr<Piece[]> pieces;
};
