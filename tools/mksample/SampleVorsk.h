// The den: level 1, path 5, three cameras in the middle row of the small grid. The hero starts at the left of
// camera 1; a Vorsk patrols the den in camera 2 and hunts him once it sees him. Plimps crawl out of a crack in
// camera 1 on the always-on switch, and two more of their own records count the ones squashed on a lamp; a Vorsk
// spawner in camera 3 waits for its own switch, which a floor plate before it sets.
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
inline constexpr int kDenStartX = 62;
inline constexpr int kDenVorskX = 600;
inline constexpr int kDenPenX = 160; // the far wall's pen: a Vorsk left of it goes no further right
inline constexpr int kDenPlimpX = 250;
inline constexpr int kDenSpawnerX = 790; // behind the plate: the second Vorsk comes out behind him
inline constexpr int kDenEndStopX = 950;  // and goes no further right, short of the door
inline constexpr int kDenVorskSwitch = 84; // its own: the vault of path 7 has 64
inline constexpr int kDenPlateX = 880; // the plate that sets the spawner's switch
// Camera 1: two Plimps of their own records crawl by the entrance; each one squashed counts the switch up by one,
// and the lamp over the crack shows it.
inline constexpr int kDenRecordPlimpX[] = {140, 330};
inline constexpr int16_t kDenSquashSwitch = 85;

} // namespace sample

// Level 1, path 5.
PathDescription SampleVorsk_DenPath();
// The camera files of path 5.
bool SampleVorsk_AddCameras(SampleFiles* out, std::string* error);
// The Vorsk drawn with the pose rig into "VORSK.BND" (one 'Anim' a slot) and the Plimp into "PLIMP.BAN".
bool SampleVorsk_AddArt(SampleFiles* out, std::string* error);
