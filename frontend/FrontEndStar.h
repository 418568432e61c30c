// The star of the menu's page changes, with the level, step and done flag the menu waits on. It stands in for
// the screen transitions' star until those exist: it grows and shrinks but draws nothing.
#pragma once

#include "engine/core/GameObject.h"

class FrontEndStar : public GameObject
{
public:
    FrontEndStar(int16_t layer, int16_t opening, int16_t destroyWhenDone, int16_t speed, int16_t blendMode);
    ~FrontEndStar() override;

    void Start(int16_t layer, int16_t opening, int16_t destroyWhenDone, int16_t speed);
    void Update() override;
    // Dead when the change leads into another area.
    void OnCameraChange() override;

    int16_t level = 0;
    int16_t step = 0;
    int16_t opening = 0;
    int16_t done = 0;
    int16_t destroyWhenDone = 0;
    int16_t stopped = 0;
    int16_t layer = 40;
    int16_t blendMode = 1;
};
