// The front-end menu (its globals shared with the engine are in engine/services/FrontEndServices.h).
#pragma once

#include "engine/services/FrontEndServices.h"

// Takes a callback and does nothing with it.
void FrontEnd_RegisterCallback(void (*callback)());

// What the controls pages do when they are left; both write the settings file "kiv2.ini".
// Controller choice confirmed: that controller kind is taken, its names rebuilt and the file written.
void FrontEnd_ConfirmControllerChoice(int32_t choice);
// Key assignment left with Back: the file written.
void FrontEnd_LeaveKeyAssignment();
