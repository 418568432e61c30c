// The beasts' cave: level 1, path 4, three cameras in the middle row of the small grid. The hero comes in at the
// left of camera 1, where a meat sack hangs; the pack patrols the cave floor of camera 2 and hunts him when it
// sees him, unless he throws it meat. In camera 3 a beast drops on its strand from the roof when he steps on
// the plate, and a web hangs from a ledge; above the den of camera 2 a beast hides on a web until a beast the hero
// has taken over greets. The beast's art (a four-legged body, legs and jaws drawn with the pose
// rig) and its sounds are made here too.
#pragma once

#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleFiles.h"

#include <string>

namespace sample {

inline constexpr int kCavePath = 4;
inline constexpr int kCaveCameras[] = {1, 2, 3};
inline constexpr int kCaveRow = 1;
inline constexpr int kCaveFloorY = 460;
inline constexpr int kCaveLeftWallX = 20;
inline constexpr int kCaveRightWallX = 1105;
inline constexpr int kCaveHeroX = 62;
inline constexpr int kCaveSackX = 117; // the sack's middle on a step
inline constexpr int kCavePackX[] = {560, 640, 700};
// The way into the den climbs a slope onto a shelf of rock over its floor, too high for the pack to see him
// there: from its edge he throws the meat down to the pack and drops to the floor.
inline constexpr int kCaveSlopeLeftX = 230;
inline constexpr int kCaveShelfLeftX = 340;
inline constexpr int kCaveShelfEdgeX = 470;
inline constexpr int kCaveShelfY = 405;
// Camera 3: a beast waits under the roof for the plate before it and comes down on its strand; at the far end a
// web hangs from a ledge, for a beast the hero has taken over to climb, and a pull ring hangs from the roof.
inline constexpr int kCavePlateX = 820;
inline constexpr int kCaveDescenderX = 900;
inline constexpr int kCaveDescenderFeetY = 330; // under the roof, in sight
inline constexpr int16_t kCaveDescendSwitch = 82;
inline constexpr int kCaveWebX = 990;
inline constexpr int kCaveWebTop = 340;
inline constexpr int kCaveWebBottom = 462;
inline constexpr int kCaveLedgeY = 350;
// A pull ring hangs from the roof between the plate and the web: a beast taken over jumps up to it (Up), and its
// pull lets the beast under the roof down as the plate does.
inline constexpr int kCaveRingX = 937;
inline constexpr int kCaveRingY = kCaveFloorY - 80;
// Camera 2: a beast hides on a web above the den, one block left of its record and facing right, until a beast
// the hero has taken over greets (1); then it comes down on its strand and follows.
inline constexpr int kCaveWebDescenderX = 537;
inline constexpr int kCaveWebDescenderFeetY = 268;

} // namespace sample

// Level 1, path 4.
PathDescription SampleSkellion_CavePath();
// The camera files of path 4.
bool SampleSkellion_AddCameras(SampleFiles* out, std::string* error);
// SKELLION.BND: 'Anim' 600-615 in the slots the beast uses, and the web segment 2034.
bool SampleSkellion_AddArt(SampleFiles* out, std::string* error);
