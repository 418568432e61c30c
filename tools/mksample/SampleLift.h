// The sample mines' lift and pull ring: a lift in camera 5 that carries the hero from the tunnel up to the
// gallery, and a pull ring beside it that opens the tunnel's door; their art.
#pragma once

#include "tools/mksample/SampleFiles.h"

#include <string>

struct PathDescription;

namespace sample {
inline constexpr int kMinesLiftX = 1437; // on the grid
inline constexpr int kMinesPullRingX = 1212;
inline constexpr int kMinesLiftBottomY = 1496; // the tunnel floor is at 1500
} // namespace sample

void SampleLift_AddRecords(PathDescription* path);
// MILIFT.BND (platform and wheels), ROPES.BAN (a chain link) and PULLRING.BAN.
bool SampleLift_AddArt(SampleFiles* out, std::string* error);
