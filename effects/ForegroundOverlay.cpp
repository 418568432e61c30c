// Foreground layer of a camera: keeps its 'FG1 ' block and lives as long as its camera.
#include "effects/ForegroundOverlay.h"

ForegroundOverlay::ForegroundOverlay(ResourceHandle block_) : GameObject(1, 0), block(block_)
{
    type = uint16_t(ObjectType::ForegroundOverlay);
}
