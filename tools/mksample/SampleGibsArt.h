// The sample world's body parts drawn by code: the hero's, the Grel's and the metal scraps of machines, each a
// torso, a limb and a head (or plate, bolt and cog) tumbling through their frames at the offsets the parts read.
#pragma once

#include "tools/mksample/SampleFiles.h"

#include <string>

// "KIVBLOW.BAN" (25), "GRLBLOW.BAN" (423), "METAL.BAN" (365).
bool SampleGibsArt_Add(SampleFiles* out, std::string* error);
