// The icon the game's saves carry into the pause menu's list of saves: a turning green gem in three frames.
#pragma once

#include "tools/mksample/SampleFiles.h"

#include <string>

// "SAVEICON.BAN" ('SvIc' 1).
bool SampleSaveIcon_Add(SampleFiles* out, std::string* error);
