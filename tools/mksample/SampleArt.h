// The sample world's sprite art: procedurally drawn animations written as resource files.
#pragma once

#include "tools/mksample/SampleFiles.h"

#include <string>

// The spotlit story stone's iris, for a level with such a stone.
bool SampleArt_Spotlight(SampleFiles* out, std::string* error);
// Files of the start level's archive: the front end's animations, the loading icon, the pause menu's moods and
// the hero's effects.
bool SampleArt_StartLevel(SampleFiles* out, std::string* error);
// Files of the first mines archive: door, lever and the hero's shadow.
bool SampleArt_Mines(SampleFiles* out, std::string* error);
