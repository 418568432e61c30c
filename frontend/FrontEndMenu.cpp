// The front-end menu: for now only the callback the demo player hands it.
#include "frontend/FrontEndMenu.h"

void FrontEnd_RegisterCallback(void (*)()) {}
