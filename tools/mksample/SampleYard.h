// The store yard: level 5 (beside the depot), path 3, three cameras in a row. In camera 1 a rock sack hangs by the store's door,
// and the door takes what he carries; it leads to the yard's far door in camera 3, and that one back. In camera 2
// a guard on the background walkway shoots at the hero in the yard unless he is behind the crate. Camera 3 has a
// lever that counts up its switch and a switch reset between it and the door that clears the count when he walks
// back past it, and a spotlit story stone that shows the yard's two other cameras one after the other.
#pragma once

#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleFiles.h"

#include <string>

namespace sample {

inline constexpr int kYardLevel = 5;
inline constexpr int kYardPath = 3;
inline constexpr int kYardCameras[] = {1, 2, 3};
inline constexpr int kYardFloorY = 200;
inline constexpr int kYardLeftWallX = 20;
inline constexpr int kYardRightWallX = 1100;
inline constexpr int kYardStartX = 50;
// Camera 1.
inline constexpr int kYardSackX = 137;
inline constexpr int kYardStoreDoorX = 312;
inline constexpr int16_t kYardStoreDoorId = 71;
// Camera 2.
inline constexpr int kYardWalkwayY = 150; // the background walkway
inline constexpr int kYardGuardX = 700;
inline constexpr int kYardCrateLeft = 600;
inline constexpr int kYardCrateRight = 650;
inline constexpr int kYardCrateTop = 150;
inline constexpr int kYardCoverLeft = 570;
inline constexpr int kYardCoverRight = 680;
inline constexpr int kYardCoverTop = 100;
// Camera 3.
inline constexpr int kYardFarDoorX = 812;
inline constexpr int16_t kYardFarDoorId = 72;
inline constexpr int kYardResetLeft = 860;
inline constexpr int kYardResetRight = 875;
inline constexpr int kYardLeverX = 950;
inline constexpr int16_t kYardCountSwitch = 140;
inline constexpr int16_t kYardValeDoorSwitch = 142; // the bone vale's door: on once the lever has counted a pull
inline constexpr int kYardStoneX = 1062;
inline constexpr int16_t kYardStoneSwitch = 141;

} // namespace sample

// Level 2, path 6.
PathDescription SampleYard_Path();
// The camera files of path 6.
bool SampleYard_Cameras(SampleFiles* out, std::string* error);
// The yard draws its crate, stone and sack in its pictures and takes its sprites from the art of play.
bool SampleYard_Art(SampleFiles* out, std::string* error);
