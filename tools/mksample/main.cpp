// Builds the sample data set into the given directory, deterministically from code.
#include "game/GameInstall.h"
#include "tools/mksample/SampleFrontEndDemos.h"
#include "tools/mksample/SampleWorld.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mksample <data directory>\n");
        return 2;
    }
    std::string error;
    // The demos are recorded on the engine running on the set, and then go into the start level's archive, written
    // anew.
    Game_Install();
    SampleFiles demos;
    if (!SampleWorld_Write(argv[1], &error) || !SampleDemos_Record(argv[1], &demos, &error) ||
        !SampleWorld_Write(argv[1], &error, demos, {"st.lvl"})) {
        std::fprintf(stderr, "mksample: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
