// Gates with their art:
// - slam doors ('Anim' 2020): in the power works (level 1, path 12) an iron door by the entrance ("SLAM.BAN") slams
//   shut behind the hero when his first steps put the power on; in the works' gate hall (level 2, path 7) a vault
//   gate ("SLAMVLTS.BAN") by the right wall opens for good when the lever is pulled;
// - the train door of the gate hall ("TRAINDOR.BAN", 'Anim' 2013), behind the hero's start: it closes once he has
//   stepped out of it and stays closed.
#pragma once

#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleFiles.h"

#include <string>

namespace sample {

inline constexpr int kHazardsSlamDoorX = 37;  // on a grid line, its walls a block apart about it
inline constexpr int kWorksSlamGateX = 312;
inline constexpr int kWorksTrainDoorLeft = 40; // the door's picture from here, 44 wide

} // namespace sample

void SampleGates_AddPowerWorksDoor(PathDescription* powerWorks);
void SampleGates_AddGateHallDoors(PathDescription* gateHall);
bool SampleGates_AddArt(SampleFiles* out, std::string* error);
