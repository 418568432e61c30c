// Front-end menu globals shared with the engine core.
#include "frontend/FrontEndMenu.h"

#include "engine/Controls.h"

#include <cstdio>

int16_t gAttractChain = 0;
int16_t gDemoFromMenu = 0;

void FrontEnd_RegisterCallback(void (*)()) {}

namespace {

void SaveSettings()
{
    if (!Controls_SaveSettings()) {
        std::fprintf(stderr, "%s cannot be written: the controls stay as they are only until the game ends\n",
                     kSettingsFileName);
    }
}

} // namespace

void FrontEnd_ConfirmControllerChoice(int32_t choice)
{
    gControllerKind = choice;
    Controls_BuildBindingNames();
    SaveSettings();
}

void FrontEnd_LeaveKeyAssignment()
{
    SaveSettings();
}
