// One foreground layer of the current camera, made from an 'FG1 ' block of its file (it draws nothing yet).
#pragma once

#include "engine/core/GameObject.h"

class ForegroundOverlay : public GameObject
{
public:
    explicit ForegroundOverlay(ResourceHandle block);

    ResourceHandle block = nullptr;
};
