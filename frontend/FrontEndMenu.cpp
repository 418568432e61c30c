// The front-end menu: for now only the callback the demo player hands it.
#include "frontend/FrontEndMenu.h"

#include "engine/input/Controls.h"

#include <cstdio>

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
