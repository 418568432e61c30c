// The front end's sprite art: the talking head's files (door, step-up, idle and word sets at the offsets the menu
// plays them from), the cursor and the chant's sparkles, and the pause menu's three mood faces.
#pragma once

#include "tools/mksample/SampleFiles.h"

#include <string>

// STDOOR.BAN, KIVINTRO.BAN, KIVSPEK2.BAN, KIVSPEAK.BAN, the word pages' species heads (GRLSPEAK, MRBSPEAK,
// VRSSPEAK, SKLSPEAK), STARTANM.BND and the EMO*.BAN files.
bool SampleFrontEnd_StartArt(SampleFiles* out, std::string* error);
// The mood faces alone, for every level archive where a pause menu is made.
bool SampleFrontEnd_MoodArt(SampleFiles* out, std::string* error);
// Puts the files into the list, each in place of a file of the same name or at the end.
void SampleFrontEnd_Replace(SampleFiles* list, SampleFiles&& files);
