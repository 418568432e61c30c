// Seed inputs of the fuzz targets for the archive, loader, map, quick-save, palette, record, stream and sound
// readers, written with the data kit's writers in each target's input layout (fuzz/fuzz_<target>.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FuzzSeed
{
    std::string name;
    std::vector<uint8_t> bytes;
};

struct FuzzCorpus
{
    std::string target;
    std::vector<FuzzSeed> seeds;
};

// Every corpus this file writes.
std::vector<FuzzCorpus> FuzzSeeds_All();
