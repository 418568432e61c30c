// The cave of stones: level 2, path 5, three cameras in a row. Camera 1 holds two ghost traps (one sends its
// beacon to the door at the right, the other grants the invisibility power); in camera 2 rocks fall from the
// roof, pebbles drip from a crack and, past the middle, the rock fall starts; in camera 3 a boulder waits at the
// top of a slope and chases the hero down it once he passes; the slope ends at a ledge over a lower floor with a
// recess under the ledge where he can hide while the boulder bounces past and smashes on the far wall.
#pragma once

#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleFiles.h"

#include <string>

namespace sample {

inline constexpr int kRocksPath = 5;
inline constexpr int kRocksCameras[] = {1, 2, 3};
inline constexpr int kRocksFloorY = 110;
inline constexpr int kRocksLeftWallX = 20;
// Camera 1: the traps and the beacon's door.
inline constexpr int kRocksBeaconTrapX = 130;
inline constexpr int kRocksPowerTrapX = 235;
inline constexpr int kRocksDoorX = 337;
inline constexpr int kRocksDoorId = 51;
inline constexpr int kRocksBeaconSwitch = 102;
inline constexpr int kRocksBeaconToggle = 103;
inline constexpr int kRocksPowerToggle = 104;
inline constexpr int kRocksInvisibleFrames = 400;
// Camera 2: the rocks, their switch and its zone, the rock fall's line, switch and zone, the pebbles' crack.
inline constexpr int kRocksRockXs[] = {500, 585, 665};
inline constexpr int kRocksRockSwitch = 105;
inline constexpr int kRocksRockZoneX = 400;
inline constexpr int kRocksFallLeft = 390;
inline constexpr int kRocksFallWidth = 240;
inline constexpr int kRocksFallSwitch = 106;
inline constexpr int kRocksFallZoneX = 700;
inline constexpr int kRocksPebbleX = 637;
// Camera 3: the boulder, its switch and zone, the slope, the ledge and the lower floor.
inline constexpr int kRocksBallX = 790;
inline constexpr int kRocksBallSwitch = 100;
inline constexpr int kRocksBallZoneX = 880;
inline constexpr int kRocksSlopeLeft = 800;
inline constexpr int kRocksLedgeX = 960;
inline constexpr int kRocksLedgeY = 170;
inline constexpr int kRocksRecessX = 820;
inline constexpr int kRocksLowerY = 232;
inline constexpr int kRocksRightWallX = 1100;

} // namespace sample

// Level 2, path 5.
PathDescription SampleRocks_Path();
// The camera files of path 5.
bool SampleRocks_Cameras(SampleFiles* out, std::string* error);
// "ROLLROCK.BAN" (2002), "FALLROCK.BAN" (2007), "GHOSTTRP.BAN" (1053), "DEBRIS00.BAN" (1105)
// and the works' door, "SVZDOOR.BAN" (2012).
bool SampleRocks_Art(SampleFiles* out, std::string* error);
// The bone vale's falling rocks, "FALLBONZ.BAN" (2007; "FALLROCK.BAN" for its end, which reads the same archive)
// in its level's frame sets: bundles of bones, and their splinters, "DEBRIS00.BAN" (1105).
bool SampleRocks_FallingBonesArt(SampleFiles* out, std::string* error);
// "DRPROCK.BAN" (357): the pebbles that drip wherever a ledge meets the top of the camera, on every level of play.
bool SampleRocks_PebbleArt(SampleFiles* out, std::string* error);
