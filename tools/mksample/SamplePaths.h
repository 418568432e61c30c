// The sample world's paths: the start level's front-end grid and the first mines path.
#pragma once

#include "tools/datakit/PathWriter.h"

// Level 0, path 1: the front end's cameras and the menu's records, no lines.
PathDescription SamplePath_Start();
// Level 1, path 1: four cameras in a row over one floor with walls at the ends, a lever that works a door
// leading to a second door, a Tessuk at work and the hero's start; scaffolds to climb at the tunnel's end, a
// shaft up to a gallery of four cameras above it with a gap to jump, and a shaft down to the start.
PathDescription SamplePath_Mines();
