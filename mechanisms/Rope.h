// A hanging rope drawn as a column of copies of one small frame, from its y (the lowest segment) up to its top
// and clipped to its top and bottom. Pull rings and lifts own ropes: they move y, top and bottom and end it.
#pragma once

#include "engine/core/AnimatedObject.h"

#include <cstdint>

class SpriteCopy;
struct PolyFT4;

// The frame a thread is drawn with: its 'Anim', frame set and box, the animation layer near and far.
struct RopeArt
{
    uint32_t animId;
    int32_t set;
    int16_t width, height;
    int16_t nearLayer, farLayer;
};

class Rope : public AnimatedObject
{
public:
    // x whole units; top and bottom whole units; scale 16.16 (full scale, or any other for the far layer).
    Rope(int16_t x, int16_t top, int16_t bottom, int32_t scale);
    Rope(int16_t x, int16_t top, int16_t bottom, int32_t scale, const RopeArt& art);
    ~Rope() override;

    void Render(uint32_t* orderingTable) override;

    uint16_t segmentCount = 0;
    int16_t segmentHeight = 15;
    SpriteCopy* segments = nullptr; // null when it could not be had: the rope draws nothing
    int16_t ropeX = 0;
    int16_t top = 0;
    int16_t bottom = 0;
    int16_t reach = 375; // drawn while its x lies from the camera's x to this many units right of it
};

// Clips a drawn segment's quad to the screen rows top..bottom, moving its texture rows along.
void Rope_ClipQuad(PolyFT4* quad, int16_t top, int16_t bottom);
