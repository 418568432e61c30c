// Base of the full-frame overlays: one flat 640 x 240 rectangle at a layer, semi-transparent in a blend mode.
// Each subclass sets the colour; a black semi-transparent overlay draws nothing.
#pragma once

#include "PSXEmu/LIBGPU.h"
#include "engine/core/GameObject.h"

#include <cstdint>

class ScreenOverlay : public GameObject
{
public:
    // Joins gObjectList and gDrawList; marks itself failed and dead when its primitives cannot be made.
    ScreenOverlay(int16_t layer, int16_t blendMode);
    ~ScreenOverlay() override;

    void Render(uint32_t* orderingTable) override;

    int16_t level = 0;
    int16_t path = 0;
    int16_t layer = 0;
    int16_t blendMode = 0;
    int16_t red = 0;
    int16_t green = 0;
    int16_t blue = 0;
    uint16_t semiTransparent = 1;

private:
    struct Prims
    {
        TileP tile;
        TPagePrim mode;
    };
    Prims* prims_ = nullptr; // one per buffer set, in the arena where the ordering table can link them
    bool onDrawList_ = false;
};
