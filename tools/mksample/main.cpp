// Builds the sample data set into the given directory, deterministically from code.
#include "tools/mksample/SampleWorld.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mksample <data directory>\n");
        return 2;
    }
    std::string error;
    if (!SampleWorld_Write(argv[1], &error)) {
        std::fprintf(stderr, "mksample: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
