// The whole sample data set: the start level's and the first mines level's archives and "sounds.dat", built
// deterministically from code.
#pragma once

#include "tools/mksample/SampleFiles.h"

#include <filesystem>
#include <string>
#include <vector>

struct PathDescription;

// The host files ("st.lvl", "mi.lvl", "cr.lvl", "sounds.dat", the movies) with their bytes; startExtras go into
// the start level's archive as well (the attract demos, recorded on a first build of the set).
// With only naming host files (level archives, "sounds.dat"), just those are made; the movies come with the
// whole set only. The files are made in parallel, in the same bytes.
bool SampleWorld_Build(SampleFiles* out, std::string* error, const SampleFiles& startExtras = {},
                       const std::vector<std::string>& only = {});
// Builds the set (or the files only names) and writes it into the directory (created when missing).
bool SampleWorld_Write(const std::filesystem::path& directory, std::string* error, const SampleFiles& startExtras = {},
                       const std::vector<std::string>& only = {});
// Every path of the levels of play as it is written (the route's exits and the landings added), the level
// list's rooms too (under their archive's first level), leaving out paths without records.
bool SampleWorld_PlayPaths(std::vector<PathDescription>* out, std::string* error);
