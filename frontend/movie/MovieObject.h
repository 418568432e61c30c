// Movie files: locating a movie of the level's movie table (the player itself comes with the front end).
#pragma once

#include <cstdint>

struct MovieEntry;

// Fills names[i] with the file to play for entries[i] (count entries); 0 when every one was found. Until the
// player exists the name is the entry's own.
int16_t Movie_LocateFiles(const MovieEntry* const* entries, int16_t count, const char** names);
