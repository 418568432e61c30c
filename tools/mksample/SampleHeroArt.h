// The hero's sprite art, drawn with the pose rig: every animation set of the hero's table, at the frame-set
// offsets and frame counts the hero reads (hero/KivAnimTable.h), and the worker's sets beside his
// (tools/mksample/SampleTessukArt.h).
#pragma once

#include "tools/mksample/PoseRig.h"
#include "tools/mksample/SampleFiles.h"

#include <string>
#include <vector>

// The hero's figure and the keyframes of one of his motions (KivMotion numbering).
RigBody SampleHero_Body();
RigMotion SampleHero_Motion(int motion);

// The files the hero's constructor loads ("KIVBSIC.BAN", "KIVBSIC1.BAN", "KIVEDGE.BAN", "KIVKNFD.BAN",
// "KIVOMM.BAN", "KIVKNBK.BAN", "KIVNOOXB.BND") and "KIVBASIC.BAN", the same 'Anim' 10 under the set's own name.
bool SampleHero_ConstructorFiles(SampleFiles* out, std::string* error);
// Those and the file of every other animation set, for a level whose records call for them.
bool SampleHero_AllFiles(SampleFiles* out, std::string* error);
// The 'Anim' data of one of his animation sets (kKivAnimSets index), for bundles that carry it with other art.
bool SampleHero_SetData(int set, std::vector<uint8_t>* out, std::string* error);
