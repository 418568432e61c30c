// The end of the game. Level 10, path 1, the brewery's end: the hero comes down from the workshop's wheel in
// camera 1 among copper vats and turns the last work wheel there, whose switch starts the ending; a relay passes
// it on to the switch of a bird portal in camera 2, which is there when he walks on; jumping into it shows one of
// the ending screens (cameras 15-18 and 20 of the same path).
// Level 5, path 1, camera 1, the depot: where the failed ending sends the player, with a gate back to the mines.
#pragma once

#include "tools/datakit/PathWriter.h"
#include "tools/datakit/TestPicture.h"
#include "tools/mksample/SampleFiles.h"

#include <string>

namespace sample {

inline constexpr int kBreweryLevel = 10;
inline constexpr int kBreweryPath = 1;
// Cameras 1 and 2 are played, in the top row of the 3 x 3 grid; the ending screens fill the other cells.
inline constexpr int kBreweryArrivalCamera = 1;
inline constexpr int kBreweryWheelCamera = 1;
inline constexpr int kBreweryPortalCamera = 2;
inline constexpr int kBreweryPlayCameras[] = {1, 2};
inline constexpr int kBreweryEndingCameras[] = {15, 16, 17, 18, 20};
inline constexpr int kBreweryFloorY = 200;
inline constexpr int kBreweryLeftWallX = 20;
inline constexpr int kBreweryRightWallX = 720;
inline constexpr int kBreweryStartX = 90;       // camera 1: where the hero comes down, the checkpoint beside it
inline constexpr int kBreweryCheckpointX = 150; // camera 1
inline constexpr int kBreweryWheelX = 200;      // camera 1, between two vats and two steps, turned from either; the relay above it
inline constexpr int kBreweryPortalX = 665;     // camera 2: jumped into from the left, walking right
// The ending's switch: the wheel turns it on after its threshold. The ending clears it again on every camera
// change (unless enough were rescued), so a relay passes it on: a few frames after it goes on, the relay turns
// the portal's switch on, which stays on; the portal record is made with it when he walks into camera 2.
inline constexpr int16_t kBreweryEndingSwitch = 100;
inline constexpr int kBreweryWheelThreshold = 45; // a second and a half of turning
inline constexpr int16_t kBreweryPortalSwitch = 101;
inline constexpr int kBreweryRelayDelay = 5;

inline constexpr int kDepotLevel = 5;
inline constexpr int kDepotPath = 1;
inline constexpr int kDepotCamera = 1;
inline constexpr int kDepotFloorY = 200;
inline constexpr int kDepotStartX = 80;
inline constexpr int kDepotGateX = 262; // a door, always open, to the mines' first camera
inline constexpr int16_t kDepotGateId = 30003; // a hub door; the mines have none of its id

} // namespace sample

// Level 10, path 1.
PathDescription SampleBrewery_Path();
// The camera files of level 10 path 1: the two played cameras and the ending screens.
bool SampleBrewery_Cameras(SampleFiles* out, std::string* error);
// An ending screen's picture (camera 15, 16, 17, 18 or 20); a played camera's for 1 and 2.
RgbPicture SampleBrewery_Picture(int camera);

// Level 5, path 1 (one camera).
PathDescription SampleDepot_Path();
// The depot's camera file.
bool SampleDepot_Cameras(SampleFiles* out, std::string* error);
// The depot's door art, "FDDOOR.BAN", drawn with the frame sets the depot's doors read.
bool SampleDepot_Art(const SampleFiles& playArt, SampleFiles* out, std::string* error);
