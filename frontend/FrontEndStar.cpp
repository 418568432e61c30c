// The page-change star: level 0-255 moved by the step each update.
#include "frontend/FrontEndStar.h"

#include "engine/sound/Sound.h"
#include "engine/world/MapManager.h"

#include <algorithm>

// Moves a level between 0 and 255 for a page change: Start sets the direction and clears done,
// Update adds the signed step and sets done at the far end, where a star told to do so marks
// itself dead.
FrontEndStar::FrontEndStar(int16_t layer_, int16_t opening_, int16_t destroyWhenDone_, int16_t speed,
                           int16_t blendMode_)
    : GameObject(1, 0)
{
    type = uint16_t(ObjectType::ScreenTransition);
    blendMode = blendMode_;
    level = opening_ ? 0 : 255;
    Start(layer_, opening_, destroyWhenDone_, speed);
}

FrontEndStar::~FrontEndStar() = default;

void FrontEndStar::Start(int16_t layer_, int16_t opening_, int16_t destroyWhenDone_, int16_t speed)
{
    // The level is left as it stands, so a restarted star goes on from there.
    layer = layer_;
    opening = opening_;
    destroyWhenDone = destroyWhenDone_;
    done = 0;
    stopped = speed == 0;
    step = int16_t(opening ? speed : -speed);
    if (opening) {
        Sfx_Play(7, 127, 0x10000);
    }
}

void FrontEndStar::Update()
{
    if (done || stopped) {
        return;
    }
    // The clamp makes the end tests exact: 250 plus 16 gives 255.
    level = int16_t(std::clamp(level + step, 0, 255));
    if ((opening && level == 255) || (!opening && level == 0)) {
        done = 1;
        if (destroyWhenDone) {
            flags |= ObjectFlag::Dead;
        }
    }
}

void FrontEndStar::OnCameraChange()
{
    if (gMapManager.GetNextAreaId() != gMapManager.areaId) {
        flags |= ObjectFlag::Dead;
    }
}
