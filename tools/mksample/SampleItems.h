// The sample world's carried items: bone, rock and meat art, the bone bag, meat sack and rock sack drawn by code
// at the frame-set offsets their classes read, the throw bundles their records load, and a sack of each kind in
// the mines' gallery with the gallery's end wall to throw rocks at.
#pragma once

#include "tools/mksample/SampleFiles.h"

#include <string>

struct PathDescription;

// "BONE.BAN", "PUIROCK.BAN", "MEAT.BAN", "BONEBAG.BAN" and the bundles "BTHROW.BND", "RTHROW.BND", "MTHROW.BND"
// (the hero's pick-up and throw sets taken from the files already in out, the sacks' own art with them).
bool SampleItems_Add(SampleFiles* out, std::string* error);
// Cameras 8-10 of the first mines path: the rock sack by the gallery's left end wall, the bone bag at the left
// end of camera 9, the meat sack in camera 10 before the gap.
void SampleItems_AddRecords(PathDescription* path);
