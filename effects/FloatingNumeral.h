// A digit (or the extra symbol) drawn with glowing line segments: a rising numeral brightens, floats 20 units up
// and fades; a hovering one circles its point with a pulsing brightness until its owner removes it.
// gRisingNumeralCount counts the rising numerals alive.
#pragma once

#include "PSXEmu/LIBGPU.h"
#include "engine/core/GameObject.h"

#include <array>
#include <cstdint>

struct NumeralSegment
{
    int8_t x0, y0, x1, y1;
};

struct NumeralShape
{
    uint8_t count;
    std::array<NumeralSegment, 6> segments;
};

// Segments in pixels around the numeral's screen point (y downwards); shape 10 is the extra symbol.
extern const std::array<NumeralShape, 11> NumeralShapes;

class FloatingNumeral : public GameObject
{
public:
    // x, y: 16.16; a shape outside 0-9 becomes 10.
    FloatingNumeral(int32_t x, int32_t y, int16_t layer, int16_t shape, int16_t rising);
    ~FloatingNumeral() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override { flags |= ObjectFlag::Dead; }

    int32_t startX = 0;
    int32_t startY = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t vx = 0;
    int32_t vy = 0;
    int16_t layer = 0;
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
    int16_t shape = 0;
    uint16_t state = 0; // 0 hovering, 1 rising, 2 fading
    int16_t rising = 0;

private:
    struct Prims
    {
        LineG lines[6];
        TPagePrim mode;
    };
    Prims* prims_ = nullptr; // one per buffer set, in the arena
    bool onDrawList_ = false;
};

extern int16_t gRisingNumeralCount;
