// Table rows and seed inputs of the 'Path' fuzz target: byte 0 of an input picks the row, the rest is the
// 'Path' data read under it. The seeds are written with the path writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/world/PathTables.h"

inline constexpr int kPathFuzzRowCount = 3;

// Row 0: a 2 x 1 test path with 2 lines and 96 bytes of records; row 1: the start level's path; row 2: the
// second mines path.
void PathFuzz_Row(uint8_t selector, PathInfo* info, CollisionInfo* lines);

struct PathFuzzSeed
{
    std::string name;
    bool valid; // whether the 'Path' data is meant to pass the checks
    std::vector<uint8_t> bytes;
};
std::vector<PathFuzzSeed> PathFuzz_Seeds();
