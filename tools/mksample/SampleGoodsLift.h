// The power works' goods lift (level 1, path 12, camera 2): a lift between the floor and a stop under the ceiling,
// driven by a lift mover while the lever beside the drill is on; a timed bomb lies on its platform and rides it,
// and a rock sack by the lever gives rocks to throw at it. It uses the mines' lift and sack art.
#pragma once

#include "tools/datakit/PathWriter.h"

namespace sample {

inline constexpr int kHazardsLiftX = 437; // on the grid
inline constexpr int kHazardsLiftBottomY = 456;
inline constexpr int kHazardsLiftTopY = 340;
inline constexpr int kHazardsLiftLeverX = 585;
inline constexpr int kHazardsLiftBombX = 460;
inline constexpr int kHazardsRockSackX = 637;
inline constexpr int16_t kHazardsLiftId = 2;
inline constexpr int16_t kHazardsLiftSwitch = 181;

} // namespace sample

void SampleGoodsLift_AddRecords(PathDescription* powerWorks);
