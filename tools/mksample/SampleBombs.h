// The minefield: level 1, path 8, three cameras in the middle row. The hero starts at the left of camera 1; land
// mines lie across camera 1 and 2 for him to jump over, and a pattern mine waits in camera 3, where the greeter
// robot patrols by the end wall.
#pragma once

#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleArtCanvas.h"
#include "tools/mksample/SampleFiles.h"

#include <string>

namespace sample {

inline constexpr int kFieldPath = 8;
inline constexpr int kFieldCameras[] = {1, 2, 3};
inline constexpr int kFieldRow = 1;
inline constexpr int kFieldFloorY = 460;
inline constexpr int kFieldLeftWallX = 20;
inline constexpr int kFieldRightWallX = 1105;
inline constexpr int kFieldStartX = 60;
inline constexpr int kFieldMineXs[] = {362, 640}; // the first far enough from the rock for a run-up
inline constexpr int kFieldPatternMineX = 900;
inline constexpr int kFieldRobotX = 1030; // the greeter robot past the pattern mine
// A rock sack by the entrance: a rock thrown at the moving bomb sets it off where it is.
inline constexpr int kFieldRockSackX = 112;

} // namespace sample

// A lamp's or a stud's glow, ramp A shaded out to the canvas's edges, drawn additively over the body.
SampleCanvas SampleBombs_Glow(int width, int height);

// Level 1, path 8.
PathDescription SampleBombs_FieldPath();
// The camera files of path 8.
bool SampleBombs_AddCameras(SampleFiles* out, std::string* error);
// "MINE.BND" ('Anim' 1036 and 1040) and "UXB.BND" ('Anim' 1037, 1011 and 'Palt' 1006).
bool SampleBombs_AddArt(SampleFiles* out, std::string* error);
