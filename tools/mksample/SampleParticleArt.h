// The small effects' art: the guard's muzzle flash, shot flash and shell casings, loose sparks, flying sticks and
// rubble, each drawn by code at the frame-set offset its effect plays; given as 'Anim' data for the bundles that
// carry them, and as files of their own.
#pragma once

#include "tools/mksample/SampleFiles.h"

#include <cstdint>
#include <string>
#include <vector>

// 'Anim' 319, set 960 (86 x 17): a flash from the muzzle forward (to the right unmirrored).
bool SampleParticleArt_MuzzleFlash(std::vector<uint8_t>* out, std::string* error);
// 'Anim' 344, set 2832 (126 x 44): a star-shaped flash round the muzzle of a shot towards the screen.
bool SampleParticleArt_ShotFlash(std::vector<uint8_t>* out, std::string* error);
// 'Anim' 360, set 320 (5 x 5): a brass casing turning over.
bool SampleParticleArt_ShellCasing(std::vector<uint8_t>* out, std::string* error);
// 'Anim' 1105, set 6484 (71 x 36): a tumbling chunk of rock.
bool SampleParticleArt_Rubble(std::vector<uint8_t>* out, std::string* error);
// "SPARKS.BAN" (314, set 808, 19 x 11), "STICK.BAN" (358, set 1704, 49 x 29) and "BIGFLASH.BAN" (319).
bool SampleParticleArt_Add(SampleFiles* out, std::string* error);
