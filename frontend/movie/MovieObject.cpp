// Movie file lookup.
#include "frontend/movie/MovieObject.h"

#include "engine/world/LevelInfo.h"

int16_t Movie_LocateFiles(const MovieEntry* const* entries, int16_t count, const char** names)
{
    int16_t missing = 0;
    for (int16_t i = 0; i < count; ++i) {
        names[i] = entries[i] ? entries[i]->fileName : nullptr;
        if (!names[i]) {
            ++missing;
        }
    }
    return missing;
}
