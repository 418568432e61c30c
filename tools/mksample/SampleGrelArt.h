// The guard's sample art: a helmeted, armoured figure with a rifle drawn with the pose rig, every frame set at
// the offsets and frame counts of the guard's table, in the files the guard's record type loads.
#pragma once

#include "engine/world/records/GrelRecord.h"
#include "tools/mksample/PoseRig.h"
#include "tools/mksample/SampleFiles.h"

#include <cstdint>
#include <string>

struct PathDescription;

// The guard's look without its rifle: grey-green skin, a stone-grey armour coat, dark blue trousers and a steel
// helmet. The crawling and the flying guard wear it too.
RigBody SampleGrelArt_GuardLook();

// "GREL.BND" ('Anim' 412 and 414), and "GRLSLEEP.BAN", "GRLEDGE.BAN", "GRLSMASH.BAN", "GRELZ.BND", "GRLKNFD.BAN",
// "GRLLEVER.BAN", "GRLLIFT.BAN", "GRLBEAT.BAN".
bool SampleGrelArt_Add(SampleFiles* out, std::string* error);
// The sample's usual guard: it challenges 30 frames before it shoots, fires bursts of 3 and listens 60 frames.
GrelRecord SampleGrelArt_Guard(int16_t startKind, int16_t facing);
// The same guard walking the beat of its group, pausing pauseMin to pauseMax frames at each turn.
GrelRecord SampleGrelArt_Patrol(int16_t startKind, int16_t facing, int16_t group, int16_t pauseMin, int16_t pauseMax);
// The two bounds of a group's beat (types 32 and 45): blocks 10 wide and 20 high on the floor at leftX and rightX.
void SampleGrelArt_AddBounds(PathDescription* path, int16_t group, int leftX, int rightX, int floorY);

// A guard patrolling the floor of mines camera 6 between two bounds of its group.
void SampleGrelArt_AddRecords(PathDescription* path, int cameraLeft, int floorY);
