// Watches the active pad for the secret button sequences.
#pragma once

#include "engine/core/GameObject.h"

class CheatWatcher : public GameObject
{
public:
    CheatWatcher();
    ~CheatWatcher() override;

    void Update() override;
    void OnCameraChange() override {}

    int16_t sequencePosition = 0;
};
