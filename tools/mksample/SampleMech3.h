// The sample mines' workshop (level 1, path 3): a lever that opens a door to the far end of the workshop and a
// door back, a well that throws the hero up onto a ledge, an express well that carries him from the far end back
// to the first camera, a door from the deep mine, and a work wheel whose switch fades the screen and changes to
// the guard's beat, the mines' path 9.
#pragma once

#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleFiles.h"

#include <string>

namespace sample {

// Cameras 1-3 in the middle row of its 3 x 3 grid, one floor, a wall at each end.
inline constexpr int kShopPath = 3;
inline constexpr int kShopCameras[] = {1, 2, 3};
inline constexpr int kShopRow = 1;
inline constexpr int kShopFloorY = 460;
inline constexpr int kShopLeftWallX = 20;
inline constexpr int kShopRightWallX = 1105;
inline constexpr int kShopStartX = 70;        // camera 1
inline constexpr int kShopLeverX = 187;       // camera 1: its plates 50 and 100 from the entry door
inline constexpr int kShopArrivalWellX = 287; // camera 1: between the walk's stops from the entry door
inline constexpr int kShopDoorX = 312;        // camera 1
inline constexpr int kShopWellX = 462;        // camera 2
inline constexpr int kShopLedgeLeft = 520;    // camera 2
inline constexpr int kShopLedgeRight = 600;
inline constexpr int kShopLedgeY = 400;
inline constexpr int kShopWheelX = 662;       // camera 2: a tap past where the ledge lets him down
inline constexpr int kShopBackDoorX = 812;    // camera 3
inline constexpr int kShopExpressWellX = 1012; // camera 3
inline constexpr int kShopEntryDoorX = 112;   // camera 1: the door from the deep mine
inline constexpr int16_t kShopEntryDoorId = 33;
inline constexpr int16_t kShopDoorSwitch = 12;
inline constexpr int16_t kShopWheelSwitch = 13;
inline constexpr int kShopWheelThreshold = 0; // on in its first turned frame, as the hero starts turning
// Where the wheel's change leads: the guard's beat (path 9), where the hero comes down at its start.
inline constexpr int kShopChangeLevel = 1;
inline constexpr int kShopChangePath = 9;
inline constexpr int kShopChangeCamera = 1;

} // namespace sample

// Level 1, path 3.
PathDescription SampleMech3_Path();
// The camera files of path 3.
bool SampleMech3_AddCameras(SampleFiles* out, std::string* error);
