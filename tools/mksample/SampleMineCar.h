// The car run: level 1, path 11, three cameras in the middle row. The hero starts at the left of camera 1 beside a
// parked mine car; its track runs along the floor, up the wall in camera 2 and a little way along the ledge above.
// On the ledge a power portal gives the destroyer form, and two land mines beyond it are there for it to strike.
#pragma once

#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleFiles.h"

#include <string>

namespace sample {

inline constexpr int kCarPath = 11;
inline constexpr int kCarCameras[] = {1, 2, 3};
inline constexpr int kCarRow = 1;
inline constexpr int kCarFloorY = 460;
inline constexpr int kCarLedgeY = 360;
inline constexpr int kCarLeftWallX = 20;
inline constexpr int kCarWallX = 475;       // the climb: 38 units right of the grid line at 437
inline constexpr int kCarRightWallX = 1105;
inline constexpr int kCarStartX = 60;
inline constexpr int kCarParkX = 137;       // a grid line
inline constexpr int kCarTrackEndX = 560;
inline constexpr int kCarPortalX = 660;
inline constexpr int kCarMineXs[] = {705, 730};
inline constexpr int16_t kCarPortalDoneSwitch = 150;

} // namespace sample

// Level 1, path 11.
PathDescription SampleMineCar_Path();
// The camera files of path 11.
bool SampleMineCar_AddCameras(SampleFiles* out, std::string* error);
// The car's body and front drawn into "BAYROLL.BAN" ('Anim' 6013); the hero's morph and the destroyer form into
// "VANTPORT.BND" ('Anim' 117 and 121), the bolt's sparks into "SPLINE.BAN" ('Anim' 355).
bool SampleMineCar_AddArt(SampleFiles* out, std::string* error);
