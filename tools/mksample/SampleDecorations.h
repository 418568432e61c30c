// The mines' decorations: glinting stars in the dark rock and a turning fan (a background animation) in camera 4,
// and hub lights by the door of camera 5 that show its switch; their art and their records.
#pragma once

#include "tools/mksample/SampleFiles.h"

#include <cstdint>
#include <string>

struct PathDescription;

// The fan's 'Anim' id; it travels in "STAR.BAN", which the stars of its camera load.
inline constexpr uint32_t kSampleFanAnim = 1041;

// "STAR.BAN" (1039, and the fan), "HUBLIGHT.BAN" (6031) and "HUBRED.BAN" (6032).
bool SampleDecorations_AddArt(SampleFiles* out, std::string* error);
// Camera 4 of the first mines path: the stars and the fan; camera 5: two hub lights above the door, on the door's
// switch.
void SampleDecorations_AddRecords(PathDescription* path);
