// The whole sample data set: the start level's and the first mines level's archives and "sounds.dat", built
// deterministically from code.
#pragma once

#include "tools/mksample/SampleFiles.h"

#include <filesystem>
#include <string>

// The host files ("st.lvl", "mi.lvl", "sounds.dat") with their bytes.
bool SampleWorld_Build(SampleFiles* out, std::string* error);
// Builds the set and writes it into the directory (created when missing).
bool SampleWorld_Write(const std::filesystem::path& directory, std::string* error);
