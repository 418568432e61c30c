// Builds the sample data set into the given directory, deterministically from code.
#include "game/GameInstall.h"
#include "tools/mksample/SampleFrontEndDemos.h"
#include "tools/mksample/SampleWorld.h"

#include <cstdio>
#include <cstring>
#include <malloc.h>

int main(int argc, char** argv)
{
    const bool demos = !(argc == 3 && std::strcmp(argv[1], "--no-demos") == 0);
    if (argc != (demos ? 2 : 3)) {
        std::fprintf(stderr, "usage: mksample [--no-demos] <data directory>\n");
        return 2;
    }
    const char* dir = argv[argc - 1];
    // Canvases and archives of a few megabytes come and go by the thousand: kept by the allocator rather than
    // mapped and zeroed afresh by the kernel each time.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    std::string error;
    // The demos are recorded on the engine running on the set, and then go into the start level's archive, written
    // anew.
    Game_Install();
    SampleFiles recorded;
    if (!SampleWorld_Write(dir, &error) ||
        (demos && (!SampleDemos_Record(dir, &recorded, &error) ||
                   !SampleWorld_Write(dir, &error, recorded, {"st.lvl"})))) {
        std::fprintf(stderr, "mksample: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
