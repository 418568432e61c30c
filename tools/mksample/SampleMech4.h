// The vault: level 1, path 7, two cameras in the top row of the small grid. In camera 1 a web hangs by the
// entrance beside a well that blows leaves and a crawling Grel waiting by it; an LCD screen scrolls its message
// over a floor plate and a wall button within a crawler's reach; the plate and the button drive a relay and a
// timed group, whose lights hang by the lock bar the relay drops, and the relay turns off the motion detector
// guarding the passage to the bar. In camera 2 a secret
// door's panel and a security door's panel guard a trap door over a pit; a guard dozes there, and the way out
// past the trap door opens when a Grel answers the security door's code.
#pragma once

#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleFiles.h"

#include <string>

namespace sample {

inline constexpr int kVaultPath = 7;
inline constexpr int kVaultCameras[] = {1, 2};
inline constexpr int kVaultFloorY = 200;
inline constexpr int kVaultWebX = 100;
inline constexpr int kVaultPlateX = 212;
inline constexpr int kVaultTrapLeft = 612;
inline constexpr int kVaultTrapRight = 684;
inline constexpr int kVaultPitFloorY = 236;
inline constexpr int kVaultWellX = 162;
inline constexpr int kVaultGuardX = 480;
inline constexpr int kVaultDetectorLeft = 270;
inline constexpr int kVaultDetectorRight = 330;
inline constexpr int kVaultExitX = 712;
inline constexpr int16_t kVaultExitDoorId = 52;
inline constexpr int16_t kVaultPlateSwitch = 60;
inline constexpr int16_t kVaultRelaySwitch = 61;
inline constexpr int16_t kVaultButtonSwitch = 62;
inline constexpr int16_t kVaultGroupSwitch = 63;
inline constexpr int16_t kVaultSecretSwitch = 64;
inline constexpr int16_t kVaultAlarmSwitch = 65;
inline constexpr int16_t kVaultCodeSwitch = 66;

} // namespace sample

// Level 1, path 7.
PathDescription SampleMech4_VaultPath();
// The camera files of path 7, and the art of its crawling Grel.
bool SampleMech4_AddCameras(SampleFiles* out, std::string* error);
// The vault's mechanism art: web, panels, trap door, plate, lock, lights, button.
bool SampleMech4_AddArt(SampleFiles* out, std::string* error);
