// The object that plays the demo of a demo level and returns to the front end when it ends.
#pragma once

#include "engine/core/GameObject.h"

class DemoPlayer : public GameObject
{
public:
    DemoPlayer();
    ~DemoPlayer() override;

    void Update() override;
    // The player outlives the camera and path changes its demo makes.
    void OnCameraChange() override {}

    ResourceHandle demo = nullptr;
};

extern DemoPlayer* gDemoPlayer;
