// Pause menu: a persistent object the frame loop updates after all others.
#include "frontend/PauseMenu.h"

#include "engine/core/Engine.h"
#include "engine/state/SaveFile.h"

PauseMenu* gPauseMenu = nullptr;

PauseMenu::PauseMenu() : GameObject(1, 0)
{
    type = uint16_t(ObjectType::PauseMenu);
    flags |= ObjectFlag::Persistent;
    gPauseMenu = this;
    gUpdateLastObject = this;
    SaveIcons_Alloc();
}

PauseMenu::~PauseMenu()
{
    if (gPauseMenu == this) {
        gPauseMenu = nullptr;
    }
    if (gUpdateLastObject == this) {
        gUpdateLastObject = nullptr;
    }
}
