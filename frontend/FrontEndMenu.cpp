// Front-end menu globals shared with the engine core.
#include "frontend/FrontEndMenu.h"

int16_t gAttractChain = 0;
int16_t gDemoFromMenu = 0;

void FrontEnd_RegisterCallback(void (*)()) {}
