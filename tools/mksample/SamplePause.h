// The pause menu's sample art: the hero's face as the status page shows his mood.
#pragma once

#include "tools/mksample/SampleFiles.h"

#include <string>

// "EMOHAP.BAN" ('Anim' 201), "EMOANGRY.BAN" (202) and "EMONORM.BAN" (203): one face each, 54 x 47.
bool SamplePause_Add(SampleFiles* out, std::string* error);
