// Files made once in the process and handed out as copies: the same place's camera pictures go into its level
// and into the attract levels that show it.
#pragma once

#include "tools/mksample/SampleFiles.h"

#include <string>

using SampleFilesMaker = bool (*)(SampleFiles* out, std::string* error);

// Appends what make appends to an empty list, made on the first call for that make (by one thread; the others
// wait for it). A failure is kept and reported again with its message.
bool SampleMemo_Files(SampleFilesMaker make, SampleFiles* out, std::string* error);
