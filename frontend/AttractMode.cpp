// The front end's attract-demo flag.
#include "frontend/AttractMode.h"

int16_t gAttractMode = 0;
