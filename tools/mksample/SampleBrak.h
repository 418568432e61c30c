// The kennel: level 1, path 6, three cameras in the middle row of the small grid. The hero starts at the left
// of camera 1; a guard dog watches the kennel in camera 2 and goes for him when he comes near. In camera 3 an
// alarm lever turns on the switch of a guard spawner and of a dog spawner behind it.
#pragma once

#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleFiles.h"

#include <string>

namespace sample {

inline constexpr int kKennelPath = 6;
inline constexpr int kKennelCameras[] = {1, 2, 3};
inline constexpr int kKennelRow = 1;
inline constexpr int kKennelFloorY = 460;
inline constexpr int kKennelLeftWallX = 20;
inline constexpr int kKennelRightWallX = 1105;
inline constexpr int kKennelStartX = 62;
inline constexpr int kKennelDogX = 560;
inline constexpr int kKennelDogStopX = 740; // where its chase to the right ends
inline constexpr int kKennelLeverX = 820;
inline constexpr int kKennelGuardX = 1040;
inline constexpr int kKennelSpawnerX = 1000;
inline constexpr int kKennelAlarmSwitch = 30; // and 31 for the dog; free in the rest of the mines

} // namespace sample

// Level 1, path 6.
PathDescription SampleBrak_KennelPath();
// The camera files of path 6.
bool SampleBrak_AddCameras(SampleFiles* out, std::string* error);
// The dog drawn with the pose rig: "BRAK.BND" ('Anim' 570, 571, 572 and 574) and "DOGKNFD.BAN" ('Anim' 573).
bool SampleBrak_AddArt(SampleFiles* out, std::string* error);
