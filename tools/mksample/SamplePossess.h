// A guard walked to its death: level 1, path 10, three cameras in the middle row of the small grid. The hero
// starts on a high ledge in camera 1, out of the guard's sight below him; his chant takes the guard over, and the
// guard walks into the gap right of its beat and falls to its death. Past the gap a checkpoint, then the gas
// room (cameras 2 and 3): its clock runs from the moment he comes in, and only the lever at the far end stops it.
#pragma once

#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleFiles.h"

#include <string>

namespace sample {

inline constexpr int kPossessPath = 10;
inline constexpr int kPossessCameras[] = {1, 2, 3};
inline constexpr int kPossessRow = 1;
inline constexpr int kPossessFloorY = 460;
inline constexpr int kPossessLedgeY = 360;
inline constexpr int kPossessLedgeRight = 140;
inline constexpr int kPossessGuardX = 220;
inline constexpr int kPossessGapLeft = 312, kPossessGapRight = 362;
inline constexpr int kPossessCheckpointX = 420;
inline constexpr int kPossessGasClockLeft = 560;
inline constexpr int kPossessLeverX = 1000;
inline constexpr int16_t kPossessGasStopSwitch = 100;
inline constexpr int kPossessGasDuration = 30 * 30;

} // namespace sample

// Level 1, path 10.
PathDescription SamplePossess_Path();
// The camera files of path 10.
bool SamplePossess_AddCameras(SampleFiles* out, std::string* error);
