// A guard's beat of its own: level 1, path 9, three cameras in the middle row of the small grid. The hero
// starts in a dark recess at the left of camera 1; the guard walks its stretch of camera 1 to and fro between
// the bounds of its group, and a low dark passage along the floor lets the hero sneak past it into camera 2.
#pragma once

#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleFiles.h"

#include <string>

namespace sample {

inline constexpr int kBeatPath = 9;
inline constexpr int kBeatCameras[] = {1, 2, 3};
inline constexpr int kBeatRow = 1;
inline constexpr int kBeatFloorY = 460;
inline constexpr int kBeatLeftWallX = 20;
inline constexpr int kBeatRightWallX = 1105;
inline constexpr int kBeatGuardX = 200;
inline constexpr int kBeatBoundLeftX = 120;
inline constexpr int kBeatBoundRightX = 330;
inline constexpr int kBeatPassageRight = 700;

} // namespace sample

// Level 1, path 9.
PathDescription SampleGrel3_BeatPath();
// The camera files of path 9.
bool SampleGrel3_AddCameras(SampleFiles* out, std::string* error);
