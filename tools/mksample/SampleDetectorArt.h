// The motion detector's art, carried by the welcome robot and hung on its own: the lamp's red flare
// ("MFLARE.BAN", 'Anim' 6002) and the beam it sweeps ("MOTION.BAN", 'Anim' 6001).
#pragma once

#include "tools/mksample/SampleFiles.h"

#include <string>

bool SampleDetectorArt_Add(SampleFiles* out, std::string* error);
