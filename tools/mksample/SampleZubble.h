// The Zubble's pit: level 2, path 4, three cameras in a row. The hero starts at the left of camera 1 on the works
// floor. A Zubble waits on that floor in camera 2 and lashes its tongue at him when he walks up to it; the way past
// is the iron walkway above, climbed at its left end in camera 1 and left by a drop in camera 3; a creature stop
// keeps the Zubble from the walkway's ledge and a low wall keeps it out of camera 3. A second Zubble hangs asleep from
// the ceiling of camera 3. Under the roof of camera 1 a beast hangs on its strand until the lever by the start lets it
// down: taken over by the chant and walked to the waiting Zubble, it makes the Zubble flee to the low wall and lash at
// it there.
#pragma once

#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleFiles.h"

#include <string>

namespace sample {

inline constexpr int kZubblePath = 4;
inline constexpr int kZubbleCameras[] = {1, 2, 3};
inline constexpr int kZubbleFloorY = 200;
inline constexpr int kZubbleLeftWallX = 24;
inline constexpr int kZubbleRightWallX = 3 * 375 - 24;
inline constexpr int kZubbleStartX = 60;
// The walkway: its floor, its ends, and the ledge at its left end the hero climbs.
inline constexpr int kZubbleWalkwayY = 120;
inline constexpr int kZubbleWalkwayLeft = 300;
inline constexpr int kZubbleWalkwayRight = 900;
// The low wall under the walkway that closes the Zubble's floor from camera 3.
inline constexpr int kZubbleLowWallX = 735; // within a block of the column a Zubble stands in against it
inline constexpr int kZubbleLowWallTop = 135;
inline constexpr int kZubbleWaitingX = 560;
// A creature stop on the floor left of it (on the always-on switch) keeps it off the walkway's ledge.
inline constexpr int kZubbleStopX = 430;
inline constexpr int kZubbleHangingX = 1000;
inline constexpr int kZubbleCeilingY = 20;
// Switch ids 80-99 are the place's: the hanging Zubble's wake switch stays off.
inline constexpr int16_t kZubbleHangingWakeSwitch = 81;
// The lever in camera 1 and the beast it lets down from the roof.
inline constexpr int kZubbleLeverX = 137; // on a grid line, clear of the arrival door's frame
inline constexpr int16_t kZubbleBeastSwitch = 82;
inline constexpr int kZubbleBeastX = 230;
inline constexpr int kZubbleBeastFeetY = 62;

} // namespace sample

// Level 2, path 4.
PathDescription SampleZubble_Path();
// The camera files of path 4.
bool SampleZubble_AddCameras(SampleFiles* out, std::string* error);
// The Zubble drawn with the pose rig into "ZUBBLE.BAN" ('Anim' 900) and its torn parts into "ZUBBBLOW.BAN" (580).
bool SampleZubble_AddArt(SampleFiles* out, std::string* error);
