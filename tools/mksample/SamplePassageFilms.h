// The short films of the mines' door changes, made by the movie encoder: the walk through the rock behind a door.
#pragma once

#include "tools/mksample/SampleFiles.h"

#include <string>
#include <vector>

// "MIMV02" the passage (lamps going by in the dark), "MIMV03" the stair (steps coming down at him), "MIMV04" the
// light ahead (the tunnel's mouth growing). 320x240, 15 fps, 15 frames each, with a footfall on every fourth frame.
std::vector<std::string> SamplePassageFilms_Stems();
SampleFile SamplePassageFilms_Make(const std::string& stem);
