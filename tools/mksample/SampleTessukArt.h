// The worker's sample art: a stocky, stooped labourer in a miner's cap drawn with the pose rig, every frame set
// at the offsets and frame counts of the worker's table. Its sets in the hero's files go in beside his; its own
// files and its mood palettes come here.
#pragma once

#include "tools/mksample/PoseRig.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SampleFiles.h"

#include <cstdint>
#include <string>

struct PathDescription;

// The worker's frame sets that live in the hero's 'Anim' of that id (55, 10, 11, 26, 27, 43, 48, 515).
void SampleTessukArt_AddToHeroSet(uint32_t animId, ArtAnim* art);
// "TSKCHSL.BAN" (511), "TSKSCRUB.BAN" (510), "TSKWORK.BND" (514, 517), "TSKIDLE.BAN" (512) and "TSKPAL.BND"
// ('Palt' 530-534).
bool SampleTessukArt_Add(SampleFiles* out, std::string* error);
// The pose rig of the worker's body.
PoseRig SampleTessukArt_Rig();
// An idle worker standing on the floor of the camera whose left edge is given.
void SampleTessukArt_AddRecords(PathDescription* path, int cameraLeft, int floorY);
