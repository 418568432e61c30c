// A named file of the sample data set, as it goes into a level archive or the data directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SampleFile
{
    std::string name;
    std::vector<uint8_t> bytes;
};

using SampleFiles = std::vector<SampleFile>;
