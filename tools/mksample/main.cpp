// Builds the sample data set into the given directory, deterministically from code.
#include "game/GameInstall.h"
#include "tools/mksample/SampleFrontEndDemos.h"
#include "tools/mksample/SampleWorld.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

#ifdef __linux__
#include <sys/mman.h>
#endif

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
    mallopt(M_ARENA_MAX, 1);
#ifdef __linux__
    // The heap grown once to what the run needs and given in large pages: a fault each 2 MiB, not each 4 KiB.
    constexpr size_t kHeap = size_t(192) << 20;
    if (void* block = std::malloc(kHeap)) {
        const uintptr_t from = (uintptr_t(block) + 0x1FFFFF) & ~uintptr_t(0x1FFFFF);
        const uintptr_t to = (uintptr_t(block) + kHeap) & ~uintptr_t(0x1FFFFF);
        if (to > from) {
            madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
        }
        std::free(block);
    }
#endif
    std::string error;
    // The demos are recorded on the engine running on the set, and then go into the start level's archive, written
    // anew.
    Game_Install();
    SampleFiles recorded;
    // The engine that records the demos zeroes a 64 MiB arena of which it touches a part: from pages mapped for
    // it, which come zeroed and cost only where touched, rather than from the heap, zeroed whole.
    const auto mappedArena = [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        malloc_trim(0);
        return true;
    };
    if (!SampleWorld_Write(dir, &error) ||
        (demos && (!mappedArena() || !SampleDemos_Record(dir, &recorded, &error) ||
                   !SampleWorld_Write(dir, &error, recorded, {"st.lvl"})))) {
        std::fprintf(stderr, "mksample: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
