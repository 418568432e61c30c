// The sample mines' bird portals and their second path: a portal in the gallery (camera 9) that takes the hero
// to path 2, the deep mine, where he comes out at its exit, turns a work wheel that opens a door to the workshop (path 3), and a portal
// that brings him back to the gallery (camera 10). The explosion, portal and wheel art drawn by code.
#pragma once

#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleFiles.h"

#include <string>

namespace sample {

// The gallery's portal and the exit the way back opens at (level 1, path 1).
inline constexpr int kMinesPortalX = 1250;
inline constexpr int kMinesPortalCamera = 9;
inline constexpr int kMinesReturnExitX = 1600;
inline constexpr int kMinesReturnCamera = 10;

// Path 2: cameras 1-3 in the middle row of its 3 x 3 grid, one floor, a wall at each end.
inline constexpr int kDeepPath = 2;
inline constexpr int kDeepCameras[] = {1, 2, 3};
inline constexpr int kDeepRow = 1;
inline constexpr int kDeepFloorY = 460;
inline constexpr int kDeepLeftWallX = 20;
inline constexpr int kDeepRightWallX = 1105;
inline constexpr int kDeepExitX = 120;  // camera 1
inline constexpr int kDeepWheelX = 512; // camera 2
inline constexpr int kDeepDoorX = 660;  // camera 2
inline constexpr int16_t kDeepDoorId = 3;
inline constexpr int kDeepPortalX = 950; // camera 3
inline constexpr int16_t kDeepWheelSwitch = 11;
inline constexpr int kDeepWheelThreshold = 30;

} // namespace sample

// Adds the gallery's portal and the return exit to the first mines path.
void SampleMechanisms_AddMinesRecords(PathDescription* d);
// Level 1, path 2.
PathDescription SampleMechanisms_DeepPath();
// The camera files of path 2.
bool SampleMechanisms_AddDeepCameras(SampleFiles* out, std::string* error);
// The blasts ("EXPLO2.BAN", "SMEXP.BAN", "EXPLODE.BND"), the portal ("PORTAL.BND") and the wheel
// ("WORKWHEL.BAN").
bool SampleMechanisms_AddArt(SampleFiles* out, std::string* error);
