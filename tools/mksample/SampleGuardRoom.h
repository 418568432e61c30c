// The guard room of the works: level 2, path 6, two cameras in a row. An executive stands in the middle of
// camera 1 with a guard at its heels that follows it from the start; a second guard stands watch further right.
// Taken over with the chant, the executive leads them by its words: "ihr alle" (6) calls both, "komm` her" (2)
// brings them on, "hier bleiben" (3) stops them.
// Below it, cameras 4-6, the drill hall: a guard walks its beat and beats the worker it meets, cries the alarm
// and charges at the hero's chant, answers his words and turns to his steps; a guard on the gallery at the back
// shoots down at him unless he keeps behind the crates; at the far end a guard watches the door with its back to
// the hall: a noise turns it, then it calls halt, and when he runs back out of its view it waits, chases him and
// searches; another one runs past him and away. The arrival door stands in a dark recess that hides him.
#pragma once

#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleFiles.h"

#include <string>

namespace sample {

inline constexpr int kGuardRoomPath = 6;
inline constexpr int kGuardRoomCameras[] = {1, 2};
inline constexpr int kGuardRoomFloorY = 200;
inline constexpr int kGuardRoomHeroX = 60;
inline constexpr int kGuardRoomExecutiveX = 195;
// The guard that follows the executive from the start, a block behind it (from further back it walks onto it),
// and the one on watch.
inline constexpr int kGuardRoomFollowerX = 170;
inline constexpr int kGuardRoomWatchX = 300;

inline constexpr int kDrillCameras[] = {4, 5, 6};
inline constexpr int kDrillFloorY = 460;
inline constexpr int kDrillGalleryY = 400; // the back plane's floor
inline constexpr int kDrillHeroX = 50;
inline constexpr int kDrillRecessRight = 100; // the dark recess round the arrival door
inline constexpr int kDrillRecessTop = kDrillFloorY - 110;
inline constexpr int kDrillBeatGuardX = 150;
inline constexpr int kDrillWorkerX = 290;
inline constexpr int kDrillBackGuardX = 640;
inline constexpr int kDrillCoverLeft = 430;
inline constexpr int kDrillCoverRight = 520;
inline constexpr int kDrillHaltGuardX = 1000;
inline constexpr int kDrillRunnerX = 1060;

} // namespace sample

// Level 2, path 6.
PathDescription SampleGuardRoom_Path();
// The camera files of path 6.
bool SampleGuardRoom_Cameras(SampleFiles* out, std::string* error);
// Nothing of its own: the executive's and the guards' art come with the works.
bool SampleGuardRoom_Art(SampleFiles* out, std::string* error);
