// The lists of the front end: every movie of the game, the levels to start at and the recorded demos.
#pragma once

#include <array>
#include <cstdint>

struct FrontEndListEntry
{
    const char* title; // code page 850
    int16_t level;
    int16_t path;
    int16_t camera;
    // Movies: the index in the level's movie table (-1 the credits); levels: the scale kind (-1 full scale in
    // the foreground, -2 half scale behind); demos: the number of the file "ATTR%04d.SAV".
    int16_t value;
    int16_t x;
    int16_t y;
};

extern const std::array<FrontEndListEntry, 28> kMovieList;
extern const std::array<FrontEndListEntry, 15> kLevelList;
extern const std::array<FrontEndListEntry, 23> kDemoList;
