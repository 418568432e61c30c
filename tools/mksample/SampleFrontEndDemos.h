// The attract demos of the sample world, recorded on the engine itself: the sample world is written, the engine
// starts on it headless, and each demo's pad script is played from the new game's start in the mines.
#pragma once

#include "tools/mksample/SampleFiles.h"

#include <filesystem>
#include <string>
#include <vector>

struct SampleDemoScript
{
    int number;         // "ATTR%04d.SAV"
    const char* script; // pad script (tools/datakit/PadScript.h)
};

// Demos 0-6, the ones the attract cycle's first entries play.
const std::vector<SampleDemoScript>& SampleDemos_Scripts();

// With the engine running on the sample world: goes to the mines camera of a new game and puts the hero at his
// start, as every demo begins.
bool SampleDemos_GoToStart(std::string* error);

// Starts the engine headless in the directory, which holds the sample world, records every demo, ends the
// engine and gives the attract files. The working directory is the data directory meanwhile.
bool SampleDemos_Record(const std::filesystem::path& directory, SampleFiles* out, std::string* error);
