// The sample mines' welcome: a rolling greeter robot at the entrance, the rescue tally and a bar meter over the
// lever drawn with the LCD font, and a brew machine before the guard's camera, with their art and the font.
#pragma once

#include "tools/mksample/SampleFiles.h"

#include <string>

struct PathDescription;

void SampleWelcome_AddRecords(PathDescription* path);
bool SampleWelcome_AddArt(SampleFiles* out, std::string* error);
