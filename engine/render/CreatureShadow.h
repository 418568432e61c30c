// The shadow drawn under a creature or item on the floor below it: found by a cast down the collision lines,
// sized by the height above the floor and squeezed between the floor's edges.
#pragma once

#include "engine/core/Units.h"
#include "engine/render/SpriteAnim.h"
#include "engine/resources/ResourceHeap.h"

#include <cstdint>

class CreatureShadow
{
public:
    struct Flag
    {
        enum : uint16_t {
            FromBoxBottom = 0x0001, // cast from the bottom of the object's box instead of its position
            Enabled = 0x0002,
        };
    };

    // Binds frame set 240 of 'Anim' 2035; without that resource the shadow is never drawn.
    CreatureShadow();
    virtual ~CreatureShadow();
    CreatureShadow(const CreatureShadow&) = delete;
    CreatureShadow& operator=(const CreatureShadow&) = delete;

    // Finds the floor under the position (16.16) and sizes the shadow to the box (frame pixels).
    void Calculate(Fixed16 x, Fixed16 y, const int16_t box[4], int32_t scale, int16_t layer);
    void Render(uint32_t* orderingTable);

    int16_t screenRect[4] = {0, 0, 0, 0}; // left, top, right, bottom
    int32_t floorPoint[2] = {0, 0};
    int32_t scale = 0x10000;
    uint16_t flags = 0;
    SpriteAnim anim;

    // How often the owner asked (its tests look at them).
    int32_t calculations = 0;
    int32_t renders = 0;

private:
    ResourceHandle resource_ = nullptr;
    bool bound_ = false;
};
