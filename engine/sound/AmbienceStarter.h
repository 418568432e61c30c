// Starts the level's ambience one frame after a level change and remembers it for pausing and resuming.
#pragma once

#include <cstdint>

#include "engine/core/GameObject.h"

class AmbienceStarter : public GameObject
{
public:
    explicit AmbienceStarter(int16_t row); // gCurrentAmbience becomes -1 at once
    // Plays the row (not on the start screen's camera 10), records it, and ends.
    void Update() override;

    int16_t row = -1;
};
