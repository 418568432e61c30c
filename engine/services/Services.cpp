// The tables of the engine's calls into the subsystems above it, empty until game/ fills them.
#include "engine/services/FrontEndServices.h"
#include "engine/services/HeroServices.h"
#include "engine/services/MechanismServices.h"

MechanismServices gMechanismServices = {};
FrontEndServices gFrontEndServices = {};
HeroServices gHeroServices = {};

int16_t gAttractMode = 0;
int16_t gAttractChain = 0;
int16_t gDemoFromMenu = 0;
