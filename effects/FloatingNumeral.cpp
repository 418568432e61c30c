// Floating numerals: the shapes, the rise and fade or the hover, and the count of rising ones.
#include "effects/FloatingNumeral.h"

#include "PSXEmu/Arena.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/world/MapManager.h"

#include <cstring>

// Draws a digit or symbol as blended line strokes and moves it through a small state machine. The
// constructor picks the shape and starting state and builds two primitive sets, one per display
// buffer. Update changes only position, colour and state, and Render turns those into lines in the
// current buffer's set. The count below is raised in the constructor and lowered in the
// destructor, both judged by `rising`, so that field must not change in between.
int16_t gRisingNumeralCount = 0;

// A shape may have at most six strokes, as a primitive set holds six lines. In 0 the top stroke
// ends at (3, -4) and the right side starts at (3, -3), so additive blending does not light the
// corner twice.
const std::array<NumeralShape, 11> NumeralShapes = {{
    {4, {{{-3, -4, 3, -4}, {3, -3, 3, 3}, {3, 4, -3, 4}, {-3, 3, -3, -3}}}},
    {1, {{{2, -4, 2, 4}}}},
    {5, {{{-5, -4, 5, -4}, {5, -3, 5, -1}, {5, 0, -5, 0}, {-5, 1, -5, 3}, {-5, 4, 5, 4}}}},
    {4, {{{-5, -4, 5, -4}, {5, -3, 5, 3}, {5, 4, -5, 4}, {-4, 0, 4, 0}}}},
    {3, {{{-5, -4, -5, -1}, {-5, 0, 4, 0}, {5, -4, 5, 4}}}},
    {5, {{{5, -4, -5, -4}, {-5, -3, -5, -1}, {-5, 0, 5, 0}, {5, 1, 5, 3}, {5, 4, -5, 4}}}},
    {5, {{{5, -4, -5, -4}, {-5, -3, -5, 3}, {-5, 4, 5, 4}, {5, 3, 5, 1}, {5, 0, -4, 0}}}},
    {2, {{{-5, -4, 5, -4}, {5, -3, 0, 4}}}},
    {5, {{{-5, -4, 5, -4}, {5, -3, 5, 3}, {5, 4, -5, 4}, {-5, 3, -5, -3}, {-4, 0, 4, 0}}}},
    {4, {{{5, 4, 5, -3}, {5, -4, -5, -4}, {-5, -3, -5, -1}, {-5, 0, 4, 0}}}},
    {6, {{{-3, -2, -5, 0}, {-5, 1, -3, 3}, {-2, 3, 2, -2}, {3, -2, 5, 0}, {5, 1, 3, 3}, {2, 3, -2, -2}}}},
}};

FloatingNumeral::FloatingNumeral(int32_t x_, int32_t y_, int16_t layer_, int16_t shape_, int16_t rising_)
    : GameObject(1, 0), startX(x_), startY(y_), x(x_), y(y_), layer(layer_), rising(rising_)
{
    type = uint16_t(ObjectType::FloatingNumeral);
    flags |= ObjectFlag::UpdateEnabled;
    shape = (shape_ < 0 || shape_ > 9) ? int16_t(10) : shape_;
    if (rising) {
        state = 1;
        vy = -45875;
        ++gRisingNumeralCount;
    }
    prims_ = Arena_As<Prims>(Arena_Alloc(uint32_t(2 * sizeof(Prims)), 16));
    onDrawList_ = gDrawList && gDrawList->Push(this);
    // The destructor undoes the count and the list entry of a failed numeral too, through `rising`
    // and `onDrawList_`.
    if (!prims_ || !onDrawList_) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    flags |= ObjectFlag::Drawable;
    std::memset(prims_, 0, 2 * sizeof(Prims));
    for (int b = 0; b < 2; ++b) {
        for (LineG& line : prims_[b].lines) {
            line.tag.length = 4;
            line.v[0].c.code = 0x50 | kPrimSemi;
        }
        SetTPagePrim(&prims_[b].mode, 1, 0, MakeTPage(0, 1, 0, 0));
    }
}

FloatingNumeral::~FloatingNumeral()
{
    if (onDrawList_ && gDrawList) {
        gDrawList->Remove(this);
    }
    if (rising) {
        --gRisingNumeralCount;
    }
    Arena_Free(Arena_AddrOf(prims_));
}

void FloatingNumeral::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    // Tested after the reset event, so a reset still ends a frozen numeral.
    if (gFreezeCounter != 0) {
        return;
    }
    switch (state) {
    case 0: {
        const int32_t a = (gFrameCounter * 2) & 0xFF;
        x = startX - Math_Cos(a) * 12;
        y = startY + Math_Sin(a) * 12;
        // Swings 48 either side of 80, from 32 to 128.
        const int32_t level = int32_t(int64_t(Math_Cos((gFrameCounter * 3) & 0xFF)) * 48 / 65536) + 80;
        red = green = blue = uint16_t(level);
        break;
    }
    case 1:
        // At about 0.7 units a frame, 29 moves pass the 20-unit mark; the next update only
        // switches state. The colour reached its peak of 70, 90, 20 after five updates.
        if (y < startY - 20 * 65536) {
            state = 2;
            break;
        }
        if (red < 70 && green < 90 && blue < 20) {
            red = uint16_t(red + 14);
            green = uint16_t(green + 18);
            blue = uint16_t(blue + 4);
        }
        x += vx;
        y += vy;
        break;
    default:
        // From 70, 90, 20, ten steps of 7, 9 and 2 bring the channels to zero together, so the
        // unsigned values do not wrap.
        if (red < 7 && green < 7 && blue < 7) {
            flags |= ObjectFlag::Dead;
            break;
        }
        red = uint16_t(red - 7);
        green = uint16_t(green - 9);
        blue = uint16_t(blue - 2);
        x += vx;
        y += vy;
        break;
    }
}

void FloatingNumeral::Render(uint32_t* orderingTable)
{
    if (!prims_ || !orderingTable) {
        return;
    }
    Prims& p = prims_[gDisplayBuffers.currentBuffer & 1];
    const int32_t cameraX = gMapManager.cameraX / 65536;
    const int32_t cameraY = gMapManager.cameraY / 65536;
    // 23 world units span 40 pixels, and adding 11 before the division rounds: 100 units give 4011
    // / 23 = 174. The product needs 64 bits.
    const int32_t px = int32_t(((int64_t(x) - int64_t(cameraX) * 65536) * 40 + 11 * 65536) / 23 / 65536);
    const int32_t py = y / 65536 - cameraY;
    const NumeralShape& s = NumeralShapes[size_t(shape)];
    for (int i = 0; i < s.count; ++i) {
        const NumeralSegment& seg = s.segments[size_t(i)];
        LineG& line = p.lines[i];
        line.v[0].p = {int16_t(px + seg.x0), int16_t(py + seg.y0)};
        line.v[1].p = {int16_t(px + seg.x1), int16_t(py + seg.y1)};
        for (int k = 0; k < 2; ++k) {
            line.v[k].c.r = uint8_t(red);
            line.v[k].c.g = uint8_t(green);
            line.v[k].c.b = uint8_t(blue);
        }
        AddPrimToList(orderingTable + layer, &line);
    }
    // Linked after the lines so that it is drawn before them and its additive blend mode applies
    // to them.
    AddPrimToList(orderingTable + layer, &p.mode);
    if (gCameraBackground) {
        gCameraBackground->MarkDirty(int16_t(px - 8), int16_t(py - 8), int16_t(px + 8), int16_t(py + 8));
    }
}
