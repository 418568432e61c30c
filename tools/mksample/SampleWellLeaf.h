// The leaves the wells blow out of their mouths: "WELLLEAF.BAN", 'Anim' 341.
#pragma once

#include "tools/mksample/SampleFiles.h"

#include <string>

bool SampleWellLeaf_Add(SampleFiles* out, std::string* error);
