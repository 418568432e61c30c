// The guard's sample art: a helmeted, armoured figure with a rifle drawn with the pose rig, every frame set at
// the offsets and frame counts of the guard's table, in the files the guard's record type loads.
#pragma once

#include "tools/mksample/PoseRig.h"
#include "tools/mksample/SampleFiles.h"

#include <string>

struct PathDescription;

// The guard's look without its rifle: grey-green skin, a stone-grey armour coat, dark blue trousers and a steel
// helmet. The crawling and the flying guard wear it too.
RigBody SampleGrelArt_GuardLook();

// "GREL.BND" ('Anim' 412 and 414), and "GRLSLEEP.BAN", "GRLEDGE.BAN", "GRLSMASH.BAN", "GRELZ.BND", "GRLKNFD.BAN",
// "GRLLEVER.BAN", "GRLLIFT.BAN", "GRLBEAT.BAN".
bool SampleGrelArt_Add(SampleFiles* out, std::string* error);
// A guard patrolling the floor of mines camera 6 between two bounds of its group.
void SampleGrelArt_AddRecords(PathDescription* path, int cameraLeft, int floorY);
