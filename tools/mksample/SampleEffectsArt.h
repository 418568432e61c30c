// The sample world's effect art: flares, sparks, the flash before a movie, blood drops and the birds, drawn by
// code at the frame-set offsets the effects read; and the effect records of a mines camera.
#pragma once

#include "tools/mksample/SampleFiles.h"

#include <cstdint>
#include <string>
#include <vector>

struct PathDescription;

// "OMMFLARE.BAN" (312), "SQBSMK.BAN" (354), "DEADFLR.BAN" (349: the flash and the rising orb), "BLOODROP.BAN"
// (366), "DOVBASIC.BAN" (60), and the files of SampleParticleArt_Add and SampleDecorations_AddArt.
bool SampleEffectsArt_Add(SampleFiles* out, std::string* error);
// The birds' 'Anim' 60 alone, for the bundles that carry it besides "DOVBASIC.BAN".
bool SampleEffectsArt_BirdAnim(std::vector<uint8_t>* out, std::string* error);
// Camera 6 of the first mines path: two overlapping shadow zones (one per layer filter) over the Tessuk, and a
// flock of five birds on the floor; and the decorations of SampleDecorations_AddRecords.
void SampleEffectsArt_AddRecords(PathDescription* path);
