// Screen flashes: the colour for a frame count, drawn through the overlay base.
#include "effects/ScreenFlash.h"

#include "engine/core/Engine.h"

ScreenFlash::ScreenFlash(int16_t layer_, int16_t red_, int16_t green_, int16_t blue_, int16_t, int16_t blendMode_,
                         int16_t frames)
    : ScreenOverlay(layer_, blendMode_)
{
    type = uint16_t(ObjectType::ScreenFlash);
    red = int16_t(red_ & 0xFF);
    green = int16_t(green_ & 0xFF);
    blue = int16_t(blue_ & 0xFF);
    endFrame = gFrameCounter + frames;
}

void ScreenFlash::Update()
{
    if (gFrameCounter >= endFrame) {
        flags |= ObjectFlag::Dead;
    }
}
