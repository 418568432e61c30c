// The power works: level 1, path 12, three cameras in the middle row. The hero starts at the left of camera 1;
// his first steps switch on the faulty spark lights along the ceiling. A brew machine stands by the start, and
// an electric wall bars the way on into camera 2 until the lever before it cuts its power. In camera 2 a drill
// punches down from the ceiling over and over; past it a teleporter pad with a lever on it sends the hero to the
// pad in camera 3, where a drill runs out of the right wall and a second pad sends him back.
#pragma once

#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleFiles.h"

#include <string>

namespace sample {

inline constexpr int kHazardsPath = 12;
inline constexpr int kHazardsCameras[] = {1, 2, 3};
inline constexpr int kHazardsRow = 1;
inline constexpr int kHazardsFloorY = 460;
inline constexpr int kHazardsCeilingY = 290;
inline constexpr int kHazardsLeftWallX = 20;
inline constexpr int kHazardsRightWallX = 1105;
inline constexpr int kHazardsStartX = 50;
inline constexpr int kHazardsBrewX = 110;
inline constexpr int kHazardsWallLeverX = 250;
inline constexpr int kHazardsWallX = 330;
inline constexpr int kHazardsDrillX = 520;
inline constexpr int kHazardsDrillTop = 300;
inline constexpr int kHazardsDrillBottom = 425;
inline constexpr int kHazardsPadAX = 690;
inline constexpr int kHazardsPadBX = 880;
inline constexpr int kHazardsSideDrillLeft = 1000;
inline constexpr int kHazardsSideDrillRight = 1090;
inline constexpr int kHazardsSparkXs[] = {150, 230, 600, 940};
inline constexpr int16_t kHazardsWallSwitch = 170;
inline constexpr int16_t kHazardsSparkSwitch = 171;
inline constexpr int16_t kHazardsPadASwitch = 172;
inline constexpr int16_t kHazardsPadBSwitch = 173;

} // namespace sample

// Level 1, path 12.
PathDescription SampleHazards_Path();
// The camera files of path 12.
bool SampleHazards_AddCameras(SampleFiles* out, std::string* error);
// "DRILL.BAN" ('Anim' 6004) and "DOGBLOW.BAN" ('Anim' 576, which the drill's factory asks for).
bool SampleHazards_AddArt(SampleFiles* out, std::string* error);
