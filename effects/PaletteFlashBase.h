// Base of the palette flashes: the two operations each flash defines after the object ones.
#pragma once

#include "engine/core/GameObject.h"

#include <cstdint>

class PaletteFlashBase : public GameObject
{
public:
    PaletteFlashBase() : GameObject(1, 0) {}

    // Ends the flash at once: the target restored (and hit when the flash says so), the flash dead.
    virtual void Finish() = 0;
    // Counting from the last transfer down, the index + 1 of the first that exists and is done; 0 when none.
    virtual int16_t FillFinished() const = 0;
};
