// Where the level list's entries that end a sample level land the hero: "Minen Ende" (the mines' path 6, camera
// 10) and "Yallo Depot Ende" (the depot's path 11, camera 5, which level 12 plays). Each is a closed end room with
// a floor, reached only from the list; the path's record origin in the path table puts the list's place on it.
#pragma once

#include "tools/mksample/SampleFiles.h"

#include <string>

struct PathDescription;

// Adds the room (camera, floor and walls) to the description when it is one of those paths.
void SampleLandings_AddTo(PathDescription* path);

// The rooms' camera pictures of the level's archive (1 the mines, 5 the depot; none for other levels).
bool SampleLandings_AddCameras(int level, SampleFiles* out, std::string* error);
