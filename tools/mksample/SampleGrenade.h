// The sample world's grenade place and rock target: the grenade, the grenade machine's lamp and throwing arm
// drawn by code with the bundles their records load, and in the gallery's right end a grenade machine with a
// guard asleep in front of it: a rock thrown near him wakes him, the machine's lit grenade blows him up.
#pragma once

#include "tools/mksample/SampleFiles.h"

#include <string>

struct PathDescription;

// Where they are (world units on the gallery floor of the first mines path, camera 11), and how long after the
// camera is shown the guard sleeps through any noise.
inline constexpr int kSampleMachineLeft = 1900;
inline constexpr int kSampleSleeperX = 1948; // where the machine's grenade comes to rest
inline constexpr int kSampleSleeperSoundFrames = 300;

// "GRENADE.BAN" ('Anim' 6005), "GMACHINE.BND" ('Anim' 6008 the lamp, 6009 the arm) and "GTHROW.BND" (the hero's
// pick-up and throw sets taken from the files already in out, with the grenade).
bool SampleGrenade_Add(SampleFiles* out, std::string* error);
void SampleGrenade_AddRecords(PathDescription* path);
