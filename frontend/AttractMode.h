// The front end's attract-demo flag, read by the engine core.
#pragma once

#include <cstdint>

// Set while the attract demos run: archives are also tried with the prefix "ATTRACT", no hero or pause menu is
// made, and the demo player's record makes its object.
extern int16_t gAttractMode;
