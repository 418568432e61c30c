// Developer overlay: without the developer keys its update only resets the line count.
#include "frontend/DevOverlay.h"

#include "engine/core/EngineCalls.h"

#include <new>

DevOverlay::DevOverlay() : GameObject(1, 0)
{
    type = uint16_t(ObjectType::DevOverlay);
    flags |= ObjectFlag::Persistent | ObjectFlag::UpdateWhenFrozen;
}

void DevOverlay::Update()
{
    textLines = 0;
    if (!EngineCall_DebugKeys()) {
        return;
    }
}

void DevOverlay_Create()
{
    new (std::nothrow) DevOverlay();
}

void DevOverlay_ClearWatches() {}
