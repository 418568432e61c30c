// The places the level list's entries reach in levels the sample world otherwise lacks (the two tombs, the
// barracks, the bone vale and the brewery, with their ends): one closed room each, on the camera the entry names,
// with a floor under the entry's place, a checkpoint where he lands and a lit door that takes him on to the mines
// or the depot. Each level archive holds the rooms of the levels that share it.
#pragma once

#include "tools/mksample/SampleFiles.h"

#include <string>
#include <vector>

struct PathDescription;
struct SampleSoundSet;

// The archives' file names in the data directory ("pv.lvl" ...).
const std::vector<std::string>& SampleListPlaces_Files();

// The rooms of the archive of that name: their paths (under the number of the archive's first level), their
// cameras with the route's doors drawn in, and the art of their own (door sheets, falling rocks).
bool SampleListPlaces_Rooms(const std::string& file, std::vector<PathDescription>* paths, SampleFiles* cameras,
                            SampleFiles* art, std::string* error);

// The archive of that name: the rooms' paths, their cameras, the play art and the mines' sounds under the names
// of each level that reads the archive.
bool SampleListPlaces_Archive(const std::string& file, const SampleSoundSet& sound, const SampleFiles& playArt,
                              std::vector<uint8_t>* out, std::string* error);
