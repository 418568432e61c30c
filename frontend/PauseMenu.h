// The pause menu: made once by the hero-start record; so far it only exists and is updated last.
#pragma once

#include "engine/core/GameObject.h"

class PauseMenu : public GameObject
{
public:
    PauseMenu();
    ~PauseMenu() override;
};

// Non-null while the pause menu exists.
extern PauseMenu* gPauseMenu;
