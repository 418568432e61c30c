// The works: level 2, the sample world's second level of play. Its path 7 is the gate hall, one camera with a
// floor between two walls; the other paths are the places of the works' creatures and machines.
#pragma once

#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleFiles.h"

#include <string>

namespace sample {

inline constexpr int kWorksLevel = 2;
inline constexpr int kWorksGatePath = 7;
inline constexpr int kWorksGateCameras[] = {1};
inline constexpr int kWorksFloorY = 200;

} // namespace sample

// Level 2, path 7.
PathDescription SampleWorks_GatePath();
// The camera files of path 7.
bool SampleWorks_GateCameras(SampleFiles* out, std::string* error);
// Path 7 needs no art of its own.
bool SampleWorks_GateArt(SampleFiles* out, std::string* error);
