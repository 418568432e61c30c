// The sample mines' listening worker: a scrubber in camera 4, by the lever, who stops to listen when the hero
// greets it, follows him along the tunnel when told, waits when told, and pulls the lever when told to work.
// And the tortured worker: a worker kneeling behind an electric wall, crying, shocked now and then.
#pragma once

#include "tools/mksample/SampleFiles.h"

#include <string>

struct PathDescription;

void SampleTessuk2_AddRecords(PathDescription* path);
// The tortured worker kneeling on the floor at x, with the switches that free and kill him.
void SampleTessuk2_AddTortured(PathDescription* path, int x, int floorY, int16_t releaseSwitch, int16_t killSwitch);
// "TSKTORT.BAN" (518: held, released, dying), "TEARS.BAN" (375) and "ELECWALL.BAN" (6000).
bool SampleTessuk2_AddArt(SampleFiles* out, std::string* error);
