// The works: level 2, the sample world's second level of play. Its path 7 is the gate hall, one camera with a
// floor between two walls, a fire lit as the hero comes in and a lever lighting a small one; the other paths are the places of the works' creatures and machines.
#pragma once

#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleFiles.h"

#include <string>

namespace sample {

inline constexpr int kWorksLevel = 2;
inline constexpr int kWorksGatePath = 7;
inline constexpr int kWorksGateCameras[] = {1};
inline constexpr int kWorksFloorY = 200;
// The gate hall's fires: the big one lit as the hero comes in, the small one and the green flare by the lever.
inline constexpr int kWorksFireSwitch = 120;
inline constexpr int kWorksLeverSwitch = 121;
inline constexpr int kWorksFireX = 270;
inline constexpr int kWorksSmallFireX = 190;
inline constexpr int kWorksLeverX = 140;

} // namespace sample

// Level 2, path 7.
PathDescription SampleWorks_GatePath();
// The camera files of path 7.
bool SampleWorks_GateCameras(SampleFiles* out, std::string* error);
// The art of path 7: the fire's flames and its glow.
bool SampleWorks_GateArt(SampleFiles* out, std::string* error);
