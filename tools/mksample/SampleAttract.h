// The attract folder: the levels that the attract demos name but the sample world does not have, each a cut-down
// level archive holding the sample places its demos play in, under that level's code ("attract/pv.lvl" ...). The
// engine looks there only while a demo plays.
#pragma once

#include "tools/mksample/SampleFiles.h"

#include <string>
#include <vector>

struct SampleSoundSet;

struct SampleAttractLevel
{
    int level;                // the level the demo list names
    const char* file;         // its archive in the data directory, "attract/" and the level's archive name
    int source;               // the sample level whose places it copies (1 the mines, 2 the works)
    std::vector<int> paths;   // the copied places, each keeping its path number
    std::vector<int> alike;   // levels that play this archive's paths under sound names of their own
    const char* listRooms = nullptr; // the data directory's archive of the level list's rooms also copied in
};

const std::vector<SampleAttractLevel>& SampleAttract_Levels();

// The archive of one attract level: the places' paths under the level's number, their cameras under its code,
// the play art and the source level's sounds under the level's own bank and tune names.
bool SampleAttract_Archive(const SampleAttractLevel& level, const SampleSoundSet& sound, const SampleFiles& playArt,
                           std::vector<uint8_t>* out, std::string* error);
