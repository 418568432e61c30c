// The flyers' hall: level 2, path 2, two cameras in the top row of the works. The hero starts at the left of
// camera 1 below a flying guard that patrols a chain of flight lines; once it starts it sees him, hunts him to a
// spot above and lobs grenades. A lever beside the start turns on a spawner's switch: a second flying guard comes
// out on the higher line. Camera 2 is open air to fly a taken-over guard into.
#pragma once

#include "engine/world/records/FlyingGrelRecord.h"
#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleFiles.h"

#include <string>

namespace sample {

inline constexpr int kFlyerPath = 2;
inline constexpr int kFlyerCameras[] = {1, 2};
inline constexpr int kFlyerFloorY = 200;
inline constexpr int kFlyerStartX = 60;
inline constexpr int kFlyerLeverX = 85; // a block right of the hero's start
inline constexpr int kFlyerLineY = 80;     // the patrol's chain
inline constexpr int kFlyerHighLineY = 40; // the spawner's chain
inline constexpr int kFlyerSpawnerSwitch = 40;
inline constexpr int kFlyerStartDelay = 120; // frames before the patrol starts

} // namespace sample

// The works' flying guard at full size facing left: it pauses 30-70 frames between flights, looks 40 frames for a
// chanter, rests 40 when it loses sight, raises the alarm after 30, listens 60 and throws a grenade each 70 frames
// while grenadeSwitch is on, at a top speed of 3.
FlyingGrelRecord SampleFlyingGrel_Guard(int16_t startKind, int16_t grenadeSwitch);

// Level 2, path 2.
PathDescription SampleFlyingGrel_Path();
// The camera files of path 2.
bool SampleFlyingGrel_Cameras(SampleFiles* out, std::string* error);
// The flying guard drawn with the pose rig into "FLYGREL.BND" ('Anim' 450) and its wing puffs into "VAPOR.BAN".
bool SampleFlyingGrel_Art(SampleFiles* out, std::string* error);
