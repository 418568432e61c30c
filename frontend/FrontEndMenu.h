// The front-end menu (its globals shared with the engine are in engine/services/FrontEndServices.h).
#pragma once

#include "engine/services/FrontEndServices.h"

// Takes a callback and does nothing with it.
void FrontEnd_RegisterCallback(void (*callback)());
