// The attract demos of the sample world, recorded on the engine itself: the sample world is written, the engine
// starts on it headless, and each demo's pad script is played from its own place of the sample world.
#pragma once

#include "tools/mksample/SampleFiles.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct PathDescription;

struct SampleDemoScript
{
    int number;                   // "ATTR%04d.SAV"
    int16_t level, path, camera;  // where the demo starts: the level the demo list names for it
    int16_t heroX, heroY;         // the hero's start, world units just above the floor
    const char* script;           // pad script (tools/datakit/PadScript.h)
};

// Every demo the demo list names.
const std::vector<SampleDemoScript>& SampleDemos_Scripts();

// With the engine running on the sample world: goes to the demo's camera and stands the hero at its start.
bool SampleDemos_GoToStart(const SampleDemoScript& demo, std::string* error);

// The demo player's record in each camera of the path a demo starts in: an attract demo plays only there.
void SampleDemos_AddPlayerRecords(PathDescription* path);

// Starts the engine headless in the directory, which holds the sample world, records every demo, ends the
// engine and gives the attract files. The working directory is the data directory meanwhile.
bool SampleDemos_Record(const std::filesystem::path& directory, SampleFiles* out, std::string* error);
