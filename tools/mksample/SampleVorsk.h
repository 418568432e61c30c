// The den: level 1, path 5, three cameras in the middle row of the small grid. The hero starts at the left of
// camera 1; a Vorsk patrols the den in camera 2 and hunts him once it sees him. Plimps crawl out of a crack in
// camera 1 on the always-on switch; a Vorsk spawner in camera 3 waits for its own
// switch, which a floor plate before it sets.
#pragma once

#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleFiles.h"

#include <string>

namespace sample {

inline constexpr int kDenPath = 5;
inline constexpr int kDenCameras[] = {1, 2, 3};
inline constexpr int kDenRow = 1;
inline constexpr int kDenFloorY = 460;
inline constexpr int kDenLeftWallX = 20;
inline constexpr int kDenRightWallX = 1105;
inline constexpr int kDenStartX = 60;
inline constexpr int kDenVorskX = 600;
inline constexpr int kDenPlimpX = 250;
inline constexpr int kDenSpawnerX = 1000;
inline constexpr int kDenVorskSwitch = 34; // free in the rest of the mines (the vault has 60-66)
inline constexpr int kDenPlateX = 880; // the plate that sets the spawner's switch

} // namespace sample

// Level 1, path 5.
PathDescription SampleVorsk_DenPath();
// The camera files of path 5.
bool SampleVorsk_AddCameras(SampleFiles* out, std::string* error);
// The Vorsk drawn with the pose rig into "VORSK.BND" (one 'Anim' a slot) and the Plimp into "PLIMP.BAN".
bool SampleVorsk_AddArt(SampleFiles* out, std::string* error);
