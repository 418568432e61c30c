// The sample mines' welcome: the rescue tally and a bar meter over the lever drawn with the LCD font, and a brew
// machine before the guard's camera, with their art and the font; and the rolling greeter robot, placed where it
// can be met off the play route, since once its detector sees the hero it chases and zaps him.
#pragma once

#include "tools/mksample/SampleFiles.h"

#include <string>

struct PathDescription;

void SampleWelcome_AddRecords(PathDescription* path);
// The robot at x (whole units) on a floor, patrolling between the two bounds.
void SampleWelcome_AddRobot(PathDescription* path, int x, int floor, int patrolLeft, int patrolRight);
bool SampleWelcome_AddArt(SampleFiles* out, std::string* error);
