// The timed bomb of the minefield's first camera, armed by the hero's bomb action (crouched, Action), and its art:
// "BOMB.BND" with the bomb ('Anim' 1005) and its lamp ('Anim' 1011).
#pragma once

#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleFiles.h"

#include <string>

namespace sample {

inline constexpr int kFieldTimedBombX = 190;
inline constexpr uint16_t kFieldTimedBombFuse = 150;

} // namespace sample

void SampleTimedBomb_AddRecords(PathDescription* path, int floorY);
bool SampleTimedBomb_AddArt(SampleFiles* out, std::string* error);
