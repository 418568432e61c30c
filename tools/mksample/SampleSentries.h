// Two machines that guard the mines' side paths, with their art:
// - a security orb hovering over the car run's track in camera 1 ("MAIMORB.BAN", 'Anim' 2006): it zaps a hero who
//   chants near it, and the mine car driven into it blows it up;
// - a moving bomb on a track along the minefield's floor in camera 2 ("MOVEBOMB.BAN", 'Anim' 3006): a trigger by
//   the camera's left edge starts it toward the hero; it halts once at the stop between the mines, and whoever it
//   touches sets it off.
#pragma once

#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleFiles.h"

#include <string>

namespace sample {

inline constexpr int kCarOrbX = 300;          // the orb's place over the car's track, its height above the floor
inline constexpr int kCarOrbHeight = 24;
inline constexpr int kFieldBombStartX = 720;  // the moving bomb runs left along the floor from here
inline constexpr int kFieldBombTrackEndX = 385;
inline constexpr int kFieldBombStopX = 575; // well clear of where the jump over the first mine lands
inline constexpr int kFieldBombTriggerLeft = 400;
inline constexpr int kFieldBombTriggerRight = 440;
inline constexpr int16_t kFieldBombSwitch = 180;

} // namespace sample

void SampleSentries_AddOrb(PathDescription* carRun);
void SampleSentries_AddMovingBomb(PathDescription* minefield);
bool SampleSentries_AddArt(SampleFiles* out, std::string* error);
