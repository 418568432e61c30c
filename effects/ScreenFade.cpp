// Screen fades: the level steps each update and is drawn as grey in the fade's blend mode.
#include "effects/ScreenFade.h"

// One latch for every fade: any Start sets it again.
int32_t gFadeEndLatch = 0;

ScreenFade::ScreenFade(int16_t layer_, int16_t fadingOut_, int16_t destroyWhenDone_, int16_t speed,
                       int16_t blendMode_)
    : ScreenOverlay(layer_, blendMode_)
{
    type = uint16_t(ObjectType::ScreenTransition);
    fadeLevel = fadingOut_ ? 0 : 255;
    Start(layer_, fadingOut_, destroyWhenDone_, speed);
    red = green = blue = fadeLevel;
}

// Speed is a plain amount and the direction gives step its sign. Speed 0 holds the fade at its
// present level.
void ScreenFade::Start(int16_t layer_, int16_t fadingOut_, int16_t destroyWhenDone_, int16_t speed)
{
    layer = layer_;
    fadingOut = fadingOut_;
    destroyWhenDone = destroyWhenDone_;
    done = 0;
    stopped = speed == 0 ? 1 : 0;
    step = fadingOut_ ? speed : int16_t(-speed);
    gFadeEndLatch = 1;
}

void ScreenFade::Update()
{
    if (done || stopped) {
        return;
    }
    // Worked out in 32 bits and clamped, because Render tests for exactly 255 or 0: 250 + 8
    // becomes 255.
    int32_t next = int32_t(fadeLevel) + step;
    if (fadingOut && next > 255) {
        next = 255;
    } else if (!fadingOut && next < 0) {
        next = 0;
    }
    fadeLevel = int16_t(next);
}

void ScreenFade::Render(uint32_t* orderingTable)
{
    red = green = blue = fadeLevel;
    ScreenOverlay::Render(orderingTable);
    if ((fadingOut && fadeLevel == 255) || (!fadingOut && fadeLevel == 0)) {
        done = 1;
        // The first render at the end level uses up the latch, the next marks the fade dead.
        // Without destroyWhenDone it stays and keeps drawing that level.
        if (gFadeEndLatch > 0) {
            --gFadeEndLatch;
        } else if (destroyWhenDone) {
            flags |= ObjectFlag::Dead;
        }
    }
}
