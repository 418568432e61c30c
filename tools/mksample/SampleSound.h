// The sample world's sound: synthesised samples in "sounds.dat", the banks of the start, mines, works, depot and
// brewery levels, the shared bank, and the levels' sequence bundles.
#pragma once

#include "tools/mksample/SampleFiles.h"

#include <cstdint>
#include <string>
#include <vector>

struct SampleSoundSet
{
    std::vector<uint8_t> soundsDat; // the host file "sounds.dat"
    SampleFiles startLevel;         // bank files and "STSEQ.BSQ" for the start level's archive
    SampleFiles mines;              // bank files and "MISEQ.BSQ" for the mines archive
    SampleFiles works;              // the same sounds under the works level's names ("NESNDS", "NESEQ.BSQ")
    SampleFiles depot;              // the mines' bank and tunes under the depot's names (level 5, "FDSNDS")
    SampleFiles brewery;            // and under the brewery's end's (level 10, "BMSNDS")
};

bool SampleSound_Build(SampleSoundSet* out, std::string* error);
