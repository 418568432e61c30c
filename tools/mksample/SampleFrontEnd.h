// The front end's part of the sample world: its art in the start level's archive (and the pause menu's moods in
// the mines), and the closing credits' archive (level 16) whose cameras the credits roll shows.
#pragma once

#include "tools/mksample/SampleFiles.h"

#include <string>
#include <vector>

// Adds the front end's files to the start level's, in place of earlier ones of the same name.
bool SampleFrontEnd_StartLevel(SampleFiles* files, std::string* error);
// Adds the pause menu's moods to the mines level's files.
bool SampleFrontEnd_Mines(SampleFiles* files, std::string* error);
// "cr.lvl": the credits' path bundle (path 1 with 36 cameras, path 2 with 22), a picture for each camera, and the
// start level's sound files under the credits' bank names.
bool SampleFrontEnd_CreditsArchive(const SampleFiles& startSound, std::vector<uint8_t>* out, std::string* error);
